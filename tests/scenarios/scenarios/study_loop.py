"""The study loop as a new user meets it: keys entered in Settings that bring the Brief tab to life at once
and are there after a restart, a failed regenerate that says which provider failed and why, a Markdown
export that says where it went when no file manager can show it, and sound that goes on after a pause."""
import os
import re
import subprocess

from harness import entry
from harness.media import make_video, write_subtitles

from .provider_keys import enter_key, key_field, settings_page

ANTHROPIC_KEY = "sk-ant-scenario-0123456789abcdef"
OPENAI_KEY = "sk-scenario-openai-9876543210"
KEYRING_SERVICE = "com.quillora.apikeys"


def lecture_with_subtitles(s, seconds=20):
    """A video with a SubRip file beside it, so "Transcribe" reads the transcript from that file."""
    video = make_video(os.path.join(s.home, "Documents", "lecture.mp4"), seconds=seconds)
    write_subtitles(os.path.join(s.home, "Documents", "lecture.srt"),
                    [(0, 4, "Welcome to the lecture on photosynthesis."),
                     (4, 9, "Chlorophyll takes in the light."),
                     (9, 14, "The plant makes sugar from water and air.")])
    return video


def transcribe_from_the_subtitles(s):
    s.click(name="Transcript", role="page tab")
    s.click(name="Transcribe", role="push button")
    s.expect_text(r"^3 segments$")


def stored_key(s, account):
    """The key the keyring holds for `account`, read as any Secret Service client reads it."""
    try:
        return s.desktop.run(["secret-tool", "lookup", "server", KEYRING_SERVICE, "user", account]).strip()
    except subprocess.CalledProcessError:
        return ""


def open_settings(s):
    s.press("ctrl+comma")
    return s.window(name="Quillora Settings")


def close_settings(s):
    s.press("alt+F4")
    s.wait_gone(role="frame", name="Quillora Settings")


@entry("keys_saved_in_settings_bring_the_brief_without_a_restart")
def keys_saved_in_settings_bring_the_brief_without_a_restart(s):
    s.skip_onboarding()
    provider = s.provider()
    video = lecture_with_subtitles(s)
    s.app.start(video)

    with s.step("a transcript from the subtitles, and a Brief tab that asks for a key"):
        transcribe_from_the_subtitles(s)
        s.click(name="Brief", role="page tab")
        # Qt 6.4 tells the accessibility bus nothing of a disabled button; the hint says it instead.
        s.expect_text("^Add an API key in Settings to generate briefs$")

    with s.step("Ctrl+, ; the Anthropic key saved with Return, the OpenAI key with Save"):
        page = settings_page(s, within=open_settings(s))
        enter_key(s, page, "Anthropic", ANTHROPIC_KEY, save_with="Return")
        s.wait_until(lambda: stored_key(s, "anthropic-api-key") == ANTHROPIC_KEY, "the Anthropic key in the keyring")
        enter_key(s, page, "OpenAI", OPENAI_KEY)
        s.wait_until(lambda: stored_key(s, "openai-api-key") == OPENAI_KEY, "the OpenAI key in the keyring")
        s.screenshot("keys-saved")
        close_settings(s)

    with s.step("the open Brief tab generates a brief at once"):
        s.wait_gone(name="Add an API key in Settings to generate briefs")
        s.click(name="Generate Brief", role="push button")
        s.expect_text("^A short brief of lecture", timeout=120)
        s.screenshot("brief")

    with s.step("after a restart both keys are in the keyring and shown masked"):
        s.app.terminate()
        s.app.wait_for_exit()
        s.app.start(video)
        assert stored_key(s, "anthropic-api-key") == ANTHROPIC_KEY
        assert stored_key(s, "openai-api-key") == OPENAI_KEY
        key_field(s, settings_page(s, within=open_settings(s)), "Anthropic")
        s.screenshot("keys-after-restart")
        for control in s.find_all(predicate=lambda c: True):
            shown = f"{control.name} {control.text}"
            assert ANTHROPIC_KEY not in shown and OPENAI_KEY not in shown, f"a key in clear: {control.describe()}"
        close_settings(s)

    with s.step("a rate-limited Regenerate names Anthropic above the brief it keeps"):
        s.click(name="Brief", role="page tab")
        s.expect_text("^A short brief of lecture")
        provider.mode = "429"
        s.click(name="Regenerate", role="push button")
        failure = s.expect_text(r"Anthropic: .*[Rr]ate limit")
        s.expect_text("^A short brief of lecture")
        _, failure_top, _, _ = failure.extents
        _, overview_top, _, _ = s.expect_text("^A short brief of lecture").extents
        assert failure_top < overview_top, "the failure stands above the kept brief"
        s.screenshot("regenerate-failed")


def markdown_file_under(folder):
    """The first Markdown file anywhere under `folder` (exports go into a subfolder per playlist), or None."""
    for parent, _, names in os.walk(folder):
        for name in sorted(names):
            if name.endswith(".md"):
                return os.path.join(parent, name)
    return None


@entry("a_markdown_export_says_where_it_went")
def a_markdown_export_says_where_it_went(s):
    s.skip_onboarding()
    folder = os.path.join(s.home, "Documents", "Lecture notes")
    s.set_settings(exportFolderPath=folder)
    video = lecture_with_subtitles(s)
    s.app.start(video)
    s.wait_for(name="lecture", role="label")

    with s.step("a note, then Ctrl+E with the video open"):
        s.type_into(s.wait_for(role="text", name="Note"), "Light becomes sugar")
        s.press("Return")
        s.expect_text("^Light becomes sugar$")
        # On a busy machine the short video may have played to its end by now.
        playing = s.find(name_like="^Pause", role="push button")
        if playing is not None:
            s.click(playing)
        s.press("ctrl+e")

    with s.step("the file is in the export folder and the alert names its full path"):
        written = s.wait_until(lambda: markdown_file_under(folder), "the Markdown file in the export folder")
        with open(written, encoding="utf-8") as markdown:
            assert "Light becomes sugar" in markdown.read()
        s.expect_text(re.escape(written))
        s.screenshot("export-alert")
        s.press("Return")


def monitor_level(s, seconds=0.3):
    """How loud the default output is now: the RMS, from 0 to 1, of what its monitor hears over `seconds`."""
    listener = subprocess.Popen(
        ["parec", "--device=quillora_test_speakers.monitor", "--format=s16le", "--rate=16000", "--channels=1",
         "--latency-msec=50", "--raw"], env=s.desktop.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    wanted = int(16000 * seconds) * 2
    heard = b""
    try:
        while len(heard) < wanted:
            chunk = listener.stdout.read(wanted - len(heard))
            if not chunk:
                break
            heard += chunk
    finally:
        listener.kill()
        listener.wait()
    samples = memoryview(heard[:len(heard) // 2 * 2]).cast("h")
    return (sum(x * x for x in samples) / max(len(samples), 1)) ** 0.5 / 32768


def sound_is_heard(s, when):
    s.wait_until(lambda: monitor_level(s) > 0.01, f"the tone on the speakers {when}")


def sound_goes_on(s, when):
    """Sound after a seek, and still once the time shown has moved on: a dip while it lands is fine."""
    sound_is_heard(s, when)
    time_shown = s.wait_for(name_like=r"^\d+:\d\d / ").name
    s.wait_until(lambda: s.find(name_like=r"^\d+:\d\d / ").name != time_shown, f"the time to move on {when}")
    sound_is_heard(s, f"still {when}")


def open_plain_lecture(s, seconds, size="640x360"):
    """A returning user opens a video with nothing beside it, from the command line."""
    s.skip_onboarding()
    video = make_video(os.path.join(s.home, "Documents", "lecture.mp4"), seconds=seconds, size=size)
    s.app.start(video)
    s.wait_for(name="lecture", role="label")


def silence_is_heard(s, when):
    s.wait_until(lambda: monitor_level(s) < 0.001, f"the speakers to fall silent {when}")


@entry("the_sound_goes_on_after_a_pause_and_a_seek")
def the_sound_goes_on_after_a_pause_and_a_seek(s):
    # Long enough to play on through every step however slowly a busy machine takes them (on two busy
    # cores they took 390 s), and small: the sound is what is judged, the picture only costs the machine.
    open_plain_lecture(s, seconds=900, size="320x180")

    with s.step("the tone plays until the first pause"):
        sound_is_heard(s, "before the first pause")
        s.click(name_like="^Pause", role="push button")
        s.wait_for(name_like="^Play", role="push button")
        silence_is_heard(s, "after the pause")

    with s.step("Play brings it back"):
        s.click(name_like="^Play", role="push button")
        s.wait_for(name_like="^Pause", role="push button")
        sound_is_heard(s, "after Play")

    with s.step("seeks keep it playing, also one made while paused"):
        # A seek lost the sound only now and then: several, both ways.
        for key in ("Right", "Right", "Left", "Right", "Left"):
            s.press(key)
            sound_goes_on(s, f"after {key} sought")
        s.press("space")
        silence_is_heard(s, "after Space paused it")
        s.press("Right")
        s.press("space")
        sound_is_heard(s, "after a seek while paused and Space")


@entry("shortcuts_work_wherever_the_focus_is")
def shortcuts_work_wherever_the_focus_is(s):
    open_plain_lecture(s, seconds=30)
    s.type_into(s.wait_for(role="text", name="Note"), "A point to look up")
    s.press("Return")
    s.expect_text("^A point to look up$")

    def play_or_pause():
        return s.wait_for(role="push button", predicate=lambda c: c.name.startswith(("Play", "Pause")))

    def click_play_and_wait_for_its_tooltip():
        s.click(play_or_pause())
        s.wait_for(role="tool tip")

    # Where the focus is left, then the window's own shortcut (Ctrl+F, the search) and a menu's
    # (Ctrl+, , the settings window) must both still act.
    focus_left = [
        ("a click on the Play button, its tooltip showing", click_play_and_wait_for_its_tooltip),
        ("a click on a note in the notes list", lambda: s.click(s.expect_text("^A point to look up$"))),
        ("a click on the Transcript tab", lambda: s.click(name="Transcript", role="page tab")),
        ("a click on the volume slider", lambda: s.click(name="Volume", role="slider")),
    ]
    for where, leave_the_focus in focus_left:
        with s.step(f"Ctrl+F and Ctrl+, after {where}"):
            leave_the_focus()
            s.press("ctrl+f")
            s.wait_for(role="label", name_like="^Search across every")
            s.press("Escape")
            s.wait_gone(role="label", name_like="^Search across every")
            open_settings(s)
            close_settings(s)

    with s.step("Ctrl+Q after a click on the Play button quits"):
        s.click(play_or_pause())
        s.press("ctrl+q")
        s.app.wait_for_exit()
