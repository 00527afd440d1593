"""Playing a local file: one the player cannot decode says so over its picture, naming the file and the
cause, and the next file plays with nothing of it left."""
import os

from harness import entry
from harness.controlsbar import shown_seconds
from harness.media import make_undecodable_video, make_video
from harness.opening import open_through_the_dialog

FAILURE = r"^Quillora can't play “lecture\.mkv”: \S"


@entry("a_file_the_player_cannot_decode_names_its_cause_and_the_next_one_plays")
def a_file_the_player_cannot_decode_names_its_cause_and_the_next_one_plays(s):
    s.skip_onboarding()
    undecodable = make_undecodable_video(os.path.join(s.home, "Documents", "lecture.mkv"))
    playable = make_video(os.path.join(s.home, "Documents", "seminar.mp4"), seconds=20)
    s.app.start(undecodable)

    with s.step("the file opens, and the picture says why it cannot play"):
        s.wait_for(name="lecture", role="label")
        failure = s.expect_text(FAILURE)
        _, play_top, _, _ = s.wait_for(name_like="^Play", role="push button").extents
        _, failure_top, _, failure_height = failure.extents
        assert failure_top + failure_height <= play_top, "the message stands over the picture, above the controls"
        s.screenshot("cannot-play")

    with s.step("Play tries again and meets the same cause"):
        s.click(name_like="^Play", role="push button")
        s.expect_text(FAILURE)
        s.wait_for(name_like="^Play", role="push button")

    with s.step("another file opens without the message and plays"):
        open_through_the_dialog(s, playable)
        s.wait_for(name="seminar", role="label")
        s.wait_gone(name_like=FAILURE)
        s.wait_until(lambda: shown_seconds(s, 20) >= 1, "the next file to play")
        s.screenshot("next-file-plays")

    titles = [row["title"] for row in s.library.rows("SELECT title FROM videos ORDER BY title")]
    assert titles == ["lecture.mkv", "seminar.mp4"], titles
