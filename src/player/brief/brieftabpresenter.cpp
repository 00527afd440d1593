/*
 * Turns four inputs (the player model, the pipeline, the displayed brief and the provider flag)
 * into what the tab and its row show. No derived value is stored: getters compute from the inputs
 * when read, and stateChanged tells bindings to read them again. The setters raise their own
 * signals, which the constructor forwards to stateChanged, while the signals of the model and
 * pipeline are connected to it directly. Starting and regenerating go on to free functions that
 * take the model and the pipeline.
 */
#include "player/brief/brieftabpresenter.h"

#include "ai/brief/extractionpipeline.h"
#include "player/brief/briefgeneration.h"
#include "player/playerviewmodel.h"

namespace quillora {

BriefTabPresenter::BriefTabPresenter(QObject *parent) : QObject(parent)
{
    // The four signals have the same member function type, so one list can hold them. A setter
    // then emits only its own signal and the derived properties still refresh.
    for (auto changed : {&BriefTabPresenter::viewModelChanged, &BriefTabPresenter::pipelineChanged,
                         &BriefTabPresenter::displayedBriefChanged, &BriefTabPresenter::hasAnyProviderChanged})
        connect(this, changed, this, &BriefTabPresenter::stateChanged);
}

void BriefTabPresenter::setViewModel(PlayerViewModel *model)
{
    if (m_viewModel == model)
        return;
    // The old model may live on, and its changes would keep raising stateChanged here if it stayed
    // connected. A model that was destroyed already reads as null through the QPointer, so there
    // is nothing to disconnect.
    if (m_viewModel)
        disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = model;
    if (model) {
        connect(model, &PlayerViewModel::currentVideoChanged, this, &BriefTabPresenter::stateChanged);
        connect(model, &PlayerViewModel::transcriptChanged, this, &BriefTabPresenter::stateChanged);
        connect(model, &PlayerViewModel::notesChanged, this, &BriefTabPresenter::stateChanged);
    }
    // Comes last because bindings may read the getters during the emit and must find the new model
    // in place.
    emit viewModelChanged();
}

void BriefTabPresenter::setPipeline(ExtractionPipeline *pipeline)
{
    if (m_pipeline == pipeline)
        return;
    if (m_pipeline)
        disconnect(m_pipeline, nullptr, this, nullptr);
    m_pipeline = pipeline;
    if (pipeline) {
        connect(pipeline, &ExtractionPipeline::isProcessingChanged, this, &BriefTabPresenter::stateChanged);
        connect(pipeline, &ExtractionPipeline::statusChanged, this, &BriefTabPresenter::stateChanged);
        connect(pipeline, &ExtractionPipeline::runVideoIdChanged, this, &BriefTabPresenter::stateChanged);
    }
    emit pipelineChanged();
}

void BriefTabPresenter::setDisplayedBrief(const QVariant &brief)
{
    // Unlike the other setters this one does not compare first, so assigning an equal brief still
    // notifies.
    m_displayedBrief = brief;
    emit displayedBriefChanged();
}

void BriefTabPresenter::setHasAnyProvider(bool has)
{
    if (m_hasAnyProvider == has)
        return;
    m_hasAnyProvider = has;
    emit hasAnyProviderChanged();
}

// A QVariant holding nullptr is valid yet null, so validity alone would count it as a brief.
bool BriefTabPresenter::hasBrief() const { return m_displayedBrief.isValid() && !m_displayedBrief.isNull(); }
bool BriefTabPresenter::hasVideo() const { return m_viewModel && m_viewModel->currentVideo(); }
bool BriefTabPresenter::canGenerate() const { return m_viewModel && canGenerateBrief(*m_viewModel); }
bool BriefTabPresenter::hasTranscript() const { return m_viewModel && !m_viewModel->transcript().empty(); }
bool BriefTabPresenter::showsRun() const
{
    return m_viewModel && m_pipeline && isRunForOpenVideo(*m_viewModel, *m_pipeline);
}

std::optional<QString> BriefTabPresenter::failureForOpenVideo() const
{
    // hasVideo() is false without a model too, so this one test covers both dereferences below.
    if (!m_pipeline || !hasVideo())
        return std::nullopt;
    return m_pipeline->failureFor(m_viewModel->currentVideo()->id);
}

BriefTabPresenter::Content BriefTabPresenter::content() const
{
    // A brief wins over a run: while a brief is being regenerated the tab keeps showing the old
    // one, and only the row, which tests in the opposite order, shows the progress.
    if (hasBrief())
        return Content::Brief;
    return showsRun() ? Content::Progress : Content::Empty;
}

QString BriefTabPresenter::runStatus() const { return showsRun() ? m_pipeline->status() : QString(); }

QString BriefTabPresenter::emptyMessage() const
{
    // The tests run in the same order as in emptyAction(), so the message and the button agree.
    // With neither a provider nor a transcript, both point to Settings.
    if (!m_hasAnyProvider)
        return QStringLiteral("Add an API key in Settings to generate briefs");
    if (!canGenerate())
        return QStringLiteral("Add a transcript or some notes first, then generate a brief");
    // A failed run says why until the next run; its button tries again.
    if (std::optional<QString> failure = failureForOpenVideo())
        return *failure;
    return hasTranscript() ? QStringLiteral("Ready to generate brief")
                           : QStringLiteral("Ready to generate brief from your notes");
}

QString BriefTabPresenter::emptyTip() const
{
    // Left is the case of a usable provider and enough to generate from, but no transcript. A past
    // failure is not looked at, so the tip can stand below a failure message.
    if (!m_hasAnyProvider || !canGenerate() || hasTranscript())
        return {};
    return QStringLiteral("Tip: a brief from notes works without a transcript — useful for YouTube videos that "
                          "don't have one.");
}

BriefTabPresenter::EmptyAction BriefTabPresenter::emptyAction() const
{
    if (!m_hasAnyProvider)
        return EmptyAction::OpenSettings;
    return canGenerate() ? EmptyAction::GenerateBrief : EmptyAction::SwitchToTranscript;
}

QString BriefTabPresenter::emptyButtonTitle() const
{
    // There is no default case, so a compiler can warn when an enumerator is added without a
    // title. The return after the switch covers values outside the enum.
    switch (emptyAction()) {
    case EmptyAction::GenerateBrief:
        return QStringLiteral("Generate Brief");
    case EmptyAction::SwitchToTranscript:
        return QStringLiteral("Switch to Transcript");
    case EmptyAction::OpenSettings:
        return QStringLiteral("Open Settings");
    }
    return {};
}

QString BriefTabPresenter::keptBriefFailure() const
{
    return content() == Content::Brief ? failureForOpenVideo().value_or(QString()) : QString();
}

bool BriefTabPresenter::rowShown() const { return showsRun() || hasVideo() || hasBrief(); }

BriefTabPresenter::RowControl BriefTabPresenter::rowControl() const
{
    // Tested before the brief, so a run for the open video replaces the Regenerate button with its
    // progress.
    if (showsRun())
        return RowControl::RunProgress;
    if (hasBrief())
        return RowControl::RegenerateButton;
    return hasVideo() ? RowControl::GenerateButton : RowControl::Nothing;
}

bool BriefTabPresenter::generateEnabled() const
{
    // Asks whether the pipeline is busy at all, not showsRun(). With a run for video A while B is
    // open, showsRun() is false but the button must still be disabled.
    const bool running = m_pipeline && m_pipeline->isProcessing();
    return m_hasAnyProvider && canGenerate() && hasVideo() && m_pipeline && !running;
}

void BriefTabPresenter::startBriefGeneration()
{
    // The qualified name reaches the free function; without it the lookup would stop at this
    // member, which takes no arguments.
    if (m_viewModel && m_pipeline)
        quillora::startBriefGeneration(*m_viewModel, *m_pipeline);
}

void BriefTabPresenter::regenerateBrief()
{
    if (m_viewModel && m_pipeline)
        quillora::regenerateBrief(*m_viewModel, *m_pipeline);
}

} // namespace quillora
