/*
 * Drives the brief tab's presenter over a real store and an extraction pipeline with fake
 * providers, first without a view and then through a QQuickView. The fixture joins model, pipeline
 * and presenter by signals: a change of video, saved brief or pipeline brief makes
 * showDisplayedBrief() choose again and pass the result to the presenter. Tests put segments,
 * notes and briefs in the store before openVideo(), and point synthesizer at the provider they
 * want before starting a run. A run goes on in the event loop, so its outcome is checked after
 * waitForRunEnd().
 */
#include "ai/brief/extractionpipeline.h"
#include "player/brief/brieftabpresenter.h"
#include "settings/systemsearchindexer.h"
#include "ui/recordvariant.h"

#include "ai/brief/fakebriefprovider.h"
#include "player/playerfixture.h"
#include "support/eventually.h"
#include "support/waitceiling.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <gtest/gtest.h>

namespace quillora {
namespace {

using namespace std::chrono_literals;
using test::FakeBriefProvider;
using Content = BriefTabPresenter::Content;
using EmptyAction = BriefTabPresenter::EmptyAction;
using RowControl = BriefTabPresenter::RowControl;

// The first stage's reply: one claim and three empty lists, enough for the run to go on to
// synthesis.
const QString extractionReply = QStringLiteral(
    R"({"claims": [{"text": "A claim", "type": "factual", "timestampSeconds": 12}], "quotes": [], "entities": [],
        "openQuestions": []})");
// This overview differs from the "Earlier overview." of storeBrief(), which lets a test tell a
// generated brief from a stored one.
const QString synthesisReply = QStringLiteral(R"({"overview": "Fresh overview.", "topicMap": ["Topic"]})");

// Both arguments are ignored, so each request gets the same reply. It is captured by value because
// the answer is called long after this function returns.
FakeBriefProvider::Answer answering(QString reply)
{
    return [reply](const QString &, const QString &) -> Result<QString, AIProviderError> { return reply; };
}

// The status and the word "down" reappear in the message the tab shows, "HTTP 500: down", after
// the fake provider's name.
FakeBriefProvider::Answer failingWith(qint64 status)
{
    return [status](const QString &, const QString &) -> Result<QString, AIProviderError> {
        return Failure{AIProviderError::httpError(status, QStringLiteral("down"))};
    };
}

// The player model over a real store, the window's pipeline over fake providers,
// and a stand-in for the window that shows the pipeline's brief when it is the
// open video's, else the video's stored brief, and resets the pipeline's brief
// when another video opens.
class BriefTabTest : public test::PlayerTest {
protected:
    void SetUp() override
    {
        // The base comes first: addVideo() needs its store, and the pipeline and connections need
        // the store and the model.
        PlayerTest::SetUp();
        talk = addVideo("talk.mp4");
        other = addVideo("other.mp4");
        pipeline = std::make_unique<ExtractionPipeline>(
            [this](ExtractionPipeline::Request request) {
                // The synthesizer pointer is read when the pipeline asks for providers, so a test
                // can switch to the failing one and back between runs without building a new
                // pipeline.
                return request == ExtractionPipeline::Request::Extraction ? QList<AIProvider *>{&extractor}
                                                                          : QList<AIProvider *>{synthesizer};
            },
            *db, searchIndexer, [] {});
        // Connected before the showDisplayedBrief() slot on the same signal. Qt calls slots in the
        // order they were connected, so the pipeline's brief is already cleared when the brief for
        // the newly opened video is chosen.
        QObject::connect(model.get(), &PlayerViewModel::currentVideoChanged, pipeline.get(),
                         [this] { pipeline->clearCurrentBrief(); });
        QObject::connect(pipeline.get(), &ExtractionPipeline::currentBriefChanged, [this] { showDisplayedBrief(); });
        QObject::connect(model.get(), &PlayerViewModel::savedBriefChanged, [this] { showDisplayedBrief(); });
        QObject::connect(model.get(), &PlayerViewModel::currentVideoChanged, [this] { showDisplayedBrief(); });
        presenter.setViewModel(model.get());
        presenter.setPipeline(pipeline.get());
        presenter.setHasAnyProvider(true);
    }

    void TearDown() override
    {
        // Lets a run still in flight finish before the pipeline goes. The pipeline was built over
        // the base's store, so it is dropped before the base tears down.
        QTest::qWaitFor([this] { return !pipeline->isProcessing(); }, test::waitCeiling());
        pipeline.reset();
        PlayerTest::TearDown();
    }

    Video addVideo(const QString &name)
    {
        const QString path = makeFile(name);
        Video video{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded), path, name, 600, 0, 1, 1,
                    QFile::encodeName(path)};
        // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a failed insert the video is returned all the same.
        EXPECT_TRUE(db->insertVideo(video).ok());
        return video;
    }

    // The pipeline's brief counts only for the video it was made for. If a run for the talk ends
    // while the other video is open, the ids differ and the other video's saved brief, or none, is
    // returned.
    std::optional<Brief> displayedBrief() const
    {
        const std::optional<Brief> &current = pipeline->currentBrief();
        if (current && model->currentVideo() && current->videoId == model->currentVideo()->id)
            return current;
        return model->savedBrief();
    }

    // Passes the brief in its QML form, the same form the view test gives to the root item.
    void showDisplayedBrief() { presenter.setDisplayedBrief(toVariant(displayedBrief())); }

    void storeBrief(const Video &video, const QString &id)
    {
        Brief brief;
        brief.id = id;
        brief.videoId = video.id;
        brief.overview = QStringLiteral("Earlier overview.");
        brief.providerUsed = QStringLiteral("Gemini");
        // A failed ASSERT leaves this helper only, and the calling test carries on.
        ASSERT_TRUE(db->saveBrief(brief).ok());
    }

    // Reads the store itself, so it tells what was saved whatever the model or presenter currently
    // shows. A failed fetch is recorded and then reads as no brief.
    std::optional<Brief> storedBrief(const Video &video)
    {
        auto found = db->fetchBrief(video.id);
        EXPECT_TRUE(found.ok());
        return found.ok() ? *found : std::nullopt;
    }

    // Runs the event loop while waiting, which the run needs to make progress. It returns false if
    // the run outlasts the ceiling, so callers assert on it.
    bool waitForRunEnd() { return QTest::qWaitFor([this] { return !pipeline->isProcessing(); }, test::waitCeiling()); }

    Video talk;
    Video other;
    // Declared before searchIndexer, which takes it in its initialiser; members are built in the
    // order they are declared.
    SearchableIndex index{home.path() + QStringLiteral("/system-search-index.json")};
    SystemSearchIndexer searchIndexer{index};
    // Slow enough that a test can look at the run while it goes.
    std::chrono::milliseconds extractionDelay = 150ms;
    // The delay is looked up through the member when the fake asks for it, so a test can lengthen
    // extractionDelay before it starts a run.
    FakeBriefProvider extractor{QStringLiteral("Gemini"), answering(extractionReply),
                                [this](const QString &) { return extractionDelay; }};
    FakeBriefProvider synthesizing{QStringLiteral("Anthropic"), answering(synthesisReply)};
    // Has the same name as the working synthesizer, so switching between them changes the outcome
    // but not the provider's name.
    FakeBriefProvider failing{QStringLiteral("Anthropic"), failingWith(500)};
    FakeBriefProvider *synthesizer = &synthesizing;
    // Held by pointer so that SetUp() can build it once the store exists and TearDown() can drop
    // it before the store's fixture ends.
    std::unique_ptr<ExtractionPipeline> pipeline;
    BriefTabPresenter presenter;
};

TEST_F(BriefTabTest, TheEmptyStateSaysWhatIsMissingAndOffersTheNextStep)
{
    struct Case {
        const char *name;
        bool provider;
        bool transcript;
        bool notes;
        const char *message;
        bool tip;
        EmptyAction action;
        const char *button;
        bool enabled;
    };
    // A missing provider outranks the material: without one the message asks for an API key
    // whether or not there are notes. The last column is about the row's Generate button. The
    // empty state's own action can still lead somewhere when that is false, to the transcript or
    // to Settings.
    const Case cases[] = {
        {"transcript and notes", true, true, true, "Ready to generate brief", false, EmptyAction::GenerateBrief,
         "Generate Brief", true},
        {"transcript only", true, true, false, "Ready to generate brief", false, EmptyAction::GenerateBrief,
         "Generate Brief", true},
        {"notes only", true, false, true, "Ready to generate brief from your notes", true, EmptyAction::GenerateBrief,
         "Generate Brief", true},
        {"nothing yet", true, false, false, "Add a transcript or some notes first, then generate a brief", false,
         EmptyAction::SwitchToTranscript, "Switch to Transcript", false},
        {"no provider, with material", false, true, true, "Add an API key in Settings to generate briefs", false,
         EmptyAction::OpenSettings, "Open Settings", false},
        {"no provider, nothing", false, false, false, "Add an API key in Settings to generate briefs", false,
         EmptyAction::OpenSettings, "Open Settings", false},
    };
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new video for each case, case0.mp4 to case5.mp4, so that segments and notes of earlier
        // cases do not count towards later ones.
        const Video video = addVideo(QStringLiteral("case%1.mp4").arg(index++));
        if (c.transcript)
            addSegment(video.id, video.id + "-s", 0, "Words");
        if (c.notes)
            addNote(video.id, video.id + "-n", 5, "A note");
        presenter.setHasAnyProvider(c.provider);
        model->openVideo(video);

        EXPECT_EQ(presenter.content(), Content::Empty);
        EXPECT_EQ(presenter.emptyMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(presenter.emptyTip().isEmpty(), !c.tip);
        EXPECT_EQ(presenter.emptyAction(), c.action);
        EXPECT_EQ(presenter.emptyButtonTitle(), QString::fromUtf8(c.button));
        EXPECT_TRUE(presenter.rowShown());
        EXPECT_EQ(presenter.rowControl(), RowControl::GenerateButton);
        EXPECT_EQ(presenter.generateEnabled(), c.enabled);
    }
    EXPECT_EQ(presenter.emptyTip(), QString());

    // Invoked anyway with nothing to brief from, generation does nothing.
    presenter.startBriefGeneration();
    presenter.regenerateBrief();
    EXPECT_FALSE(pipeline->isProcessing());
    // The extractor saw no request, so generation stopped before it reached a provider.
    EXPECT_TRUE(extractor.requests.empty());

    model->closeVideo();
    EXPECT_FALSE(presenter.rowShown());
    EXPECT_EQ(presenter.rowControl(), RowControl::Nothing);
}

TEST_F(BriefTabTest, ARunShowsItsProgressOnlyOnTheVideoItIsFor)
{
    addSegment(talk.id, "t1", 0, "Talk words");
    addNote(other.id, "o1", 5, "Other note");
    model->openVideo(talk);

    presenter.startBriefGeneration();
    // Processing is set by the time the call returns, and the extractor's delay keeps the run
    // going through the checks that follow.
    ASSERT_TRUE(pipeline->isProcessing());
    EXPECT_EQ(presenter.content(), Content::Progress);
    EXPECT_EQ(presenter.rowControl(), RowControl::RunProgress);
    // The count is the one transcript segment added above.
    EXPECT_EQ(presenter.runStatus(), QStringLiteral("Extracting claims, entities, quotes (1 segment)…"));

    model->openVideo(other);
    EXPECT_EQ(presenter.content(), Content::Empty);
    EXPECT_EQ(presenter.runStatus(), QString());
    EXPECT_EQ(presenter.rowControl(), RowControl::GenerateButton);
    // One run at a time: the other video waits for this one.
    EXPECT_FALSE(presenter.generateEnabled());
    // The note would be enough to start a run for this video, but the call is ignored while the
    // talk's run goes on. The run keeps the talk's id, and the single extractor request counted at
    // the end confirms it.
    presenter.startBriefGeneration();
    EXPECT_EQ(pipeline->runVideoId(), talk.id);

    ASSERT_TRUE(waitForRunEnd());
    // The talk's brief landed on the talk, not on the video now open.
    EXPECT_EQ(presenter.content(), Content::Empty);
    // The note makes the other video ready again as soon as the run is over.
    EXPECT_TRUE(presenter.generateEnabled());
    ASSERT_TRUE(storedBrief(talk).has_value());
    EXPECT_FALSE(storedBrief(other).has_value());
    EXPECT_EQ(extractor.requests.size(), 1u);

    // Opening a video clears the pipeline's brief, so what shows now was read from the store.
    model->openVideo(talk);
    EXPECT_EQ(presenter.content(), Content::Brief);
    EXPECT_EQ(presenter.rowControl(), RowControl::RegenerateButton);
}

TEST_F(BriefTabTest, RegenerateWhoseSynthesisFailsKeepsTheOldBriefStoredAndShown)
{
    addSegment(talk.id, "t1", 0, "Talk words");
    storeBrief(talk, QStringLiteral("B-old"));
    model->openVideo(talk);
    ASSERT_EQ(presenter.content(), Content::Brief);
    // Extraction still answers, so the run gets through its first stage and fails in the second.
    synthesizer = &failing;

    presenter.regenerateBrief();
    ASSERT_TRUE(pipeline->isProcessing());
    // With a brief to keep, the content stays on it during the run and only the row shows
    // progress. A first run, with nothing to show, switches the content to progress too.
    EXPECT_EQ(presenter.content(), Content::Brief);
    EXPECT_EQ(presenter.rowControl(), RowControl::RunProgress);
    EXPECT_EQ(displayedBrief()->id, QStringLiteral("B-old"));

    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(pipeline->status(), QStringLiteral("Brief generation failed"));
    EXPECT_EQ(presenter.content(), Content::Brief);
    EXPECT_EQ(presenter.rowControl(), RowControl::RegenerateButton);
    EXPECT_EQ(displayedBrief()->id, QStringLiteral("B-old"));
    ASSERT_TRUE(storedBrief(talk).has_value());
    // The store is checked apart from the display, because a run that deleted the old brief at its
    // start could still leave it on screen.
    EXPECT_EQ(storedBrief(talk)->id, QStringLiteral("B-old"));
    // The kept brief is not taken for a new one: the failure shows above it.
    EXPECT_EQ(presenter.keptBriefFailure(), QStringLiteral("Brief generation failed — Anthropic: HTTP 500: down"));

    // The failure belongs to the talk: it is hidden while another video is open and returns with
    // the talk.
    model->openVideo(other);
    EXPECT_EQ(presenter.keptBriefFailure(), QString());
    model->openVideo(talk);
    EXPECT_EQ(presenter.keptBriefFailure(), QStringLiteral("Brief generation failed — Anthropic: HTTP 500: down"));

    synthesizer = &synthesizing;
    presenter.regenerateBrief();
    // Cleared when the run starts, before it is known whether this one succeeds.
    EXPECT_EQ(presenter.keptBriefFailure(), QString()) << "until the next run";
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(presenter.keptBriefFailure(), QString());
}

TEST_F(BriefTabTest, AFailedRunSaysWhyWithTheProvidersNameUntilTheNextRun)
{
    addSegment(talk.id, "t1", 0, "Talk words");
    presenter.setHasAnyProvider(true);
    model->openVideo(talk);
    synthesizer = &failing;

    presenter.startBriefGeneration();
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(presenter.content(), Content::Empty);
    const QString failure = QStringLiteral("Brief generation failed — Anthropic: HTTP 500: down");
    // With no earlier brief to keep, the failure replaces the empty state's message instead of
    // standing above a brief.
    EXPECT_EQ(presenter.emptyMessage(), failure);
    EXPECT_EQ(presenter.emptyAction(), EmptyAction::GenerateBrief) << "its button tries again";
    EXPECT_TRUE(presenter.generateEnabled());

    // Another video has its own state; back on the talk the failure still shows.
    model->openVideo(other);
    // The other video has neither transcript nor notes, so its message asks for material.
    EXPECT_NE(presenter.emptyMessage(), failure);
    model->openVideo(talk);
    EXPECT_EQ(presenter.emptyMessage(), failure);

    synthesizer = &synthesizing;
    presenter.startBriefGeneration();
    EXPECT_NE(presenter.emptyMessage(), failure) << "a new run clears it";
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EQ(presenter.content(), Content::Brief);
}

TEST_F(BriefTabTest, RegenerateThatSucceedsReplacesTheBriefWithANewOne)
{
    // A note without a transcript is enough for a run.
    addNote(talk.id, "n1", 5, "A note");
    storeBrief(talk, QStringLiteral("B-old"));
    model->openVideo(talk);

    presenter.regenerateBrief();
    ASSERT_TRUE(waitForRunEnd());

    ASSERT_TRUE(displayedBrief().has_value());
    EXPECT_NE(displayedBrief()->id, QStringLiteral("B-old"));
    EXPECT_EQ(displayedBrief()->overview, QStringLiteral("Fresh overview."));
    // One row in the table means the new brief took the old one's place and was not added beside
    // it. The next check ties the stored brief to the one on display.
    EXPECT_EQ(count("SELECT COUNT(*) FROM briefs"), 1);
    EXPECT_EQ(storedBrief(talk)->id, displayedBrief()->id);
    EXPECT_EQ(presenter.content(), Content::Brief);
}

// ---- the tab on screen ----

Brief screenshotBrief(const QString &videoId)
{
    Brief b;
    b.id = QStringLiteral("B-shot");
    b.videoId = videoId;
    b.overview = QStringLiteral("A lecture on how heat moves through matter, from everyday kitchens to the cores of "
                                "stars, and what each scale teaches about the others.");
    // Eight topics, too wide together for one row of a 360-wide panel; the full-brief test relies
    // on them wrapping.
    b.topicMap = {"Conduction", "Convection", "Radiation", "Phase changes", "Thermodynamics", "Stellar cores",
                  "Kitchen physics", "Measurement"};
    // The first four claims use the types that have a colour of their own, and "Historical" takes
    // the gray fallback. The first time, 65.9, is the one the test clicks and expects to seek to.
    b.keyClaims = {{"Metals conduct heat because free electrons carry energy.", "factual", 65.9},
                   {"Convection ovens are overrated.", "opinion", 754.0},
                   {"Dark matter may carry heat between galaxies.", "speculative", std::nullopt},
                   {"Fusion power will be commercial within 30 years.", "prediction", 3725.0},
                   {"Heat is a fluid called caloric.", "Historical", 42.0}};
    b.notableQuotes = {{"Heat is energy in transit.", QStringLiteral("Prof. Ada Byron"), 125.0},
                       {"Nothing is ever truly cold.", std::nullopt, std::nullopt}};
    b.entities = {{"Joseph Fourier", "person", QStringLiteral("wrote the heat equation"), 300.0},
                  {"Thermal camera", "tool", std::nullopt, std::nullopt}};
    b.readingList = {"Fourier, The Analytical Theory of Heat"};
    b.openQuestions = {"How fast does heat cross a vacuum gap?"};
    b.flashcards = {{"What carries heat in metals?", "Free electrons."}};
    b.followUpQuestions = {"Compare conduction in graphene."};
    b.draftNote = QStringLiteral("# Heat transfer\n- conduction: **free electrons**\n- convection");
    b.createdAt = 1700000000;
    b.providerUsed = QStringLiteral("Anthropic");
    return b;
}

class BriefTabViewTest : public BriefTabTest {
protected:
    // Loads the host QML in a window and keeps its displayedBrief in step with the fixture's
    // presenter. That connection is bound to the root item and ends with it, so a test can close
    // one view and show another. If loading fails the view is returned without a root, so callers
    // assert on rootObject() first.
    std::unique_ptr<QQuickView> show(bool hasAnyProvider)
    {
        auto view = std::make_unique<QQuickView>();
        view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // Set before setSource(), because initial properties are applied while the root item is
        // being created.
        view->setInitialProperties({{"viewModel", QVariant::fromValue(static_cast<QObject *>(model.get()))},
                                    {"pipeline", QVariant::fromValue(static_cast<QObject *>(pipeline.get()))},
                                    {"displayedBrief", toVariant(displayedBrief())},
                                    {"hasAnyProvider", hasAnyProvider}});
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(360, 820);
        view->setSource(QUrl::fromLocalFile(QStringLiteral(QUILLORA_PLAYER_TEST_QML_DIR "/brief/BriefPanelHost.qml")));
        for (const QQmlError &error : view->errors())
            ADD_FAILURE() << error.toString().toStdString();
        if (!view->rootObject())
            return view;
        // The window's brief follows the pipeline and the model, as the host's would.
        QObject::connect(&presenter, &BriefTabPresenter::displayedBriefChanged, view->rootObject(),
                         [this, root = view->rootObject()] { root->setProperty("displayedBrief", presenter.displayedBrief()); });
        view->show();
        // Clicks and grabbed images need a window that is on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get(), test::waitCeiling()));
        return view;
    }

    // Searches the item tree: the items a Repeater makes are not QObject children.
    static QQuickItem *findItem(QQuickItem *item, const QString &name)
    {
        if (item->objectName() == name)
            return item;
        // Goes depth first in child order and stops at the first match. Where rows share a name,
        // as the claim links do, that is the first row's item.
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findItem(child, name))
                return found;
        return nullptr;
    }

    // A miss is recorded as a failure and returns null. click() and text() cope with that; code
    // that uses the pointer directly must check it.
    QQuickItem *named(QQuickView &view, const QString &name)
    {
        QQuickItem *found = findItem(view.rootObject(), name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    void click(QQuickView &view, QQuickItem *item)
    {
        ASSERT_NE(item, nullptr);
        // The mouse event takes window coordinates, so the item's centre is mapped to the scene.
        // The item has to lie inside the window for the click to reach it.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre.toPoint());
        // Gives the view time to react and lay out again. Opening or closing a section moves the
        // headers below it, and the next click works out its position afresh.
        QTest::qWait(30);
    }

    // Saves a picture for people to look at and compares it with nothing; the only check is that
    // it could be written.
    QString screenshot(QQuickView &view, const QString &name)
    {
        QDir().mkpath(QStringLiteral(QUILLORA_SCREENSHOT_DIR));
        const QString path = QStringLiteral(QUILLORA_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
        EXPECT_TRUE(view.grabWindow().save(path)) << path.toStdString();
        return path;
    }

    QString text(QQuickView &view, const char *name)
    {
        QQuickItem *item = named(view, QString::fromUtf8(name));
        return item ? item->property("text").toString() : QString();
    }
};

TEST_F(BriefTabViewTest, AFullBriefShowsItsSectionsAndSeeksFromItsLinks)
{
    addSegment(talk.id, "t1", 0, "Talk words");
    ASSERT_TRUE(db->saveBrief(screenshotBrief(talk.id)).ok());
    model->openVideo(talk);
    auto view = show(true);
    ASSERT_TRUE(view->rootObject());

    // Collapse Entities, open Quotes, Flashcards and the draft; Reading List and the
    // questions stay closed.
    for (const char *header : {"header-entities", "header-quotes", "header-flashcards", "header-draft"})
        click(*view, named(*view, QString::fromUtf8(header)));
    // Entities starts expanded, so its click closed it, while the click on Quotes opened it.
    EXPECT_FALSE(named(*view, "body-entities")->isVisible());
    EXPECT_TRUE(named(*view, "body-quotes")->isVisible());
    EXPECT_FALSE(named(*view, "body-reading")->isVisible());

    QQuickItem *draft = named(*view, "draftNote");
    ASSERT_NE(draft, nullptr);
    // The field holds the Markdown source, with its signs, and not a rendered form.
    EXPECT_EQ(draft->property("text").toString(), screenshotBrief(talk.id).draftNote);
    EXPECT_TRUE(draft->property("readOnly").toBool());
    EXPECT_EQ(text(*view, "footerProvider"), QStringLiteral("Generated by Anthropic"));
    EXPECT_FALSE(text(*view, "footerTime").isEmpty());
    // Eight chips in a 360-wide panel wrap onto more than one row.
    QQuickItem *topics = named(*view, "topics");
    ASSERT_NE(topics, nullptr);
    EXPECT_GT(topics->height(), 40);
    EXPECT_GT(topics->implicitWidth(), topics->width());
    EXPECT_TRUE(named(*view, "regenerateBriefButton")->isVisible());
    screenshot(*view, QStringLiteral("brief-tab-full"));

    // Clicking the first claim's [1:05] seeks to the time as stored.
    QQuickItem *link = named(*view, "claimLink");
    click(*view, link);
    // Stops here if the click did not seek, since back() on an empty list is undefined.
    ASSERT_FALSE(player->seeks.empty());
    EXPECT_DOUBLE_EQ(player->seeks.back(), 65.9);
}

TEST_F(BriefTabViewTest, EmptyStatesAndARunInProgressOnScreen)
{
    addNote(talk.id, "n1", 5, "Only a note");
    model->openVideo(talk);
    // Long enough to outlast the first frames of the window.
    extractionDelay = 1500ms;

    {
        // The inner block closes this window before the next one is made for the other video.
        auto view = show(true);
        ASSERT_TRUE(view->rootObject());
        EXPECT_EQ(text(*view, "briefEmptyMessage"), QStringLiteral("Ready to generate brief from your notes"));
        EXPECT_TRUE(named(*view, "briefEmptyTip")->isVisible());
        screenshot(*view, QStringLiteral("brief-tab-notes-only"));

        click(*view, named(*view, "briefEmptyButton"));
        ASSERT_TRUE(pipeline->isProcessing());
        // Polled, because the view may need a few turns of the event loop to follow the run.
        EXPECT_EVENTUALLY_TRUE(named(*view, "briefProgress")->isVisible());
        EXPECT_TRUE(named(*view, "briefRunIndicator")->isVisible());
        EXPECT_EQ(text(*view, "briefRunStatus"), pipeline->status());
        screenshot(*view, QStringLiteral("brief-tab-running"));
        ASSERT_TRUE(waitForRunEnd());
        EXPECT_EVENTUALLY_TRUE(named(*view, "briefView")->isVisible());
    }

    model->openVideo(other);
    // The flag goes to the view's own property; the fixture's presenter keeps the provider it was
    // given in SetUp().
    auto view = show(false);
    ASSERT_TRUE(view->rootObject());
    EXPECT_EQ(text(*view, "briefEmptyMessage"), QStringLiteral("Add an API key in Settings to generate briefs"));
    // The row's Generate button is disabled without a provider, but the empty state's button still
    // works: the click below raises the host's count of settings requests to one.
    EXPECT_FALSE(named(*view, "generateBriefButton")->isEnabled());
    screenshot(*view, QStringLiteral("brief-tab-no-provider"));
    click(*view, named(*view, "briefEmptyButton"));
    EXPECT_EQ(view->rootObject()->property("settingsRequests").toInt(), 1);
}

TEST_F(BriefTabViewTest, AFailedRunShowsItsErrorInTheTab)
{
    addSegment(other.id, "o1", 0, "Other words");
    model->openVideo(other);
    synthesizer = &failing;
    auto view = show(true);
    ASSERT_TRUE(view->rootObject());
    click(*view, named(*view, "briefEmptyButton"));
    ASSERT_TRUE(waitForRunEnd());
    EXPECT_EVENTUALLY_EQ(text(*view, "briefEmptyMessage"), QStringLiteral("Brief generation failed — Anthropic: HTTP 500: down"));
    // The button stays enabled after a failure so that the user can try again.
    EXPECT_TRUE(named(*view, "briefEmptyButton")->isEnabled());
    screenshot(*view, QStringLiteral("brief-tab-failed-run"));
}

} // namespace
} // namespace quillora
