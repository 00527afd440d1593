#pragma once

namespace quillora {

class ExtractionPipeline;
class PlayerViewModel;

// Starting a brief run for the open video, as the Brief tab's buttons do. A window
// has one pipeline and runs one brief at a time; the run writes to the video it
// was started for, whatever is opened meanwhile.

// The open video has something to brief from: a transcript, notes, or both.
bool canGenerateBrief(const PlayerViewModel &model);
// The pipeline's run in progress is for the video open now.
bool isRunForOpenVideo(const PlayerViewModel &model, const ExtractionPipeline &pipeline);

// Hands the open video, its transcript and its notes to the pipeline, which finds
// the stored brief or makes one. Nothing without an open video, without anything
// to brief from, or while a run is in progress.
void startBriefGeneration(PlayerViewModel &model, ExtractionPipeline &pipeline);
// Likewise, but always makes a new brief. The stored brief stays, and on show,
// until the new one takes its place; a failed run leaves it as it was.
void regenerateBrief(PlayerViewModel &model, ExtractionPipeline &pipeline);

} // namespace quillora
