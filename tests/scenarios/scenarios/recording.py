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


def choose_the_meeting_window(s, window, title):
    s.click(name="Choose Meeting Window…", role="push button", within=window)
    picker = s.window(name="Choose a Window")
    row = s.wait_for(name_like=f"^{re.escape(title)}", within=picker)
    s.screenshot("window-picker-over-the-meeting-window")
    s.click(row)
    s.wait_gone(name="Choose the window to show in Quillora")
    s.wait_for(name="Showing", within=window)


def streams_of(movie, kind):
    return [stream for stream in probe(movie)["streams"] if stream["codec_type"] == kind]


@entry("a_meeting_window_is_mirrored_and_recorded_until_it_closes")
def a_meeting_window_is_mirrored_and_recorded_until_it_closes(s):
    s.skip_onboarding()
    meeting = s.open_window("Weekly Sync — Meeting", application="Meeting", size=(800, 500))
    # The call's voice and the person's own, each into the sink it is heard from.
    # Both play on for longer than a busy machine takes to record the session.
    s.play(make_tone(os.path.join(s.home, "call.wav"), seconds=300, tone_hz=440), into="quillora_test_speakers")
    s.play(make_tone(os.path.join(s.home, "voice.wav"), seconds=300, tone_hz=880), into="quillora_test_mic_feed")
    s.app.start()

    with s.step("open the session window and choose the meeting's window from the list"):
        window = open_the_session_window(s)
        choose_the_meeting_window(s, window, "Weekly Sync — Meeting")
        s.wait_for(name="Choose a Different Window…", role="push button", within=window)
        s.expect_text("^Video of the meeting window \\+ audio")

    with s.step("record about eight seconds with a note and a screenshot"):
        start_the_session(s, window)
        type_a_note(s, window, "Budget agreed for March")
        s.click(name="Capture", role="push button", within=window)
        s.wait_until(lambda: session_seconds(s, window) >= 8, "eight seconds of recording")
        s.screenshot("session-live")

    with s.step("the meeting window closes: the page says so, offers another, and takes no screenshot of it"):
        capture = s.find(name="Capture", role="push button", within=window)
        closed_after = session_seconds(s, window)
        s.close_window(meeting)
        s.wait_for(name="The meeting window closed — the movie stops here; the sound goes on.", within=window)
        seen_after = session_seconds(s, window)
        s.wait_for(name="Choose Window…", role="push button", within=window)
        # Capture, clicked where it shows and through its shortcut, takes nothing now (counted once saved).
        s.input.click(*capture.center)
        s.press("ctrl+shift+s")
        s.screenshot("meeting-window-closed")

    with s.step("Ctrl+Q in the session window asks before quitting; Keep Recording keeps it"):
        s.click(name="Mark", role="push button", within=window)  # the session window has the keyboard
        s.press("ctrl+q")
        s.wait_for(name="End this session?")
        s.screenshot("quit-asks")
        s.click(name="Keep Recording", role="push button")
        s.wait_gone(name="End this session?")
        s.wait_until(lambda: session_seconds(s, window) >= seen_after + 4, "four more seconds of sound")

    with s.step("stop: the summary says how much has pictures, and the video opens with its note"):
        assert s.app.running, "Ctrl+Q quit without the session"
        s.click(name="Stop", role="push button", within=window)
        s.expect_text("The meeting window was in the movie for 0:\\d\\d of the 0:\\d\\d", timeout=120)
        s.screenshot("session-summary")
        s.click(name="Done", role="push button")
        s.wait_until(lambda: s.library.count("videos") == 1, "the session to reach the library", timeout=120)
        s.expect_text("^Budget agreed for March$")
        s.screenshot("session-in-the-main-window")
        s.wait_until(lambda: s.library.count("captured_frames") >= 1, "the screenshot to reach the library")
        assert s.library.count("captured_frames") == 1, "a screenshot was taken of the closed window"

    with s.step("the movie holds the window's picture in H.264 for the window's life, and the sound throughout"):
        movies = recordings(s, "*.mov")
        assert len(movies) == 1, f"the recordings folder holds {recordings(s)}"
        video = streams_of(movies[0], "video")
        assert video and video[0]["codec_name"] == "h264", video
        assert (video[0]["width"], video[0]["height"]) == (800, 500), video[0]
        picture = float(video[0]["duration"])
        print(f"the picture lasts {picture:.2f} s; the window closed between {closed_after} s and {seen_after} s")
        # The clock shows whole seconds: the window went between these two readings.
        assert closed_after - 0.5 <= picture <= seen_after + 1.0, \
            f"the picture lasts {picture} s; the window closed between {closed_after} s and {seen_after} s"
        sound = streams_of(movies[0], "audio")
        assert sound and float(sound[0]["duration"]) >= seen_after + 3.5, f"the movie's sound: {sound}"
        assert loudest_db(movies[0]) > -30, "the movie's sound is silent"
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


def enter_link(s, field, link):
    s.click(field)
    s.wait_until(lambda: field.focused, "the link field to take the keyboard's focus")
    s.press("ctrl+a")
    s.type(link)
    s.click(s.nearest(field, name="Open", role="push button"))


@entry("a_link_nothing_opens_is_offered_for_copying")
def a_link_nothing_opens_is_offered_for_copying(s):
    # The desktop has no browser: xdg-open finds nothing to open a web address with.
    s.skip_onboarding()
    s.app.start()
    window = open_the_session_window(s)
    field = s.wait_for(name="Meeting link", role="text", within=window)

    with s.step("a meeting's web link that nothing opens is said so, and copied"):
        link = "https://meet.example.com/abc-defg-hij"
        enter_link(s, field, link)
        s.wait_for(name_like="^The link couldn't be opened", within=window)
        s.screenshot("link-not-opened")
        s.click(name="Copy Link", role="push button", within=window)
        s.wait_for(name_like="^Link copied", within=window)
        s.wait_until(lambda: clipboard_text(s.desktop.env["DISPLAY"]) == link, "the link on the clipboard")

    with s.step("links of schemes no meeting uses, or a meeting app's scheme to another host, are refused and "
                "take the earlier link's lines with them"):
        for refused in ("smb://files.example.com/share", "file:///etc/passwd", "javascript://x/%0Aalert(1)",
                        "ssh://host.example.com", "zoommtg://attacker.example.com/join?confno=123456789"):
            enter_link(s, field, refused)
            s.wait_for(name="That doesn't look like a meeting link.", within=window)
            s.wait_gone(name="Copy Link", role="push button", within=window)
            assert not s.find(name_like="^(The link couldn't be opened|Link copied)", within=window), refused
            # A new address nothing opens brings the lines back, for the next refusal to clear.
            if refused.startswith("smb"):
                enter_link(s, field, link)
                s.wait_for(name_like="^The link couldn't be opened", within=window)
        s.screenshot("refused-link")

    with s.step("nothing of the link follows into the Zoom ID tab"):
        s.click(name="Zoom ID", within=window)
        s.wait_for(name="Meeting ID", role="text", within=window)
        s.wait_gone(name="That doesn't look like a meeting link.", within=window)
        assert not s.find(name="Copy Link", role="push button", within=window)
        assert clipboard_text(s.desktop.env["DISPLAY"]) == link, "the clipboard still holds the copied link"
        s.screenshot("zoom-id-tab")


@entry("a_video_session_killed_with_a_note_is_offered_at_the_next_start")
def a_video_session_killed_with_a_note_is_offered_at_the_next_start(s):
    s.skip_onboarding()
    s.open_window("Design Review — Meeting", application="Meeting", size=(640, 400))
    s.play(make_tone(os.path.join(s.home, "voice.wav"), seconds=300, tone_hz=880), into="quillora_test_mic_feed")
    s.app.start()

    with s.step("start a Video + audio session of the meeting's window and type a note"):
        window = open_the_session_window(s)
        choose_the_meeting_window(s, window, "Design Review — Meeting")
        s.expect_text("^Video of the meeting window \\+ audio")
        start_the_session(s, window)
        type_a_note(s, window, "Ask about the venue")
        s.wait_until(lambda: session_seconds(s, window) >= 10, "ten seconds of recording")

    with s.step("the application is killed and started again"):
        s.app.kill()
        s.app.start()

    with s.step("the unsaved session is offered with its movie's length and saved with its note"):
        s.expect_text("wasn't saved$")
        s.expect_text(r"It holds its sound, a 0:\d\d video of the meeting window and 1 note")
        s.screenshot("unsaved-session-offered")
        s.click(name="Save Session", role="push button")
        s.wait_until(lambda: s.library.count("videos") == 1, "the session to reach the library", timeout=120)
        s.expect_text("^Ask about the venue$")
        movies = recordings(s, "*.mov")
        assert len(movies) == 1 and recordings(s) == movies, f"the recordings folder holds {recordings(s)}"
        video = streams_of(movies[0], "video")
        assert video and video[0]["codec_name"] == "h264", video
        # Whole fragments begin at key frames, at most 4 s apart: all but the last few seconds.
        assert float(video[0]["duration"]) >= 4, f"the recovered picture lasts {video[0]['duration']} s"
        assert streams_of(movies[0], "audio"), "the recovered movie has no sound"
        assert loudest_db(movies[0]) > -30, "the saved session is silent"
        # Nothing is left for a later start to offer again.
        in_progress = os.path.join(s.data_folder, "recordings-in-progress")
        s.wait_until(lambda: not os.listdir(in_progress), "the saved session's captures to be cleared away")
