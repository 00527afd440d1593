/*
 * Drives the export menu of a main window controller over a real database, with the fakes taking
 * the place of writers and dialogs. A fixture test opens a video through the model, stores a
 * transcript, chat or brief for it, has the model load what was stored, and then calls menu
 * entries and reads what the fakes recorded. Storing alone does not change the menu's view; the
 * matching load call must follow. The last test needs no window and checks the timestamp rule
 * against the real list of transcript formats.
 */
#include "app/mainwindowcontroller.h"

#include "ai/brief/extractionpipeline.h"
#include "app/appevents.h"
#include "base/storagefolders.h"
#include "export/videoexports.h"
#include "exportfakes.h"
#include "player/playerfixture.h"
#include "settings/searchableindex.h"
#include "settings/systemsearchindexer.h"
#include "noopenfilepanel.h"

#include <QDir>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using test::NoOpenFilePanel;

// A main window whose export menu writes through fakes, over a player model with a
// real store.
class ExportMenuTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        // Comes first because the collaborators below dereference the model and the database.
        PlayerTest::SetUp();
        controller = std::make_unique<MainWindowController>(MainWindowCollaborators{
            .events = events,
            .viewModel = *model,
            .makePipeline =
                [this] {
                    // The provider list is empty, so the pipeline has no AI provider to ask.
                    return std::make_unique<ExtractionPipeline>(
                        [](ExtractionPipeline::Request) { return QList<AIProvider *>(); }, *db, searchIndexer, [] {});
                },
            .openPanel = std::make_unique<NoOpenFilePanel>(),
            .exporters = fakes.makeExporters(),
            .exportDialogs = fakes.makeDialogs(),
            .database = db.get(),
        });
    }
    void TearDown() override
    {
        // The controller refers to the model and the database, so it goes before the base fixture
        // is taken down. It also owns the fakes, whose pointers in `fakes` must not be used after
        // this.
        controller.reset();
        PlayerTest::TearDown();
    }

    ExportMenu &menu() { return *controller->exportMenu(); }
    // Creates the file, opens it and returns the id the model gave it, under which segments, chats
    // and briefs are then stored.
    QString open(const QString &name)
    {
        const QString path = makeFile(name);
        model->openLocalFile(QUrl::fromLocalFile(path));
        return model->currentVideo()->id;
    }
    // Saves the brief and then makes the model load it, as the menu exports what the model shows.
    // The brief's id is derived from the video's, so a second call for the same video saves under
    // the same id.
    void storeBrief(const QString &videoId, std::vector<Flashcard> cards)
    {
        Brief brief;
        brief.id = videoId + QStringLiteral("-brief");
        brief.videoId = videoId;
        brief.overview = QStringLiteral("Stored overview");
        brief.flashcards = std::move(cards);
        brief.providerUsed = QStringLiteral("test");
        ASSERT_TRUE(db->saveBrief(brief).ok());
        model->loadSavedBrief();
    }

    AppEvents events;
    // Declared before the indexer, which is constructed from it.
    SearchableIndex index{home.path() + QStringLiteral("/system-search-index.json")};
    SystemSearchIndexer searchIndexer{index};
    test::ExportFakes fakes;
    // Declared last and so destroyed first, while the events, the indexer and the fakes it uses
    // still exist.
    std::unique_ptr<MainWindowController> controller;
};

TEST_F(ExportMenuTest, TheEntriesFollowTheOpenVideoAndItsMaterial)
{
    const QString recordings = applicationSupportDirectory() + QStringLiteral("/recordings");
    QDir().mkpath(recordings);
    // The fake exporters apply the real rule for recordings, so the file has to lie in the
    // application's own folder to count as one.
    const QString recording = recordings + QStringLiteral("/Session 1.m4a");
    test::writeFile(recording, "media");

    struct State {
        bool enabled, transcript, chat, recordingFile;
        // Lets one EXPECT_EQ compare all four flags, so a step that changes the wrong entry fails
        // as well.
        bool operator==(const State &) const = default;
    };
    const auto state = [&] {
        return State{menu().isEnabled(), menu().canExportTranscript(), menu().canExportChat(), menu().showsRecordingFile()};
    };
    EXPECT_EQ(state(), (State{false, false, false, false})) << "nothing open";

    const QString id = open(QStringLiteral("lecture.mp4"));
    EXPECT_EQ(state(), (State{true, false, false, false})) << "a video without material";

    // From here material is added one kind at a time, and each step should turn on just its own
    // flag.
    addSegment(id, QStringLiteral("s1"), 0, QStringLiteral("Hello"));
    model->loadTranscript();
    EXPECT_EQ(state(), (State{true, true, false, false})) << "with a transcript";

    addBriefAndChat(id);
    model->loadChatMessages();
    EXPECT_EQ(state(), (State{true, true, true, false})) << "and a chat";

    // The transcript and chat belong to the lecture, so switching to the recording must turn both
    // flags off again.
    model->openLocalFile(QUrl::fromLocalFile(recording));
    EXPECT_EQ(state(), (State{true, false, false, true})) << "one of the application's recordings";

    menu().exportRecordingFile();
    EXPECT_EQ(fakes.exporters->copied, std::vector<QString>{recording});

    controller->closeVideoAction();
    EXPECT_EQ(state(), (State{false, false, false, false}));
    // The entries are called although the menu is disabled: the methods themselves must do nothing
    // without a video, not rely on the disabled state.
    menu().exportMarkdownNotes();
    menu().exportObsidianNote();
    menu().exportRecordingFile();
    EXPECT_TRUE(fakes.exporters->notesCalls.empty() && fakes.exporters->obsidianBriefs.empty());
    // The one copy is from the export made while the recording was open.
    EXPECT_EQ(fakes.exporters->copied.size(), 1u) << "no entry acts without an open video";
}

TEST_F(ExportMenuTest, SuggestedNamesUseTheShownTitleForTranscriptAndChatAndTheFullTitleForTexts)
{
    struct Case {
        const char *file;
        const char *transcript;
        const char *chat;
        const char *obsidian;
        const char *anki;
    };
    // The shown title drops one final ".mp4" in lower case: "a.mov.mp4" becomes "a.mov", while
    // "clip.Mp4" stays whole. The Obsidian and Anki names append to the full title instead, giving
    // "a.mov.mp4 - Anki.txt".
    const Case cases[] = {
        {"lecture.mp4", "lecture - Transcript", "lecture - Chat", "lecture.mp4 - Obsidian.md", "lecture.mp4 - Anki.txt"},
        {"clip.Mp4", "clip.Mp4 - Transcript", "clip.Mp4 - Chat", "clip.Mp4 - Obsidian.md", "clip.Mp4 - Anki.txt"},
        {"a.mov.mp4", "a.mov - Transcript", "a.mov - Chat", "a.mov.mp4 - Obsidian.md", "a.mov.mp4 - Anki.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // The fakes live through all cases, so without clearing, index 0 would still be the first
        // case's request.
        fakes.panelCalls.clear();
        fakes.textDialog->requests.clear();
        const QString id = open(QString::fromUtf8(c.file));
        // Built from the video's id to keep segment ids distinct across the cases in one database.
        addSegment(id, id + "-s", 0, QStringLiteral("Hello"));
        model->loadTranscript();
        addBriefAndChat(id);
        // The card is needed: without flashcards the Anki entry opens no dialog, and only one text
        // request would be recorded.
        storeBrief(id, {{QStringLiteral("Q?"), QStringLiteral("A.")}});
        model->loadChatMessages();

        menu().exportTranscript();
        menu().exportChat();
        menu().exportObsidianNote();
        menu().exportAnkiFlashcards();
        // No answer is set, so every dialog counts as cancelled; the suggested names are recorded
        // all the same. The size is asserted before the elements are read.
        ASSERT_EQ(fakes.panelCalls.size(), 2u);
        EXPECT_EQ(fakes.panelCalls[0].suggestedName, QString::fromUtf8(c.transcript));
        EXPECT_EQ(fakes.panelCalls[1].suggestedName, QString::fromUtf8(c.chat));
        ASSERT_EQ(fakes.textDialog->requests.size(), 2u);
        EXPECT_EQ(fakes.textDialog->requests[0].suggestedName, QString::fromUtf8(c.obsidian));
        EXPECT_EQ(fakes.textDialog->requests[1].suggestedName, QString::fromUtf8(c.anki));
    }
}

TEST_F(ExportMenuTest, EveryBriefEntryTakesTheShownBriefAndTheResearchNoteAnEmptyOneWithout)
{
    const QString id = open(QStringLiteral("talk.mp4"));

    // No brief at all: the research note gets the empty brief, the flashcards ask nothing.
    menu().exportObsidianNote();
    menu().exportAnkiFlashcards();
    ASSERT_EQ(fakes.exporters->obsidianBriefs.size(), 1u);
    // A reference into the fake's vector, valid only until the next research note is exported and
    // the vector grows; its last use is before that.
    const Brief &empty = fakes.exporters->obsidianBriefs[0];
    EXPECT_EQ(empty.id, QString());
    EXPECT_EQ(empty.videoId, id);
    EXPECT_EQ(empty.providerUsed, QStringLiteral("none"));
    EXPECT_TRUE(empty.overview.isEmpty() && empty.flashcards.empty() && !empty.draftNote);
    // The empty brief is stamped with the current time in seconds; 5 seconds are left for a slow
    // run.
    EXPECT_NEAR(double(empty.createdAt), double(QDateTime::currentSecsSinceEpoch()), 5);
    EXPECT_TRUE(fakes.exporters->ankiBriefs.empty());
    // The single request came from the research note.
    EXPECT_EQ(fakes.textDialog->requests.size(), 1u) << "no dialog for flashcards that do not exist";

    // A stored brief without cards: still no flashcards.
    storeBrief(id, {});
    menu().exportAnkiFlashcards();
    EXPECT_TRUE(fakes.exporters->ankiBriefs.empty());

    // A stored brief, none generated since the video opened: all three entries export it.
    storeBrief(id, {{QStringLiteral("What?"), QStringLiteral("That.")}});
    menu().exportMarkdownNotes();
    menu().exportObsidianNote();
    menu().exportAnkiFlashcards();
    ASSERT_EQ(fakes.exporters->notesCalls.size(), 1u);
    // Asserted because the next line reads through the optional.
    ASSERT_TRUE(fakes.exporters->notesCalls[0].brief);
    EXPECT_EQ(fakes.exporters->notesCalls[0].brief->overview, QStringLiteral("Stored overview"));
    // Index 0 is still the empty brief from the start of the test, so the stored one is at index
    // 1.
    ASSERT_EQ(fakes.exporters->obsidianBriefs.size(), 2u);
    EXPECT_EQ(fakes.exporters->obsidianBriefs[1].overview, QStringLiteral("Stored overview"));
    ASSERT_EQ(fakes.exporters->ankiBriefs.size(), 1u);
    EXPECT_EQ(fakes.exporters->ankiBriefs[0].flashcards.size(), 1u);
}

TEST_F(ExportMenuTest, TheNotesGoIntoThePlaylistOrUnsortedFolderAndTheWrittenFileIsShown)
{
    const QString id = open(QStringLiteral("first.mp4"));
    menu().exportMarkdownNotes();
    EXPECT_EQ(fakes.exporters->notesCalls.back().folder, QStringLiteral("/exports/Unsorted"));
    // `notesFile` is not set yet, so the exporter reports no file although it was called.
    EXPECT_TRUE(fakes.feedback->revealed.empty()) << "nothing written, nothing shown";

    Playlist playlist;
    playlist.id = QStringLiteral("p1");
    playlist.name = QStringLiteral("Physics 101");
    ASSERT_TRUE(db->savePlaylist(playlist).ok());
    ASSERT_TRUE(db->addVideoToPlaylist(playlist.id, id).ok());
    // The video joined the playlist after it was opened, so the model has to look its playlist up
    // again.
    model->loadPlaylistContext();
    ASSERT_TRUE(model->currentPlaylist());
    // The fake does not work out a path; it returns this one, and the same path must reach
    // revealFile().
    fakes.exporters->notesFile = QStringLiteral("/exports/Physics 101/first.md");
    menu().exportMarkdownNotes();
    EXPECT_EQ(fakes.exporters->notesCalls.back().folder, QStringLiteral("/exports/Physics 101"));
    EXPECT_EQ(fakes.feedback->revealed, std::vector<QString>{QStringLiteral("/exports/Physics 101/first.md")});
    EXPECT_TRUE(fakes.feedback->alerts.empty());
}

TEST_F(ExportMenuTest, TranscriptAndChatOfferTheirFormatsAndAlertOnAFailedWrite)
{
    const QString id = open(QStringLiteral("lecture.mp4"));
    addSegment(id, QStringLiteral("s1"), 0, QStringLiteral("Hello"));
    model->loadTranscript();
    addBriefAndChat(id);
    model->loadChatMessages();

    // Cancel writes nothing.
    menu().exportTranscript();
    // `panelAnswer` is still empty here, which is the cancelled dialog.
    ASSERT_EQ(fakes.panelCalls.size(), 1u);
    // Copied, because the exports in the loop below add to the vector and could move its elements.
    const test::PanelCall transcript = fakes.panelCalls[0];
    EXPECT_EQ(transcript.title, QStringLiteral("Export Transcript"));
    EXPECT_EQ(transcript.labels, (std::vector<QString>{QStringLiteral("Plain Text (.txt)"),
                                                       QStringLiteral("Word Document (.docx)"),
                                                       QStringLiteral("PDF (.pdf)"), QStringLiteral("Subtitles (.srt)")}));
    // Asserted first because the option may be empty, as it is for the chat, and is called next.
    ASSERT_TRUE(transcript.timestampOption);
    const std::vector<bool> takesTimestamps{transcript.timestampOption(0), transcript.timestampOption(1),
                                            transcript.timestampOption(2), transcript.timestampOption(3)};
    // The positions follow the labels above, so index 3 is the subtitles format.
    EXPECT_EQ(takesTimestamps, (std::vector<bool>{true, true, true, false})) << "all but subtitles";
    EXPECT_TRUE(fakes.exporters->writes.empty());

    // A written file is shown; a failed one is an alert with the error's words.
    struct Case {
        const char *name;
        bool chat;
        bool fail;
    };
    for (const Case &c : {Case{"transcript written", false, false}, Case{"transcript failed", false, true},
                          Case{"chat written", true, false}, Case{"chat failed", true, true}}) {
        SCOPED_TRACE(c.name);
        // Alerts and revealed files are cleared so that each case sees only its own; the writes
        // keep growing, which is why the checks below take the last one.
        fakes.feedback->alerts.clear();
        fakes.feedback->revealed.clear();
        fakes.exporters->failWrites = c.fail;
        // The same answer serves all four cases. The fake only records the format index, so the
        // check shows that the menu hands the choice on unchanged.
        fakes.panelAnswer = ExportSavePanel::Choice{QStringLiteral("/out/file"), 3, false};
        c.chat ? menu().exportChat() : menu().exportTranscript();
        // The shown title, without ".mp4", goes to both writers, and a failed write is recorded as
        // well.
        EXPECT_EQ(fakes.exporters->writes.back().title, QStringLiteral("lecture"));
        EXPECT_EQ(fakes.exporters->writes.back().choice.formatIndex, 3);
        if (c.fail) {
            ASSERT_EQ(fakes.feedback->alerts.size(), 1u);
            // Only the reason is looked for, so the text around it can change without breaking the
            // test.
            EXPECT_TRUE(fakes.feedback->alerts[0].text.contains(QStringLiteral("No space left on device")));
            EXPECT_TRUE(fakes.feedback->revealed.empty());
        } else {
            EXPECT_TRUE(fakes.feedback->alerts.empty());
            EXPECT_EQ(fakes.feedback->revealed, std::vector<QString>{QStringLiteral("/out/file")});
        }
    }
    // The chat cases run last in the loop, so the final panel call is a chat export.
    const test::PanelCall chat = fakes.panelCalls.back();
    EXPECT_EQ(chat.title, QStringLiteral("Export Chat"));
    EXPECT_EQ(chat.labels, (std::vector<QString>{QStringLiteral("Markdown (.md)"), QStringLiteral("Plain Text (.txt)"),
                                                 QStringLiteral("Word Document (.docx)")}));
    EXPECT_FALSE(chat.timestampOption) << "the chat dialog has no timestamps checkbox";
}

TEST(TranscriptTimestampOption, EveryFormatButSubtitlesTakesTimestamps)
{
    const auto &formats = VideoExports::transcriptFormats();
    for (int index = 0; index < int(formats.size()); ++index) {
        SCOPED_TRACE(formats[index].label.toStdString());
        // Walks the real format list, so a format added later is covered too and is expected to
        // take timestamps unless it has the subtitles label.
        EXPECT_EQ(VideoExports::transcriptTimestampOption(index), formats[index].label != "Subtitles (.srt)");
    }
}

} // namespace
} // namespace quillora
