#include "export/markdownexporter.h"

#include <QByteArray>

#include "qstringprinter.h"

#include <gtest/gtest.h>

#include <ctime>

namespace quillora {
namespace {

Video talk(const QString &title = QStringLiteral("Talk"))
{
    return Video{QStringLiteral("file:///media/talk.mp4"), QStringLiteral("/media/talk.mp4"), title, 65, 0, 0, 0,
                 std::nullopt};
}

// The brief the export menu passes when the pipeline holds none.
Brief emptyBrief(std::int64_t createdAt)
{
    Brief brief;
    brief.videoId = QStringLiteral("file:///media/talk.mp4");
    brief.createdAt = createdAt;
    brief.providerUsed = QStringLiteral("none");
    return brief;
}

constexpr std::int64_t march7Utc = 1741305600; // 2025-03-07 00:00 UTC

TEST(ResearchNote, TheEmptyBriefOfTheMenu)
{
    const QString head = QStringLiteral("---\n"
                                        "title: \"Talk\"\n"
                                        "source: \"/media/talk.mp4\"\n"
                                        "duration: 1:05\n"
                                        "processed: 2025-03-07\n"
                                        "provider: none\n"
                                        "tags:\n"
                                        "entities:\n"
                                        "---\n"
                                        "\n"
                                        "# Talk\n"
                                        "\n"
                                        "\n");
    EXPECT_EQ(MarkdownExporter::makeObsidianNote(talk(), emptyBrief(march7Utc), {}), head);

    const std::vector<Note> notes{{QStringLiteral("n1"), QString(), 3725.4, QStringLiteral("late point"), 0, 0},
                                  {QStringLiteral("n2"), QString(), 5, QStringLiteral("early, listed second"), 0, 0}};
    EXPECT_EQ(MarkdownExporter::makeObsidianNote(talk(), emptyBrief(march7Utc), notes),
              head + QStringLiteral("\n"
                                    "## My Notes\n"
                                    "\n"
                                    "- `[1:02:05]` late point\n"
                                    "- `[0:05]` early, listed second\n"));
}

TEST(ResearchNote, AFullBriefWritesEveryBlockAndEscapesNothing)
{
    Brief brief = emptyBrief(march7Utc + 3600);
    brief.providerUsed = QStringLiteral("anthropic");
    brief.overview = QStringLiteral("Overview text.");
    brief.topicMap = {QStringLiteral("Machine Learning Basics"), QStringLiteral("ÜBER Topics")};
    brief.entities = {{QStringLiteral("Ada: \"The\" Countess"), QStringLiteral("person"), QStringLiteral("pioneer"),
                       std::nullopt},
                      {QStringLiteral("PyTorch"), QStringLiteral("tool"), std::nullopt, std::nullopt},
                      {QStringLiteral("Notes"), QStringLiteral("paper"), QString(), std::nullopt}};
    brief.keyClaims = {{QStringLiteral("Claim one"), QStringLiteral("factual"), 65.0},
                       {QStringLiteral("Claim two"), QStringLiteral("opinion"), std::nullopt}};
    brief.notableQuotes = {{QStringLiteral("Quoted"), QStringLiteral("Ada"), std::nullopt},
                           {QStringLiteral("Anonymous"), std::nullopt, std::nullopt}};
    brief.readingList = {QStringLiteral("A book")};
    brief.flashcards = {{QStringLiteral("Q1?"), QStringLiteral("A1")}, {QStringLiteral("Q2?"), QStringLiteral("A2")}};
    brief.followUpQuestions = {QStringLiteral("not in this note")};
    brief.openQuestions = {QStringLiteral("not in this note")};
    brief.draftNote = QStringLiteral("not in this note");
    const std::vector<Note> notes{{QStringLiteral("n"), QString(), 10, QStringLiteral("mine"), 0, 0}};

    const QString expected = QStringLiteral("---\n"
                                            "title: \"Say \"hi\": now\"\n"
                                            "source: \"/media/talk.mp4\"\n"
                                            "duration: 1:05\n"
                                            "processed: 2025-03-07\n"
                                            "provider: anthropic\n"
                                            "tags:\n"
                                            "  - machine-learning-basics\n"
                                            "  - über-topics\n"
                                            "entities:\n"
                                            "  - \"[[Ada: \"The\" Countess]]\"\n"
                                            "  - \"[[PyTorch]]\"\n"
                                            "  - \"[[Notes]]\"\n"
                                            "---\n"
                                            "\n"
                                            "# Say \"hi\": now\n"
                                            "\n"
                                            "Overview text.\n"
                                            "\n"
                                            "## Entities\n"
                                            "\n"
                                            "- [[Ada: \"The\" Countess]] (person) — pioneer\n"
                                            "- [[PyTorch]] (tool)\n"
                                            "- [[Notes]] (paper) — \n"
                                            "\n"
                                            "## Key Claims\n"
                                            "\n"
                                            "- **[factual]** Claim one `[1:05]`\n"
                                            "- **[opinion]** Claim two\n"
                                            "\n"
                                            "## Notable Quotes\n"
                                            "\n"
                                            "> \"Quoted\" — *Ada*\n"
                                            "\n"
                                            "> \"Anonymous\" — *unknown*\n"
                                            "\n"
                                            "## Reading List\n"
                                            "\n"
                                            "- [ ] A book\n"
                                            "\n"
                                            "## My Notes\n"
                                            "\n"
                                            "- `[0:10]` mine\n"
                                            "\n"
                                            "## Flashcards\n"
                                            "\n"
                                            "**Q:** Q1?\n"
                                            "**A:** A1\n"
                                            "\n"
                                            "**Q:** Q2?\n"
                                            "**A:** A2\n");
    EXPECT_EQ(MarkdownExporter::makeObsidianNote(talk(QStringLiteral("Say \"hi\": now")), brief, notes), expected);
}

TEST(ResearchNote, TheProcessedDateIsTheUtcDateInEveryTimeZone)
{
    // 23:30 on 7 March in New York is already 8 March in UTC.
    const std::int64_t lateEveningInNewYork = 1741408200;
    const QByteArray savedZone = qgetenv("TZ");
    for (const char *zone : {"America/New_York", "Pacific/Honolulu", "Asia/Tokyo", "UTC"}) {
        SCOPED_TRACE(zone);
        qputenv("TZ", zone);
        tzset();
        const QString note = MarkdownExporter::makeObsidianNote(talk(), emptyBrief(lateEveningInNewYork), {});
        EXPECT_TRUE(note.contains(QStringLiteral("\nprocessed: 2025-03-08\n"))) << qPrintable(note);
    }
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    tzset();
}

} // namespace
} // namespace quillora
