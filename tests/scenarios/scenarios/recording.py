"""Recording a meeting: the session window with another program's window mirrored and recorded, the
compact recorder, a link nothing on the computer opens, and a session the application was killed in."""
import glob
import os
import re

from harness import entry
from harness.clipboard import clipboard_text
from harness.media import loudest_db, make_tone, probe

CLOCK = r"^(\d+):(\d\d)$"


def recordings(s, pattern="*"):
    return sorted(glob.glob(os.path.join(s.data_folder, "recordings", pattern)))


def session_seconds(s, within):
    """The session clock the live page shows, in whole seconds."""
    minutes, seconds = re.match(CLOCK, s.wait_for(name_like=CLOCK, role="label", within=within).name).groups()
    return int(minutes) * 60 + int(seconds)


def open_the_session_window(s):
    s.click(name="Record Session", role="push button")
    window = s.window(name="Session")
    s.wait_for(name="New Session", within=window)
    return window


def start_the_session(s, window):
    if s.find(name="I Understand", role="push button", within=window):
        s.click(name="I Understand", role="push button", within=window)
    s.click(name="Start Session", role="push button", within=window)
    s.wait_for(name="Stop", role="push button", within=window)


def type_a_note(s, window, text):
    s.type_into(s.wait_for(name="Note", role="text", within=window), text)
    s.press("Return")
    s.expect_text(f"^{re.escape(text)}$")


@entry("a_meeting_window_is_mirrored_and_recorded_with_its_sound")
def a_meeting_window_is_mirrored_and_recorded_with_its_sound(s):
    s.skip_onboarding()
    s.open_window("Weekly Sync — Meeting", application="Meeting", size=(800, 500))
    # The call's voice and the person's own, each into the sink it is heard from.
    # Both play on for longer than a busy machine takes to record the session.
    s.play(make_tone(os.path.join(s.home, "call.wav"), seconds=300, tone_hz=440), into="quillora_test_speakers")
    s.play(make_tone(os.path.join(s.home, "voice.wav"), seconds=300, tone_hz=880), into="quillora_test_mic_feed")
    s.app.start()

    with s.step("open the session window and choose the meeting's window from the list"):
        window = open_the_session_window(s)
        s.click(name="Choose Meeting Window…", role="push button", within=window)
        picker = s.window(name="Choose a Window")
        row = s.wait_for(name_like="^Weekly Sync — Meeting", within=picker)
        s.screenshot("window-picker-over-the-meeting-window")
        s.click(row)
        s.wait_gone(name="Choose the window to show in Quillora")
        s.wait_for(name="Showing", within=window)
        s.wait_for(name="Choose a Different Window…", role="push button", within=window)
        s.expect_text("^Video of the meeting window \\+ audio")

    with s.step("record about ten seconds with a note"):
        start_the_session(s, window)
        type_a_note(s, window, "Budget agreed for March")
        s.wait_until(lambda: session_seconds(s, window) >= 10, "ten seconds of recording")
        s.screenshot("session-live")

    with s.step("stop: the session's video opens in the main window with its note"):
        s.click(name="Stop", role="push button", within=window)
        s.wait_until(lambda: s.library.count("videos") == 1, "the session to reach the library", timeout=120)
        s.expect_text("^Budget agreed for March$")
        s.screenshot("session-in-the-main-window")

    with s.step("the movie holds the window's picture in H.264 and the sound"):
        movies = recordings(s, "*.mov")
        assert len(movies) == 1, f"the recordings folder holds {recordings(s)}"
        streams = probe(movies[0])["streams"]
        video = [stream for stream in streams if stream["codec_type"] == "video"]
        assert video and video[0]["codec_name"] == "h264", streams
        assert (video[0]["width"], video[0]["height"]) == (800, 500), video[0]
        assert any(stream["codec_type"] == "audio" for stream in streams), streams
        assert loudest_db(movies[0]) > -30, "the movie's sound is silent"
        sound = next(stream for stream in streams if stream["codec_type"] == "audio")
        assert float(sound["duration"]) >= 9.5, f"the movie's sound lasts {sound['duration']} s"
        # The sound went into the movie: no second file of it is left beside.
        assert recordings(s) == movies, f"the recordings folder holds {recordings(s)}"


@entry("the_compact_recorder_keeps_stop_in_view_and_names_what_it_saved")
def the_compact_recorder_keeps_stop_in_view_and_names_what_it_saved(s):
    # The microphone hears only silence, which the recorder warns of.
    s.skip_onboarding()
    s.app.start()

    with s.step("open the compact recorder from the session window"):
        window = open_the_session_window(s)
        s.click(name="Compact audio recorder instead", role="push button", within=window)
        panel = s.window(name="Record Session")
        if s.find(name="I Understand", role="push button", within=panel):
            s.click(name="I Understand", role="push button", within=panel)

    with s.step("record until the silent microphone is warned of; Stop stays in the panel"):
        s.click(name="Start Recording", role="push button", within=panel)
        s.wait_for(name_like="^Your microphone is silent", within=panel)
        stop = s.wait_for(name="Stop", role="push button", within=panel)
        px, py, pw, ph = panel.extents
        x, y, w, h = stop.extents
        assert px <= x and x + w <= px + pw and py <= y and y + h <= py + ph, \
            f"Stop at {stop.extents} lies outside the panel at {panel.extents}"
        s.screenshot("compact-recorder-silent-microphone")

    with s.step("Stop, where it shows, stops and names the saved file"):
        s.click(stop)
        saved = s.wait_for(name_like="^Saved as “.*” in the recordings folder\\.$", within=panel)
        files = recordings(s, "*.m4a")
        assert len(files) == 1, f"the recordings folder holds {recordings(s)}"
        assert os.path.basename(files[0]) in saved.name, (saved.name, files)
        assert os.path.basename(files[0]).startswith("Session"), files
        s.wait_for(name="Show in Folder", role="push button", within=panel)
        s.wait_for(name="Start Recording", role="push button", within=panel)
        s.screenshot("compact-recorder-saved")


@entry("a_link_nothing_opens_is_offered_for_copying")
def a_link_nothing_opens_is_offered_for_copying(s):
    # The desktop has no browser: xdg-open finds nothing to open a web address with.
    s.skip_onboarding()
    s.app.start()
    window = open_the_session_window(s)
    field = s.wait_for(name="Meeting link", role="text", within=window)

    with s.step("a link of a scheme no meeting uses is refused"):
        s.type_into(field, "smb://files.example.com/share")
        s.click(s.nearest(field, name="Open", role="push button"))
        s.wait_for(name="That doesn't look like a meeting link.", within=window)

    with s.step("a meeting's web link that nothing opens is said so, and copied"):
        link = "https://meet.example.com/abc-defg-hij"
        s.click(field)
        s.wait_until(lambda: field.focused, "the link field to take the keyboard's focus")
        s.press("ctrl+a")
        s.type(link)
        s.click(s.nearest(field, name="Open", role="push button"))
        s.wait_for(name_like="^The link couldn't be opened", within=window)
        s.screenshot("link-not-opened")
        s.click(name="Copy Link", role="push button", within=window)
        s.wait_for(name_like="^Link copied", within=window)
        s.wait_until(lambda: clipboard_text(s.desktop.env["DISPLAY"]) == link, "the link on the clipboard")


@entry("a_session_killed_with_a_note_is_offered_at_the_next_start")
def a_session_killed_with_a_note_is_offered_at_the_next_start(s):
    s.skip_onboarding()
    s.play(make_tone(os.path.join(s.home, "voice.wav"), seconds=300, tone_hz=880), into="quillora_test_mic_feed")
    s.app.start()

    with s.step("start an audio session and type a note"):
        window = open_the_session_window(s)
        start_the_session(s, window)
        type_a_note(s, window, "Ask about the venue")
        s.wait_until(lambda: session_seconds(s, window) >= 4, "a few seconds of recording")

    with s.step("the application is killed and started again"):
        s.app.kill()
        s.app.start()

    with s.step("the unsaved session is offered and saved with its note"):
        s.expect_text("wasn't saved$")
        s.expect_text("It holds its sound and 1 note")
        s.screenshot("unsaved-session-offered")
        s.click(name="Save Session", role="push button")
        s.wait_until(lambda: s.library.count("videos") == 1, "the session to reach the library")
        s.expect_text("^Ask about the venue$")
        sounds = recordings(s, "*.m4a")
        assert len(sounds) == 1, f"the recordings folder holds {recordings(s)}"
        assert float(probe(sounds[0])["format"]["duration"]) >= 3.5, probe(sounds[0])["format"]
        assert loudest_db(sounds[0]) > -30, "the saved session is silent"
        # Nothing is left for a later start to offer again.
        in_progress = os.path.join(s.data_folder, "recordings-in-progress")
        s.wait_until(lambda: not os.listdir(in_progress), "the saved session's captures to be cleared away")
