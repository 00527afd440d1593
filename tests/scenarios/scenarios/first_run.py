"""A new user's first run: the first-run pages, a video opened through the Open dialog, the keys of the
player, notes, frame captures, a transcript made on the computer, and all of it there after a restart."""
import os

from harness import entry
from harness.controlsbar import shown_seconds
from harness.media import make_video
from harness.opening import open_through_the_dialog

# Long enough that a busy machine's slower steps reach the pause before the video ends, short enough
# that the tiny model transcribes it in a few seconds.
VIDEO_SECONDS = 90


def go_through_the_first_run_pages(s):
    s.click(name="Next", role="push button")
    s.click(name="Next", role="push button")
    s.click(name="Skip — I'll set up later", role="push button")
    s.click(name="Get Started", role="push button")


@entry("a_study_session_survives_a_restart")
def a_study_session_survives_a_restart(s):
    s.hub(whisper=True)
    video = make_video(os.path.join(s.home, "Documents", "lecture.mp4"), seconds=VIDEO_SECONDS)
    s.app.start()

    with s.step("the first-run pages, skipping the on-device model"):
        go_through_the_first_run_pages(s)
        s.wait_for(name="Open Video", role="push button")

    with s.step("open the video by typing its path in the Open dialog"):
        open_through_the_dialog(s, video)
        s.wait_for(name="lecture", role="label")
        s.wait_until(lambda: shown_seconds(s, VIDEO_SECONDS) >= 1, "the video to play")

    with s.step("pause with Space, seek with the arrow keys"):
        s.press("space")
        s.wait_for(name_like="^Play", role="push button")
        paused_at = shown_seconds(s, VIDEO_SECONDS)
        s.press("Right")
        # A busy machine may let the video reach its last seconds first; Right then stops at the end.
        ahead = min(paused_at + 5, VIDEO_SECONDS)
        s.wait_until(lambda: shown_seconds(s, VIDEO_SECONDS) == ahead, "Right to seek 5 s ahead")
        s.press("Left")
        s.wait_until(lambda: shown_seconds(s, VIDEO_SECONDS) == ahead - 5, "Left to seek 5 s back")

    with s.step("type two notes"):
        note_field = s.wait_for(role="text", name="Note")
        s.type_into(note_field, "The pattern moves left to right")
        s.press("Return")
        s.expect_text("^The pattern moves left to right$")
        s.type_into(note_field, "Second thought on the colours")
        s.press("Return")
        s.expect_text("^Second thought on the colours$")

    with s.step("capture a frame with the controls bar, then with Ctrl+Alt+Meta+S"):
        s.click(name_like="^Capture frame", role="push button")
        s.wait_until(lambda: s.library.count("captured_frames") == 1, "the first capture to be stored")
        s.press("ctrl+alt+super+s")
        s.wait_until(lambda: s.library.count("captured_frames") == 2, "the hot key's capture to be stored")

    with s.step("transcribe with the model downloaded from the hub"):
        s.click(name="Transcript", role="page tab")
        s.click(name="Transcribe", role="push button")
        s.wait_until(lambda: s.library.count("transcript_segments") > 0, "the transcript's segments", timeout=120)
        s.expect_text(r"^\d+ segments?$")
        s.screenshot("transcribed")

    with s.step("pause where it is, quit with Ctrl+Q and start again"):
        if s.find(name_like="^Pause", role="push button"):
            s.click(name_like="^Pause", role="push button")
        s.wait_for(name_like="^Play", role="push button")
        position = shown_seconds(s, VIDEO_SECONDS)

        s.press("ctrl+q")
        s.app.wait_for_exit()
        stored = s.library.value("SELECT lastPositionSeconds FROM videos")
        assert abs(stored - position) <= 1, f"the position kept at quit is {stored} s, the window showed {position} s"
        s.app.start()

    with s.step("the notes, captures, transcript and position are there"):
        s.click(name="Library", role="push button")
        s.click(name_like="^lecture")
        s.wait_for(name="lecture", role="label")
        s.expect_text("^The pattern moves left to right$")
        s.expect_text("^Second thought on the colours$")
        # It plays on from where it was, so the first position shown is never earlier.
        first_shown = shown_seconds(s, VIDEO_SECONDS)
        assert first_shown >= position, f"reopened at {first_shown} s, it was left at {position} s"
        s.click(name="Transcript", role="page tab")
        s.expect_text(r"^\d+ segments?$")
        for capture in s.library.rows("SELECT imagePath FROM captured_frames"):
            assert os.path.getsize(capture["imagePath"]) > 0, capture
