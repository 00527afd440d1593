/*
 * Pins the exact text a chat prompt is made of, so a changed heading, blank line, cap or time
 * format fails a test. promptCases() builds a table that pairs the parts of a chat context and a
 * question with the full prompt expected for them. The first test turns each row into a
 * ChatContext, passes it to chatPrompt and compares the whole strings. The small makers above the
 * table fill in fields that the expected prompts do not show, such as ids. A second test checks
 * the fixed system text by its length, line count, first line and ending.
 */
#include "player/chat/chatprompt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace quillora {
namespace {

// Sets just the id and the two fields the prompt reads; the others keep their defaults. A duration
// of 0 stands for an unknown length, for which the expected prompt has no Duration line.
Video video(const QString &title, double durationSeconds)
{
    Video v;
    v.id = QStringLiteral("v1");
    v.title = title;
    v.durationSeconds = durationSeconds;
    return v;
}

// The end is derived as start + 1, so a start that is not a number gives such an end too. The
// expected prompts show the start alone.
TranscriptSegment segment(double start, const QString &text) { return TranscriptSegment{"s", "v1", start, start + 1, text, 0}; }
Note note(double at, const QString &body) { return Note{"n", "v1", at, body, 0, 0}; }
ChatMessage message(const QString &role, const QString &text) { return ChatMessage{"m", "v1", role, text, 0}; }

// Lines "<prefix><i>" for i in [first, last], joined by "\n".
QString numbered(const QString &prefix, int first, int last)
{
    QStringList lines;
    for (int i = first; i <= last; ++i)
        lines.append(prefix + QString::number(i));
    return lines.join(u'\n');
}

// Ends with the blank line that parts it from the first section, so an expected prompt goes
// straight on with that section's heading.
const QString opening = QStringLiteral("You are answering questions about a video the user is watching.\n\n");

// The rows are filled by position, so a field added or moved here shifts the values of the rows
// below. An absent brief and an empty one are different inputs: std::nullopt leaves the section
// out, while a default Brief still gives its overview line.
struct PromptCase {
    const char *name;
    std::optional<Video> video;
    std::vector<TranscriptSegment> transcript;
    std::optional<Brief> brief;
    std::vector<Note> notes;
    std::vector<ChatMessage> messages;
    QString question;
    QString prompt;
};

// A new row needs a name of its own, since the name is what a failure shows to tell the rows
// apart.
std::vector<PromptCase> promptCases()
{
    std::vector<PromptCase> cases;

    // The expected text is written out here without the shared constant, so the opening words are
    // also seen in place. 125 seconds are 2 * 60 + 5 and read 2:05; 65 read 1:05 and 30 read 0:30.
    // The question shows twice, as the last message of the history and on the closing line.
    cases.push_back({"the worked example, line by line",
                     video("Cells", 125),
                     {segment(0, "Hello"), segment(65, "Mitosis begins")},
                     std::nullopt,
                     {note(30, "key idea")},
                     {message("user", "What is mitosis?")},
                     "What is mitosis?",
                     "You are answering questions about a video the user is watching.\n"
                     "\n"
                     "Video: Cells\n"
                     "Duration: 2:05\n"
                     "\n"
                     "Transcript:\n"
                     "[0:00] Hello\n"
                     "[1:05] Mitosis begins\n"
                     "\n"
                     "User's notes:\n"
                     "[0:30] key idea\n"
                     "\n"
                     "Previous conversation:\n"
                     "User: What is mitosis?\n"
                     "\n"
                     "Question: What is mitosis?"});

    {
        // 3725 seconds are 3600 + 2 * 60 + 5 and read 1:02:05: once there are hours, the minutes
        // take two digits. The claim's 3.0 and the entity's description and 9.0 are set on purpose
        // although the expected prompt has none of them, so letting them into the prompt would
        // fail here.
        Brief brief;
        brief.overview = "Division.";
        brief.keyClaims = {BriefClaim{"Cells divide", "opinion", 3.0}};
        brief.entities = {BriefEntity{"Flemming", "person", "discovered it", 9.0}};
        cases.push_back({"every section, in its order",
                         video("Cells", 3725),
                         {segment(3725, "Late")},
                         brief,
                         {note(3, "n")},
                         {message("assistant", "Earlier answer"), message("user", "Q")},
                         "Q",
                         opening + "Video: Cells\nDuration: 1:02:05\n\nTranscript:\n[1:02:05] Late\n\n"
                                   "Brief overview: Division.\n\nKey claims:\n- [opinion] Cells divide\n\n"
                                   "Entities mentioned:\n- Flemming (person)\n\nUser's notes:\n[0:03] n\n\n"
                                   "Previous conversation:\nAssistant: Earlier answer\nUser: Q\n\nQuestion: Q"});
    }

    // A part that is absent or empty leaves no heading and no extra blank line behind.
    cases.push_back({"nothing known but the question", std::nullopt, {}, std::nullopt, {}, {}, "Why?",
                     opening + "Question: Why?"});

    cases.push_back({"a video of unknown length has its title and a blank line only",
                     video("Untimed", 0), {}, std::nullopt, {}, {}, "Q",
                     opening + "Video: Untimed\n\nQuestion: Q"});

    {
        std::vector<TranscriptSegment> transcript;
        for (int i = 1; i <= 250; ++i)
            transcript.push_back(segment(i, "line " + QString::number(i)));
        QStringList lines;
        for (int i = 1; i <= 200; ++i)
            lines.append("[" + chatTimestamp(i) + "] line " + QString::number(i));
        cases.push_back({"250 segments give their first 200", std::nullopt, transcript, std::nullopt, {}, {}, "Q",
                         opening + "Transcript:\n" + lines.join(u'\n') + "\n\nQuestion: Q"});
    }

    {
        // The notes lie a minute apart, from [1:00] to [30:00], and all 30 are expected, unlike
        // the capped segments, claims and entities.
        std::vector<Note> notes;
        for (int i = 1; i <= 30; ++i)
            notes.push_back(note(60 * i, "note " + QString::number(i)));
        QStringList lines;
        for (int i = 1; i <= 30; ++i)
            lines.append("[" + chatTimestamp(60 * i) + "] note " + QString::number(i));
        cases.push_back({"notes are never capped", std::nullopt, {}, std::nullopt, notes, {}, "Q",
                         opening + "User's notes:\n" + lines.join(u'\n') + "\n\nQuestion: Q"});
    }

    {
        // Both lists run past their caps, 20 claims against 15 and 12 entities against 10, so a
        // cap that is off by one either way changes the text. The caps keep the first entries in
        // the order they were given.
        Brief brief;
        brief.overview = "About cells.";
        for (int i = 1; i <= 20; ++i)
            brief.keyClaims.push_back(BriefClaim{"claim " + QString::number(i), "factual", std::nullopt});
        for (int i = 1; i <= 12; ++i)
            brief.entities.push_back(BriefEntity{"name " + QString::number(i), "person", std::nullopt, std::nullopt});
        QStringList entities;
        for (int i = 1; i <= 10; ++i)
            entities.append("- name " + QString::number(i) + " (person)");
        cases.push_back({"a brief gives its overview, first 15 claims and first 10 entities", std::nullopt, {}, brief,
                         {}, {}, "Q",
                         opening + "Brief overview: About cells.\n\nKey claims:\n" + numbered("- [factual] claim ", 1, 15)
                             + "\n\nEntities mentioned:\n" + entities.join(u'\n') + "\n\nQuestion: Q"});
    }

    {
        // The brief is present but blank, so its overview line stays, with the space after the
        // colon, while the headings for claims and entities drop out with their empty lists.
        Brief brief;
        cases.push_back({"an empty brief still gives its overview line", std::nullopt, {}, brief, {}, {}, "Q",
                         opening + "Brief overview: \n\nQuestion: Q"});
    }

    {
        // There are 15 messages: m1 to m14, then the question. The last ten are therefore m6 to
        // m14, nine of them, plus the question. Odd numbers are the user's, so the kept history
        // begins with "Assistant: m6".
        std::vector<ChatMessage> messages;
        for (int i = 1; i <= 14; ++i)
            messages.push_back(message(i % 2 ? "user" : "assistant", "m" + QString::number(i)));
        messages.push_back(message("user", "the question"));
        QStringList lines;
        for (int i = 6; i <= 14; ++i)
            lines.append((i % 2 ? "User: m" : "Assistant: m") + QString::number(i));
        lines.append("User: the question");
        cases.push_back({"the history holds the last 10 messages, oldest first", std::nullopt, {}, std::nullopt, {},
                         messages, "the question",
                         opening + "Previous conversation:\n" + lines.join(u'\n') + "\n\nQuestion: the question"});
    }

    // The role is compared exactly, case included: "User" with a capital is labelled Assistant
    // just as "system" is.
    cases.push_back({"a role other than user is the assistant's", std::nullopt, {}, std::nullopt, {},
                     {message("system", "odd"), message("User", "capital")}, "Q",
                     opening + "Previous conversation:\nAssistant: odd\nAssistant: capital\n\nQuestion: Q"});

    // A duration that is not a number counts as unknown and drops its line. A segment or note
    // keeps its line whatever its time: both the NaN and the infinite start fall back to 0:00 and
    // the text is still given.
    cases.push_back({"a time that is not a number reads 0:00", video("Odd", std::nan("")),
                     {segment(std::nan(""), "lost"), segment(HUGE_VAL, "far")}, std::nullopt,
                     {note(std::nan(""), "n")}, {}, "Q",
                     opening + "Video: Odd\n\nTranscript:\n[0:00] lost\n[0:00] far\n\nUser's notes:\n[0:00] n\n\nQuestion: Q"});

    return cases;
}

// Comparing whole prompts checks the order of the sections and the blank lines between them along
// with their content.
TEST(ChatPrompt, IsBuiltSectionBySectionWithItsCaps)
{
    for (const PromptCase &c : promptCases()) {
        SCOPED_TRACE(c.name);
        const ChatContext context{c.video, c.transcript, c.brief, c.notes, c.messages};
        // Both sides become std::string so that a mismatch prints as readable text.
        EXPECT_EQ(chatPrompt(context, c.question).toStdString(), c.prompt.toStdString());
    }
}

// Three line breaks make four lines, since the text does not end with one. The first and last
// lines are compared as written; the two between are held by the total length alone, so a
// rewording there that keeps the length passes.
TEST(ChatPrompt, TheInstructionsAreFourLinesOf260Characters)
{
    const QString system = chatSystemText();
    EXPECT_EQ(system.size(), 260);
    EXPECT_EQ(system.count(u'\n'), 3);
    EXPECT_TRUE(system.startsWith("You are a helpful assistant that answers questions about a video the user is watching.\n"));
    EXPECT_TRUE(system.endsWith("\nBe concise but thorough. If you're unsure, say so."));
}

} // namespace
} // namespace quillora
