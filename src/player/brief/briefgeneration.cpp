/*
 * Both ways of starting a brief pass through one guarded function and differ only in the mode they
 * hand to the pipeline.
 */
#include "player/brief/briefgeneration.h"

#include "ai/brief/extractionpipeline.h"
#include "player/playerviewmodel.h"

namespace quillora {
namespace {

void startRun(PlayerViewModel &model, ExtractionPipeline &pipeline, ExtractionPipeline::Mode mode)
{
    // The video is tested first because it is dereferenced below. A call that fails a test returns
    // silently, so callers get no sign that nothing started.
    if (!model.currentVideo() || !canGenerateBrief(model) || pipeline.isProcessing())
        return;
    // The run goes on by itself; the page follows it through the pipeline's state.
    QCoro::Task<std::optional<Brief>> run =
        pipeline.generateBrief(*model.currentVideo(), model.transcript(), model.notes(), mode);
    Q_UNUSED(run);
}

} // namespace

bool canGenerateBrief(const PlayerViewModel &model) { return !model.transcript().empty() || !model.notes().empty(); }

bool isRunForOpenVideo(const PlayerViewModel &model, const ExtractionPipeline &pipeline)
{
    // With a run for one video in progress and another video open, this is false although the
    // pipeline is busy.
    return pipeline.isProcessing() && model.currentVideo() && pipeline.runVideoId() == model.currentVideo()->id;
}

void startBriefGeneration(PlayerViewModel &model, ExtractionPipeline &pipeline)
{
    startRun(model, pipeline, ExtractionPipeline::Mode::Generate);
}

void regenerateBrief(PlayerViewModel &model, ExtractionPipeline &pipeline)
{
    startRun(model, pipeline, ExtractionPipeline::Mode::Regenerate);
}

} // namespace quillora
