/*
 * Runs ExtractionPipeline against scripted providers and a test store, and checks the requests it
 * sends, the statuses it reports and what it leaves behind. A run asks the extraction providers
 * about each chunk, or about the notes when there is no transcript, merges the answers, asks the
 * synthesis providers for a brief, then saves it and hands it on. The fixture's two provider lists
 * are read through a callback, so a test must fill them before the run that needs them. Waiting
 * goes through awaitTask for one run at a time and collectInto where work has to overlap.
 */
#include "ai/brief/extractionpipeline.h"

#include "ai/brief/briefprompts.h"
#include "settings/systemsearchindexer.h"

#include "ai/awaittask.h"
#include "fakebriefprovider.h"
#include "store/storefixture.h"
#include "support/waitceiling.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::FakeBriefProvider;

// The prompts are written out in full instead of being taken from the code under test, so that a
// change of wording there fails the byte-for-byte checks.
const QString segmentSystem = QStringLiteral(
    "You are analyzing a segment of a video transcript. Extract structured information.\n"
    "Return a JSON object with these fields:\n"
    "- claims: array of {text, type, timestampSeconds} where type is \"factual\", \"opinion\", \"speculative\", or "
    "\"prediction\"\n"
    "- quotes: array of {text, speaker, timestampSeconds} for notable verbatim quotes\n"
    "- entities: array of {name, type, context, timestampSeconds} where type is \"person\", \"book\", \"paper\", "
    "\"company\", \"tool\", or \"product\"\n"
    "- openQuestions: array of strings for questions raised but not answered\n"
    "timestampSeconds must be a number of seconds (e.g. 90), not a string.\n"
    "Always include all four fields. Use an empty array [] when there is nothing to report.\n"
    "Only include items that are clearly present. Do not fabricate.\n");
const QString notesSystem = QStringLiteral(
    "You are analyzing a viewer's hand-written notes from a video. They watched it and wrote down what mattered. "
    "Extract structured information.\n"
    "Return a JSON object with these fields:\n"
    "- claims: array of {text, type, timestampSeconds} where type is \"factual\", \"opinion\", \"speculative\", or "
    "\"prediction\"\n"
    "- quotes: array of {text, speaker, timestampSeconds} for notable verbatim quotes the viewer captured\n"
    "- entities: array of {name, type, context, timestampSeconds} where type is \"person\", \"book\", \"paper\", "
    "\"company\", \"tool\", or \"product\"\n"
    "- openQuestions: array of strings for questions the viewer raised or that the notes leave unresolved\n"
    "timestampSeconds is the moment in the video the note refers to (already given in each line).\n"
    "Always include all four fields. Use an empty array [] when there is nothing to report.\n"
    "Stay faithful to what the viewer actually wrote — don't fabricate claims they didn't make.\n");
const QString transcriptSynthesisSystem = QStringLiteral(
    "You are generating a research brief for a video. Based on the extracted data, produce a JSON object with:\n"
    "- overview: 3-sentence summary of the video\n"
    "- topicMap: array of topic/chapter labels\n"
    "- readingList: array of books/papers/resources mentioned\n"
    "- draftNote: a concise markdown research note suitable for pasting into Obsidian\n"
    "- flashcards: array of {question, answer} for key facts worth retaining (max 10)\n"
    "- followUpQuestions: array of research questions this video raises\n"
    "\n"
    "Be faithful to the source material. Do not fabricate claims or quotes.\n");
const QString notesSynthesisSystem = QStringLiteral(
    "You are generating a research brief for a video, based on the viewer's hand-written notes (no transcript was "
    "available). Produce a JSON object with:\n"
    "- overview: 3-sentence summary that reflects what the viewer captured\n"
    "- topicMap: array of topic/chapter labels derived from their notes\n"
    "- readingList: array of books/papers/resources they noted\n"
    "- draftNote: a concise markdown research note that builds on what they wrote, suitable for pasting into "
    "Obsidian\n"
    "- flashcards: array of {question, answer} for key facts worth retaining (max 10)\n"
    "- followUpQuestions: array of research questions raised by the notes\n"
    "\n"
    "Stay faithful to the viewer's notes — they're the only source. Don't fabricate content beyond what the notes "
    "imply.\n");
// Comes after the task prompt and before kJSONOnlyInstruction in the system texts checked below.
const QString languageRule = QStringLiteral(
    "Write every text value in the same language as the source material (the transcript or notes) — for example, if "
    "it is in Spanish, write in Spanish. Keep the JSON field names, and fixed values like \"factual\" or \"person\", "
    "in English exactly as specified.");

// The status decides how the error reads later: 429 shows up as "Rate limited (429)" without the
// message, 500 as "HTTP 500: boom".
Result<QString, AIProviderError> failing(qint64 status)
{
    return Failure{AIProviderError::httpError(status, QStringLiteral("boom"))};
}

// The chunk a request is about, read from its first "part <n>" line; -1 for none.
int chunkOf(const QString &prompt)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("part (\\d+)")).match(prompt);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// Names unlike each other, so the entity graph keeps them apart.
QString personOf(int chunk)
{
    // Four names, so chunks 0 to 3 get different people and chunk 4 would start again at the
    // first.
    const QStringList people{QStringLiteral("Ada Lovelace"), QStringLiteral("Grace Hopper"),
                             QStringLiteral("Alan Turing"), QStringLiteral("Claude Shannon")};
    // Adding the size before taking the remainder keeps the index from going negative: the -1 of a
    // notes prompt becomes (-1 + 4) % 4 = 3, not -1.
    return people[(chunk + people.size()) % people.size()];
}

// Answers every chunk with one claim and one entity of its own.
FakeBriefProvider::Answer extractingAs(const QString &who)
{
    // Captures the name by value, since the returned function outlives this call. The name ends up
    // in the claim text, which is how tests see which provider answered.
    return [who](const QString &, const QString &prompt) -> Result<QString, AIProviderError> {
        const int chunk = chunkOf(prompt);
        // The claim's second is the chunk number times 300, the start of that segment in
        // transcript(). The quote has no speaker on purpose, so the synthesis request has to fill
        // in "unknown".
        return QStringLiteral(R"({"claims": [{"text": "%1 claim %2", "type": "factual", "timestampSeconds": %3}],
            "quotes": [{"text": "quote %2"}], "entities": [{"name": "%4", "type": "person", "context": "ctx"}],
            "openQuestions": ["question %2"]})")
            .arg(who)
            .arg(chunk)
            .arg(chunk * 300)
            .arg(personOf(chunk));
    };
}

// Gives the same reply whatever it is asked; tests that care about the input look at the recorded
// requests instead.
FakeBriefProvider::Answer synthesizing()
{
    return [](const QString &, const QString &) -> Result<QString, AIProviderError> {
        return QStringLiteral(R"({"overview": "Overview.", "topicMap": ["Topic"], "readingList": ["Book"],
            "draftNote": "# Draft", "flashcards": [{"question": "Q", "answer": "A"}], "followUpQuestions": ["Next?"]})");
    };
}

class ExtractionPipelineTest : public test::StoreTest {
protected:
    // The store has to exist before the video is added, and the video before any brief, because
    // the store refuses a brief for a video it has no row for.
    void SetUp() override
    {
        StoreTest::SetUp();
        addVideo(videoId);
    }

    std::unique_ptr<ExtractionPipeline> makePipeline()
    {
        // The callback looks at the fixture's lists when the pipeline asks, not when it is built.
        // That lets a test swap in failing providers between two runs of the same pipeline.
        return std::make_unique<ExtractionPipeline>(
            [this](ExtractionPipeline::Request request) {
                return request == ExtractionPipeline::Request::Extraction ? extraction : synthesis;
            },
            *db, searchIndexer, [this] { ++valueMoments; });
    }

    // `count` segments of 300 s each, so every segment is a chunk of its own.
    static std::vector<TranscriptSegment> transcript(const QString &video, int count)
    {
        // Segment 2 covers 600 to 900 s and says "part 2". That number is what chunkOf finds in
        // the prompt, so the scripted answers depend on this wording.
        std::vector<TranscriptSegment> segments;
        for (int i = 0; i < count; ++i)
            segments.push_back(TranscriptSegment{QStringLiteral("seg%1").arg(i), video, 300.0 * i, 300.0 * (i + 1),
                                                 QStringLiteral("part %1").arg(i), 0});
        return segments;
    }

    // The id and video id are fixed, because these tests depend only on a note's time and text.
    static Note note(double at, QString body)
    {
        return Note{QStringLiteral("n"), QStringLiteral("v"), at, std::move(body), 0, 0};
    }

    // A failed read is recorded as a test failure here, so an expected empty list cannot pass by
    // accident.
    std::vector<SearchableItem> indexedItems()
    {
        auto items = index.allItems();
        EXPECT_TRUE(items.ok());
        return items.ok() ? *items : std::vector<SearchableItem>{};
    }

    // Counts the library-wide entities, not those inside a brief, to show whether a run got as far
    // as handing its entities on.
    std::size_t entityCount()
    {
        auto entities = db->fetchAllEntities();
        return entities.ok() ? entities->size() : 0;
    }

    const QString videoId = QStringLiteral("file:///media/talk.mp4");
    // Must stay above searchIndexer, which is constructed from it: members are initialised in the
    // order they are declared.
    SearchableIndex index{home.path() + QStringLiteral("/system-search-index.json")};
    SystemSearchIndexer searchIndexer{index};
    // Counts calls of the pipeline's last callback. A run that stores a brief with claims adds
    // one; a cached brief, a failed save or a brief without claims adds none.
    int valueMoments = 0;
    // Plain pointers to fakes owned by the test. The tests declare their fakes before the
    // pipeline, so the pipeline is destroyed first.
    QList<AIProvider *> extraction;
    QList<AIProvider *> synthesis;
};

TEST_F(ExtractionPipelineTest, SendsTheChunkRequestsByteForByte)
{
    FakeBriefProvider provider(QStringLiteral("Gemini"), extractingAs(QStringLiteral("G")));
    auto pipeline = makePipeline();
    // Two segments in a single chunk, to check the time stamps: 75.5 s is one minute and 15.5 s,
    // written as 1:15 with the fraction cut.
    std::vector<TranscriptChunk> chunks{
        {TranscriptSegment{"a", videoId, 0, 10, "part 0", 0}, TranscriptSegment{"b", videoId, 75.5, 90, "more", 0}}};

    // The same chunk goes out twice, first without notes and then with two. The notes are passed
    // as 20 s then 5 s and must be written in time order.
    test::awaitTask(pipeline->extractFromTranscript(chunks, {&provider}, {}));
    test::awaitTask(pipeline->extractFromTranscript(
        chunks, {&provider}, {note(20, QStringLiteral("second")), note(5, QStringLiteral("first"))}));

    ASSERT_EQ(provider.requests.size(), 2u);
    const QString system = segmentSystem + languageRule + kJSONOnlyInstruction;
    // Notes change the prompt only; both requests carry the same system text.
    EXPECT_EQ(provider.requests[0].system, system);
    EXPECT_EQ(provider.requests[0].prompt, QStringLiteral("Transcript segment:\n\n[0:00] part 0\n[1:15] more"));
    EXPECT_EQ(provider.requests[1].system, system);
    EXPECT_EQ(provider.requests[1].prompt,
              QStringLiteral("Transcript segment:\n\n[0:00] part 0\n[1:15] more\n\n---\nThe viewer's own notes (use as "
                             "supplementary signal — they often flag what mattered most):\n\n[0:05] first\n[0:20] second"));
}

TEST_F(ExtractionPipelineTest, AChunkThatFailsOnEveryProviderLeavesAnEmptyExtractionAndTheWarning)
{
    struct Case {
        const char *name;
        bool firstChunkHasNoClaims;
        const char *expectedWarning;
    };
    // Both cases lose chunk 1 on both providers. In the second case chunk 0 brings back a quote
    // but no claims, which raises the count from 1/3 to 2/3 without adding a reason of its own.
    const Case cases[] = {
        {"one failed chunk", false, "1/3 segment(s) failed: Primary: Rate limited (429); Backup: HTTP 500: boom"},
        {"a chunk without claims counts too", true,
         "2/3 segment(s) failed: Primary: Rate limited (429); Backup: HTTP 500: boom"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The backup's script: chunk 1 fails, chunk 0 may come without claims, and the rest is
        // answered. It refers to the loop's case, which outlives the pipeline made in the same
        // pass.
        const auto answer = [&c](const QString &system, const QString &prompt) -> Result<QString, AIProviderError> {
            if (chunkOf(prompt) == 1)
                return failing(500);
            if (chunkOf(prompt) == 0 && c.firstChunkHasNoClaims)
                return QStringLiteral(R"({"claims": [], "quotes": [{"text": "still here"}]})");
            return extractingAs(QStringLiteral("P"))(system, prompt);
        };
        // Fails for every chunk, but with 503 outside chunk 1. The expected warning has no 503,
        // which shows that failures made good by the backup are left out of it.
        FakeBriefProvider primary(QStringLiteral("Primary"), [](const QString &, const QString &prompt) {
            return chunkOf(prompt) == 1 ? failing(429) : failing(503);
        });
        FakeBriefProvider backup(QStringLiteral("Backup"), answer);
        auto pipeline = makePipeline();

        // Three segments of 300 s cut at 300 s make three chunks, numbered 0 to 2.
        const std::vector<SegmentExtraction> extractions = test::awaitTask(pipeline->extractFromTranscript(
            chunkTranscript(transcript(videoId, 3), 300), {&primary, &backup}, {}));

        // The failed chunk keeps its place as an empty extraction, so positions in the result
        // still match chunk numbers.
        ASSERT_EQ(extractions.size(), 3u);
        EXPECT_EQ(extractions[0].claims.size(), c.firstChunkHasNoClaims ? 0u : 1u);
        EXPECT_TRUE(extractions[1].claims.empty());
        EXPECT_TRUE(extractions[1].quotes.empty());
        EXPECT_TRUE(extractions[1].entities.empty());
        EXPECT_TRUE(extractions[1].openQuestions.isEmpty());
        ASSERT_EQ(extractions[2].claims.size(), 1u);
        EXPECT_EQ(extractions[2].claims[0].text, QStringLiteral("P claim 2"));
        EXPECT_EQ(pipeline->lastExtractionError(), QString::fromUtf8(c.expectedWarning));
    }
}

TEST_F(ExtractionPipelineTest, ARateLimitThatTheNextProviderMakesUpForLeavesNoWarning)
{
    FakeBriefProvider limited(QStringLiteral("Gemini"), [](const QString &, const QString &) { return failing(429); });
    FakeBriefProvider backup(QStringLiteral("OpenAI"), extractingAs(QStringLiteral("O")));
    auto pipeline = makePipeline();
    // Attached before the run, so that a warning set for a moment and cleared again would be
    // counted too.
    QSignalSpy warnings(pipeline.get(), &ExtractionPipeline::lastExtractionErrorChanged);

    const auto extractions = test::awaitTask(
        pipeline->extractFromTranscript(chunkTranscript(transcript(videoId, 4), 300), {&limited, &backup}, {}));

    ASSERT_EQ(extractions.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(extractions[i].claims.at(0).text, QStringLiteral("O claim %1").arg(i));
    // Each of the four chunks tried the limited provider first; a 429 on one chunk does not make
    // the others skip it.
    EXPECT_EQ(limited.requests.size(), 4u);
    EXPECT_FALSE(pipeline->lastExtractionError().has_value());
    EXPECT_EQ(warnings.count(), 0);
}

// The delay is 20 + 40 * (2 - chunk) ms: 100 ms for chunk 0, 60 for chunk 1 and 20 for chunk 2.
// Finishing order is therefore the reverse of chunk order, which keeps the two apart in the checks
// below.
TEST_F(ExtractionPipelineTest, AsksEveryChunkAtOnceAndCountsProgressInFinishingOrder)
{
    // The last chunk answers first, the first chunk last.
    FakeBriefProvider provider(QStringLiteral("Gemini"), extractingAs(QStringLiteral("G")),
                               [](const QString &prompt) { return std::chrono::milliseconds(20 + 40 * (2 - chunkOf(prompt))); });
    auto pipeline = makePipeline();
    // The signal's handler reads the status at that moment, so the list holds each text in the
    // order it was shown.
    QStringList statuses;
    QObject::connect(pipeline.get(), &ExtractionPipeline::statusChanged,
                     [&] { statuses.append(pipeline->status()); });

    std::optional<std::vector<SegmentExtraction>> extractions;
    // Waiting for the task here would hide the state in between. collectInto returns at the first
    // suspension, which lets the next lines look at the requests while no answer is in.
    test::collectInto(pipeline->extractFromTranscript(chunkTranscript(transcript(videoId, 3), 300), {&provider}, {}),
                      extractions);
    // Every request is out before any answer has come back.
    EXPECT_EQ(provider.requests.size(), 3u);
    EXPECT_FALSE(extractions.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return extractions.has_value(); }, test::waitCeiling()));

    // The number counts finished chunks and does not name one: chunk 2 is done first and still
    // reports 1/3.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Extracting... (1/3 segments)"),
                                     QStringLiteral("Extracting... (2/3 segments)"),
                                     QStringLiteral("Extracting... (3/3 segments)")}));
    ASSERT_EQ(extractions->size(), 3u);
    // Results stay in chunk order although the answers arrived in reverse.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((*extractions)[i].claims.at(0).text, QStringLiteral("G claim %1").arg(i));
}

TEST_F(ExtractionPipelineTest, ExtractsFromNotesInOneRequestFallingBackAfterAFailure)
{
    // Out of time order on purpose; the prompt must list them as 5, 20 and 65 s, the last written
    // as 1:05.
    const std::vector<Note> notes{note(20, QStringLiteral("b")), note(5, QStringLiteral("a")),
                                  note(65, QStringLiteral("c"))};
    FakeBriefProvider limited(QStringLiteral("Gemini"), [](const QString &, const QString &) { return failing(429); });
    FakeBriefProvider answering(QStringLiteral("Anthropic"), extractingAs(QStringLiteral("A")));
    // The call itself succeeds but the text is empty, so this failure comes from decoding the
    // reply and not from the request.
    FakeBriefProvider broken(QStringLiteral("OpenAI"), [](const QString &, const QString &) -> Result<QString, AIProviderError> {
        return QString();
    });
    auto pipeline = makePipeline();

    const auto fellBack = test::awaitTask(pipeline->extractFromNotes(notes, {&limited, &answering}));
    ASSERT_EQ(fellBack.size(), 1u);
    // The notes prompt has no "part <n>" line, so chunkOf gives -1 and the scripted claim carries
    // that number.
    EXPECT_EQ(fellBack[0].claims.at(0).text, QStringLiteral("A claim -1"));
    EXPECT_FALSE(pipeline->lastExtractionError().has_value());
    ASSERT_EQ(answering.requests.size(), 1u);
    EXPECT_EQ(answering.requests[0].system, notesSystem + languageRule + kJSONOnlyInstruction);
    EXPECT_EQ(answering.requests[0].prompt, QStringLiteral("Viewer's notes:\n\n[0:05] a\n[0:20] b\n[1:05] c"));

    // Even with no usable answer the result is one empty extraction, not an empty list.
    const auto allFailed = test::awaitTask(pipeline->extractFromNotes(notes, {&limited, &broken}));
    ASSERT_EQ(allFailed.size(), 1u);
    EXPECT_TRUE(allFailed[0].claims.empty());
    // With a single request there is no segment count in front, just each provider's reason in the
    // order tried.
    EXPECT_EQ(pipeline->lastExtractionError(),
              QStringLiteral("Gemini: Rate limited (429); OpenAI: Failed to decode response: Empty response"));
}

TEST_F(ExtractionPipelineTest, AFullRunStoresIndexesAndHandsOnTheBrief)
{
    FakeBriefProvider extractor(QStringLiteral("Gemini"), extractingAs(QStringLiteral("G")));
    FakeBriefProvider limited(QStringLiteral("Anthropic"), [](const QString &, const QString &) { return failing(429); });
    FakeBriefProvider synthesizer(QStringLiteral("OpenAI"), synthesizing());
    extraction = {&extractor};
    // The first synthesis provider is rate limited, so the run has to fall back; the brief must
    // then name the one that answered.
    synthesis = {&limited, &synthesizer};
    auto pipeline = makePipeline();
    QStringList statuses;
    QObject::connect(pipeline.get(), &ExtractionPipeline::statusChanged,
                     [&] { statuses.append(pipeline->status()); });

    // The transcript decides the path. The single note is there to be added to the chunk requests,
    // not to start the notes path.
    const std::optional<Brief> brief = test::awaitTask(
        pipeline->generateBrief(video(videoId), transcript(videoId, 2), {note(1, QStringLiteral("hint"))}));

    ASSERT_TRUE(brief.has_value());
    // Progress per chunk comes between the announcement of the extraction and the synthesis. The
    // order is part of the check.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Segmenting transcript…"),
                                     QStringLiteral("Extracting claims, entities, quotes (2 segments)…"),
                                     QStringLiteral("Extracting... (1/2 segments)"),
                                     QStringLiteral("Extracting... (2/2 segments)"),
                                     QStringLiteral("Synthesizing brief…"), QStringLiteral("Brief complete")}));
    EXPECT_FALSE(pipeline->isProcessing());
    // The fallback during synthesis leaves no extraction warning.
    EXPECT_FALSE(pipeline->lastExtractionError().has_value());
    EXPECT_EQ(brief->providerUsed, QStringLiteral("OpenAI"));
    EXPECT_EQ(brief->videoId, videoId);
    EXPECT_EQ(brief->id.size(), 36);
    EXPECT_FALSE(brief->crossEpisodeNotes.has_value());
    EXPECT_EQ(brief->overview, QStringLiteral("Overview."));
    EXPECT_EQ(brief->draftNote, QStringLiteral("# Draft"));
    ASSERT_EQ(brief->keyClaims.size(), 2u);
    EXPECT_EQ(brief->keyClaims[1].text, QStringLiteral("G claim 1"));
    // Chunk 1 times 300 s, so the second claim kept its own time through merging.
    EXPECT_EQ(brief->keyClaims[1].timestampSeconds, 300);
    EXPECT_EQ(brief->openQuestions, (QStringList{QStringLiteral("question 0"), QStringLiteral("question 1")}));

    // Synthesis saw the merged lists and the transcript prompt.
    ASSERT_EQ(synthesizer.requests.size(), 1u);
    EXPECT_EQ(synthesizer.requests[0].system, transcriptSynthesisSystem + languageRule + kJSONOnlyInstruction);
    // The 1:00 belongs to the fixture's video. The transcript, two segments of 300 s, would have
    // given 10:00, so the duration is not worked out from it. The placeholder title is swapped for
    // the fixture's own.
    EXPECT_EQ(synthesizer.requests[0].prompt,
              QStringLiteral("Video: talk.mp4\nDuration: 1:00\nSource: video transcript\n\n"
                             "Claims (2):\n- [factual] G claim 0\n- [factual] G claim 1\n\n"
                             "Entities (2):\n- [person] Ada Lovelace: ctx\n- [person] Grace Hopper: ctx\n\n"
                             "Notable quotes (2):\n- \"quote 0\" — unknown\n- \"quote 1\" — unknown\n\n"
                             "Open questions (2):\n- question 0\n- question 1")
                  .replace(QStringLiteral("talk.mp4"), video(videoId).title));

    ASSERT_TRUE(pipeline->currentBrief().has_value());
    // Read back from the store, to compare what was saved with the brief on show and not just with
    // the returned value.
    auto stored = db->fetchBrief(videoId);
    ASSERT_TRUE(stored.ok() && stored->has_value());
    EXPECT_EQ((*stored)->id, brief->id);
    for (std::size_t i = 0; i < brief->keyClaims.size(); ++i)
        EXPECT_EQ((*stored)->keyClaims.at(i).text, pipeline->currentBrief()->keyClaims[i].text);
    ASSERT_EQ((*stored)->entities.size(), 2u);
    EXPECT_EQ((*stored)->entities[1].name, QStringLiteral("Grace Hopper"));
    EXPECT_EQ((*stored)->notableQuotes.size(), 2u);
    EXPECT_EQ((*stored)->openQuestions, pipeline->currentBrief()->openQuestions);
    // The entities also reached the library-wide list, one for each of the two chunks.
    EXPECT_EQ(entityCount(), 2u);
    const auto items = indexedItems();
    ASSERT_EQ(items.size(), 2u);
    // The search id is "entity:", the lower-cased name, a colon and the video id, so the same
    // person in another video gets a separate item.
    EXPECT_EQ(items[0].uniqueIdentifier, QStringLiteral("entity:ada lovelace:") + videoId);
    // Once for the run, not once for each chunk.
    EXPECT_EQ(valueMoments, 1);
    // With a transcript the notes only enrich each chunk's request.
    ASSERT_EQ(extractor.requests.size(), 2u);
    EXPECT_TRUE(extractor.requests[1].prompt.endsWith(QStringLiteral("mattered most):\n\n[0:01] hint")));

    // Regenerating: the window deletes the stored brief and the run makes a new one.
    ASSERT_TRUE(db->deleteBrief(videoId).ok());
    pipeline->clearCurrentBrief();
    const auto again = test::awaitTask(pipeline->generateBrief(video(videoId), transcript(videoId, 2), {}));
    ASSERT_TRUE(again.has_value());
    EXPECT_NE(again->id, brief->id);
    EXPECT_EQ(pipeline->currentBrief()->id, again->id);
}

TEST_F(ExtractionPipelineTest, AStoredBriefIsReturnedWithoutAskingAnyProvider)
{
    FakeBriefProvider provider(QStringLiteral("Gemini"), extractingAs(QStringLiteral("G")));
    // One fake serves both lists, so a request of either kind would show up in its record.
    extraction = synthesis = {&provider};
    Brief stored;
    stored.id = QStringLiteral("B1");
    stored.videoId = videoId;
    stored.overview = QStringLiteral("Earlier.");
    // Has an entity so that the checks below mean something: returning a stored brief must not
    // hand its entities to the library list or the search index again.
    stored.entities = {BriefEntity{QStringLiteral("Ada"), QStringLiteral("person"), std::nullopt, std::nullopt}};
    ASSERT_TRUE(db->saveBrief(stored).ok());
    auto pipeline = makePipeline();

    const auto brief = test::awaitTask(pipeline->generateBrief(video(videoId), transcript(videoId, 3), {}));

    ASSERT_TRUE(brief.has_value());
    EXPECT_EQ(brief->id, QStringLiteral("B1"));
    EXPECT_EQ(pipeline->currentBrief()->overview, QStringLiteral("Earlier."));
    // The cached path has a status of its own, so the user can tell it from a fresh run.
    EXPECT_EQ(pipeline->status(), QStringLiteral("Brief loaded from cache"));
    EXPECT_FALSE(pipeline->isProcessing());
    EXPECT_FALSE(pipeline->lastExtractionError().has_value());
    EXPECT_TRUE(provider.requests.empty());
    EXPECT_EQ(entityCount(), 0u);
    EXPECT_TRUE(indexedItems().empty());
    EXPECT_EQ(valueMoments, 0);
}

TEST_F(ExtractionPipelineTest, NothingToBriefFromOnlySetsTheStatus)
{
    FakeBriefProvider provider(QStringLiteral("Gemini"), extractingAs(QStringLiteral("G")));
    extraction = synthesis = {&provider};
    auto pipeline = makePipeline();
    // A count of 0 shows that the run ended before it switched to processing, which a look at the
    // flag afterwards could not tell from on and off again.
    QSignalSpy processing(pipeline.get(), &ExtractionPipeline::isProcessingChanged);

    EXPECT_FALSE(test::awaitTask(pipeline->generateBrief(video(videoId), {}, {})).has_value());

    EXPECT_EQ(pipeline->status(), QStringLiteral("No transcript or notes to brief from."));
    EXPECT_EQ(processing.count(), 0);
    EXPECT_TRUE(provider.requests.empty());
}

TEST_F(ExtractionPipelineTest, WhenEverySynthesisFailsNothingIsStoredAndThePreviousBriefStays)
{
    FakeBriefProvider extractor(QStringLiteral("Gemini"), extractingAs(QStringLiteral("G")));
    FakeBriefProvider synthesizer(QStringLiteral("Anthropic"), synthesizing());
    extraction = {&extractor};
    synthesis = {&synthesizer};
    auto pipeline = makePipeline();
    // A good run first, so there is a brief on show and one call of the callback for the failing
    // run to leave alone.
    const auto first = test::awaitTask(pipeline->generateBrief(video(videoId), transcript(videoId, 1), {}));
    ASSERT_TRUE(first.has_value());

    const QString otherId = QStringLiteral("file:///media/other.mp4");
    addVideo(otherId);
    FakeBriefProvider down(QStringLiteral("Anthropic"), [](const QString &, const QString &) { return failing(500); });
    FakeBriefProvider limited(QStringLiteral("OpenAI"), [](const QString &, const QString &) { return failing(429); });
    // Takes effect on the existing pipeline, because the provider callback reads this list anew.
    synthesis = {&down, &limited};
    const auto failed = test::awaitTask(pipeline->generateBrief(video(otherId), transcript(otherId, 2), {}));

    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(pipeline->status(), QStringLiteral("Brief generation failed"));
    // Each provider tried, with its own reason, the preferred one first.
    EXPECT_EQ(pipeline->failureFor(otherId),
              QStringLiteral("Brief generation failed — Anthropic: HTTP 500: boom; OpenAI: Rate limited (429)"));
    EXPECT_FALSE(pipeline->isProcessing());
    // Still the first video's brief: a failed run does not clear what is on show.
    EXPECT_EQ(pipeline->currentBrief()->id, first->id);
    auto stored = db->fetchBrief(otherId);
    ASSERT_TRUE(stored.ok());
    EXPECT_FALSE(stored->has_value());
    // The 1 is from the first run; the failed one added nothing.
    EXPECT_EQ(valueMoments, 1);
}

// Extraction failures alone do not stop a run. Synthesis is asked with empty lists, and its answer
// is stored with the warning shown in the status.
TEST_F(ExtractionPipelineTest, EveryChunkFailingStillSynthesizesAndCompletesWithWarnings)
{
    FakeBriefProvider extractor(QStringLiteral("Gemini"), [](const QString &, const QString &) { return failing(429); });
    FakeBriefProvider synthesizer(QStringLiteral("Anthropic"), synthesizing());
    extraction = {&extractor};
    synthesis = {&synthesizer};
    auto pipeline = makePipeline();

    const auto brief = test::awaitTask(pipeline->generateBrief(video(videoId), transcript(videoId, 2), {}));

    ASSERT_TRUE(brief.has_value());
    EXPECT_TRUE(brief->keyClaims.empty());
    EXPECT_EQ(pipeline->status(),
              QStringLiteral("Brief complete with warnings — 2/2 segment(s) failed: Gemini: Rate limited (429)"));
    // The brief is saved but has no claims, so the callback is not called.
    EXPECT_EQ(valueMoments, 0);
    auto stored = db->fetchBrief(videoId);
    ASSERT_TRUE(stored.ok() && stored->has_value());
}

TEST_F(ExtractionPipelineTest, TheNotesPathSynthesizesFromTheNotesPrompt)
{
    FakeBriefProvider extractor(QStringLiteral("Gemini"), extractingAs(QStringLiteral("G")));
    FakeBriefProvider synthesizer(QStringLiteral("Anthropic"), synthesizing());
    extraction = {&extractor};
    synthesis = {&synthesizer};
    auto pipeline = makePipeline();
    QStringList statuses;
    QObject::connect(pipeline.get(), &ExtractionPipeline::statusChanged,
                     [&] { statuses.append(pipeline->status()); });

    // An empty transcript together with notes selects the notes path.
    const auto brief = test::awaitTask(
        pipeline->generateBrief(video(videoId), {}, {note(3, QStringLiteral("x")), note(1, QStringLiteral("y"))}));

    ASSERT_TRUE(brief.has_value());
    // There are no chunk counts here, since all notes go out in one request.
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Synthesizing from your notes…"),
                                     QStringLiteral("Extracting from 2 notes…"), QStringLiteral("Synthesizing brief…"),
                                     QStringLiteral("Brief complete")}));
    ASSERT_EQ(synthesizer.requests.size(), 1u);
    // The system text changes with the source as well, so the model is told that no transcript was
    // available.
    EXPECT_EQ(synthesizer.requests[0].system, notesSynthesisSystem + languageRule + kJSONOnlyInstruction);
    EXPECT_TRUE(synthesizer.requests[0].prompt.contains(QStringLiteral("\nSource: viewer's notes\n")));
}

TEST_F(ExtractionPipelineTest, AFailedSaveIsNotReportedAsCompleteAndHandsNothingOn)
{
    // No library row for this video, so the store refuses its brief.
    const QString unknownId = QStringLiteral("file:///media/not-in-library.mp4");
    FakeBriefProvider extractor(QStringLiteral("Gemini"), extractingAs(QStringLiteral("G")));
    FakeBriefProvider synthesizer(QStringLiteral("Anthropic"), synthesizing());
    extraction = {&extractor};
    synthesis = {&synthesizer};
    auto pipeline = makePipeline();

    const auto brief = test::awaitTask(pipeline->generateBrief(video(unknownId), transcript(unknownId, 1), {}));

    // The caller still gets the brief, and it stays on show, although it could not be stored.
    ASSERT_TRUE(brief.has_value());
    EXPECT_TRUE(pipeline->status().startsWith(QStringLiteral("Brief complete — not saved: ")));
    // Longer than the fixed part means that a reason follows. Its wording is left open because it
    // comes from the store.
    EXPECT_GT(pipeline->status().size(), QStringLiteral("Brief complete — not saved: ").size());
    EXPECT_FALSE(pipeline->isProcessing());
    ASSERT_TRUE(pipeline->currentBrief().has_value());
    EXPECT_EQ(pipeline->currentBrief()->id, brief->id);
    // Entities, search items and the callback all depend on a successful save, so nothing outside
    // can point to a brief that is not stored.
    EXPECT_EQ(entityCount(), 0u);
    EXPECT_TRUE(indexedItems().empty());
    EXPECT_EQ(valueMoments, 0);

    // Nothing was stored, so the next run generates again.
    test::awaitTask(pipeline->generateBrief(video(unknownId), transcript(unknownId, 1), {}));
    // The brief on show does not count as a cached one; what the store holds decides.
    EXPECT_EQ(synthesizer.requests.size(), 2u);
}

// Two problems in one run: both chunks fail and the save is refused. The status must carry the
// extraction warning first and the save error after it.
TEST_F(ExtractionPipelineTest, AFailedSaveKeepsTheRunsWarningInTheStatus)
{
    const QString unknownId = QStringLiteral("file:///media/not-in-library.mp4");
    FakeBriefProvider extractor(QStringLiteral("Gemini"), [](const QString &, const QString &) { return failing(429); });
    FakeBriefProvider synthesizer(QStringLiteral("Anthropic"), synthesizing());
    extraction = {&extractor};
    synthesis = {&synthesizer};
    auto pipeline = makePipeline();

    const auto brief = test::awaitTask(pipeline->generateBrief(video(unknownId), transcript(unknownId, 2), {}));

    ASSERT_TRUE(brief.has_value());
    const QString warned =
        QStringLiteral("Brief complete with warnings — 2/2 segment(s) failed: Gemini: Rate limited (429)");
    EXPECT_TRUE(pipeline->status().startsWith(warned + QStringLiteral(" — not saved: "))) << pipeline->status().toStdString();
    EXPECT_GT(pipeline->status().size(), (warned + QStringLiteral(" — not saved: ")).size());
}

// Two overlapping runs on one pipeline. The second starts later but ends sooner, so a run that
// took its video from shared state would save under the wrong id.
TEST_F(ExtractionPipelineTest, EachRunWritesToTheVideoItWasStartedFor)
{
    const QString otherId = QStringLiteral("file:///media/other.mp4");
    addVideo(otherId);
    // Answers name the video's segments, and the first run's answers come last.
    const auto answer = [](const QString &, const QString &prompt) -> Result<QString, AIProviderError> {
        // Just the second video's segment contains "other", so the claim text shows which
        // transcript an answer was made from.
        const QString which = prompt.contains(QStringLiteral("other")) ? QStringLiteral("other") : QStringLiteral("talk");
        return QStringLiteral(R"({"claims": [{"text": "about %1"}]})").arg(which);
    };
    // 80 ms for the first run against 10 ms for the second, so the one started first ends last.
    FakeBriefProvider extractor(QStringLiteral("Gemini"), answer, [](const QString &prompt) {
        return prompt.contains(QStringLiteral("other")) ? 10ms : 80ms;
    });
    FakeBriefProvider synthesizer(QStringLiteral("Anthropic"), synthesizing());
    extraction = {&extractor};
    synthesis = {&synthesizer};
    auto pipeline = makePipeline();

    std::vector<TranscriptSegment> talk = transcript(videoId, 1);
    std::vector<TranscriptSegment> other = transcript(otherId, 1);
    // Keeps "part 0" and adds the word that both the answer and the delay look for.
    other[0].text = QStringLiteral("part 0 other");
    // The outer optional says that the run has ended and the inner one whether it made a brief, so
    // a failed run would not look like one still going.
    std::optional<std::optional<Brief>> first;
    std::optional<std::optional<Brief>> second;
    // Reused for both calls on purpose: the first run is still waiting when it changes, and must
    // go on with the video it was started with.
    Video opened = video(videoId);
    test::collectInto(pipeline->generateBrief(opened, talk, {}), first);
    opened = video(otherId); // the page moves on to another video meanwhile
    test::collectInto(pipeline->generateBrief(opened, other, {}), second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value() && second.has_value(); }, test::waitCeiling()));

    auto talkBrief = db->fetchBrief(videoId);
    auto otherBrief = db->fetchBrief(otherId);
    // Checks the read and the brief together, since the claims are reached through both layers.
    ASSERT_TRUE(talkBrief.ok() && talkBrief->has_value());
    ASSERT_TRUE(otherBrief.ok() && otherBrief->has_value());
    EXPECT_EQ((*talkBrief)->keyClaims.at(0).text, QStringLiteral("about talk"));
    EXPECT_EQ((*otherBrief)->keyClaims.at(0).text, QStringLiteral("about other"));
    // The run that ended last leaves its brief on show.
    EXPECT_EQ(pipeline->currentBrief()->videoId, videoId);
}

// ---- regenerating ----

class RegenerateTest : public ExtractionPipelineTest {
protected:
    // Saves an old brief straight to the store, without a run, so entity and callback counts begin
    // at zero. If that save fails, the fatal assertion ends the setup and the test body is not
    // run.
    void SetUp() override
    {
        ExtractionPipelineTest::SetUp();
        stored.id = QStringLiteral("B-old");
        stored.videoId = videoId;
        stored.overview = QStringLiteral("Earlier.");
        stored.providerUsed = QStringLiteral("Gemini");
        ASSERT_TRUE(db->saveBrief(stored).ok());
        extraction = {&extractor};
        synthesis = {&synthesizer};
        pipeline = makePipeline();
    }

    // Differs from an ordinary run by its mode alone: the stored brief neither ends the run early
    // nor has to be deleted beforehand.
    std::optional<Brief> regenerate()
    {
        return test::awaitTask(pipeline->generateBrief(video(videoId), transcript(videoId, 1), {},
                                                       ExtractionPipeline::Mode::Regenerate));
    }

    // Reads the store on each call, so it shows the saved state and not what the pipeline has on
    // show.
    std::optional<Brief> storedBrief()
    {
        auto found = db->fetchBrief(videoId);
        EXPECT_TRUE(found.ok());
        return found.ok() ? *found : std::nullopt;
    }

    Brief stored;
    FakeBriefProvider extractor{QStringLiteral("Gemini"), extractingAs(QStringLiteral("G"))};
    FakeBriefProvider synthesizer{QStringLiteral("Anthropic"), synthesizing()};
    // Declared last so that it is destroyed first, while the fakes above that it may still point
    // to are alive.
    std::unique_ptr<ExtractionPipeline> pipeline;
};

TEST_F(RegenerateTest, ANewBriefReplacesTheStoredOneOnlyOnceItExists)
{
    // Collects the run's video id at each change of the processing flag: once when it starts and
    // once when it ends.
    QStringList runVideos;
    QObject::connect(pipeline.get(), &ExtractionPipeline::isProcessingChanged,
                     [&] { runVideos.append(pipeline->runVideoId()); });

    const auto brief = regenerate();

    ASSERT_TRUE(brief.has_value());
    EXPECT_NE(brief->id, stored.id);
    // Synthesis was really asked, so the stored brief was not simply handed back.
    EXPECT_EQ(synthesizer.requests.size(), 1u);
    EXPECT_EQ(pipeline->status(), QStringLiteral("Brief complete"));
    EXPECT_EQ(pipeline->currentBrief()->id, brief->id);
    // One row in all: the new brief took the old one's place and was not added beside it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM briefs"), 1);
    ASSERT_TRUE(storedBrief().has_value());
    EXPECT_EQ(storedBrief()->id, brief->id);
    EXPECT_EQ(storedBrief()->overview, QStringLiteral("Overview."));
    // The run names its video while it goes, and nothing once it has ended.
    EXPECT_EQ(runVideos, (QStringList{videoId, QString()}));
    EXPECT_TRUE(pipeline->runVideoId().isEmpty());
}

TEST_F(RegenerateTest, AFailedSynthesisKeepsTheStoredBrief)
{
    FakeBriefProvider down(QStringLiteral("Anthropic"), [](const QString &, const QString &) { return failing(500); });
    // Replaces the provider list after the pipeline was built in SetUp; the run reads the new
    // list.
    synthesis = {&down};

    EXPECT_FALSE(regenerate().has_value());

    EXPECT_EQ(pipeline->status(), QStringLiteral("Brief generation failed"));
    EXPECT_FALSE(pipeline->isProcessing());
    // Nothing is on show, because the old brief was only saved and never loaded by this pipeline;
    // the failed run does not bring it up.
    EXPECT_FALSE(pipeline->currentBrief().has_value());
    ASSERT_TRUE(storedBrief().has_value());
    // The old id is still there, so the stored brief is not removed before its replacement exists.
    EXPECT_EQ(storedBrief()->id, stored.id);
}

TEST_F(RegenerateTest, AReplacementTheStoreRefusesKeepsTheOldBriefAndSaysSo)
{
    // Added after SetUp has saved the old brief, so it blocks the replacement alone. The refusal
    // comes at the insert, when a replacement that deleted first without being able to undo it
    // would already have lost the old row.
    raw("CREATE TRIGGER refuse_briefs BEFORE INSERT ON briefs BEGIN SELECT RAISE(ABORT, 'refused'); END");

    const auto brief = regenerate();

    ASSERT_TRUE(brief.has_value());
    EXPECT_TRUE(pipeline->status().startsWith(QStringLiteral("Brief complete — not saved: ")))
        << pipeline->status().toStdString();
    // The two differ from here on: the new brief is on show while the store keeps the old one.
    EXPECT_EQ(pipeline->currentBrief()->id, brief->id);
    ASSERT_TRUE(storedBrief().has_value());
    EXPECT_EQ(storedBrief()->id, stored.id);
    // The refused brief's entities are held back as well, as after any failed save.
    EXPECT_EQ(entityCount(), 0u);
}

} // namespace
} // namespace quillora
