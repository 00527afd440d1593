"""The live monitor as a new user finds it: two streams on the loopback watched side by side and in focus,
one whose server goes away and comes back, the monitor as a window of its own beside the main window and
its Settings, and a coverage left running by a process that was terminated."""
import re
import time

from Xlib import X, display as xdisplay, protocol

from harness import entry


class WindowManager:
    """The desktop's windows as a taskbar sees and raises them (EWMH): by their titles, in stacking order."""

    def __init__(self, display_name):
        self._display = xdisplay.Display(display_name)
        self._root = self._display.screen().root

    def _atom(self, name):
        return self._display.intern_atom(name)

    def _title(self, window):
        name = window.get_full_property(self._atom("_NET_WM_NAME"), self._atom("UTF8_STRING"))
        if name is not None:
            return name.value.decode("utf-8", "replace")
        return window.get_wm_name() or ""

    def stacking(self):
        """The titles of the managed windows, bottom first."""
        listed = self._root.get_full_property(self._atom("_NET_CLIENT_LIST_STACKING"), X.AnyPropertyType)
        windows = [self._display.create_resource_object("window", wid) for wid in (listed.value if listed else [])]
        return [(self._title(window), window) for window in windows]

    def window(self, title):
        for shown, window in self.stacking():
            if shown == title:
                return window
        return None

    def is_above(self, upper, lower):
        titles = [title for title, _ in self.stacking()]
        return upper in titles and lower in titles and titles.index(upper) > titles.index(lower)

    def transient_for(self, title):
        window = self.window(title)
        return window.get_wm_transient_for() if window is not None else None

    def activate(self, title):
        """Brings the window to the front and gives it the keyboard, as a click on its taskbar entry does."""
        window = self.window(title)
        assert window is not None, f"no window titled {title!r}: {[t for t, _ in self.stacking()]}"
        message = protocol.event.ClientMessage(window=window, client_type=self._atom("_NET_ACTIVE_WINDOW"),
                                               data=(32, [2, X.CurrentTime, 0, 0, 0]))
        self._root.send_event(message, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        self._display.flush()

    def close(self):
        self._display.close()


def window_manager(s):
    manager = WindowManager(s.desktop.env["DISPLAY"])
    s._fakes.append(manager)
    return manager


def open_live_monitor(s):
    s.click(name="Live", role="push button")
    return s.window(name="Live Monitor")


def add_stream(s, stream, title):
    s.click(name="Add Stream", role="push button")
    sheet = s.window(name="Add Live Stream")
    s.type_into(s.wait_for(role="text", name="Stream address", within=sheet), stream.url)
    s.type_into(s.wait_for(role="text", name="Title", within=sheet), title)
    s.press("Return")
    s.wait_until(lambda: all(window.name != "Add Live Stream" for window in s.app.accessible.windows()),
                 "the Add Live Stream sheet to close")


def stream_view(s, title):
    """The tile (or, in focus mode, the strip's thumbnail) of the stream titled `title`."""
    return s.wait_for(predicate=lambda c: c.name == title and c.role not in ("label", "frame", "dialog"))


def picture_region(s, title):
    """Where the stream's picture is on the screen, a little inside its edges."""
    view = stream_view(s, title)
    picture = s.find(name="Stream picture", within=view) or s.wait_for(name="Focus this stream", within=view)
    x, y, width, height = picture.extents
    return x + 4, y + 4, width - 8, height - 8


def wait_playing(s, title):
    s.wait_for(name="Playing", within=stream_view(s, title))


def picture_moves(s, title, region=None):
    """The stream's picture changes on the screen, as a moving picture does and a frozen one never will."""
    region = region or picture_region(s, title)
    first = s.screen.grab(region)
    s.wait_until(lambda: s.screen.grab(region).differs_from(first), f"{title}'s picture to move on")


RETRY_PATTERN = r"^Lost the stream — trying again in (\d+) s$"


def retry_wait(control):
    """The seconds a lost stream's tile says it waits before it tries again."""
    return int(re.search(RETRY_PATTERN, control.name).group(1))


def segments_since(s, title, since):
    return s.library.value(
        "SELECT COUNT(*) FROM live_transcript_segments JOIN live_sessions ON live_sessions.id = "
        "live_transcript_segments.videoId WHERE live_sessions.title = ? AND live_transcript_segments.createdAt >= ?",
        title, int(since))


@entry("two_streams_through_focus_and_a_server_outage")
def two_streams_through_focus_and_a_server_outage(s):
    s.hub(whisper=True)
    s.skip_onboarding()
    first = s.live_stream("first")
    second = s.live_stream("second", tone_hz=660)
    s.app.start()

    with s.step("watch two streams on the Live monitor"):
        open_live_monitor(s)
        add_stream(s, first, "Stream A")
        add_stream(s, second, "Stream B")
        for title in ("Stream A", "Stream B"):
            wait_playing(s, title)
            picture_moves(s, title)
        s.screenshot("two-streams")

    with s.step("focus mode on each stream and back, and both pictures keep moving"):
        titles = ("Stream A", "Stream B")
        # The grid's tiles stay where they are between the trips; focus mode shows one of two layouts.
        grid = {title: picture_region(s, title) for title in titles}
        focus_buttons = {title: s.wait_for(name="Focus this stream", within=stream_view(s, title)) for title in titles}
        focused_layouts = {}
        for trip in range(3):
            title = titles[trip % 2]
            s.click(focus_buttons[title])
            back = s.wait_for(name="Return to grid")
            if title not in focused_layouts:
                focused_layouts[title] = {shown: picture_region(s, shown) for shown in titles}
                s.screenshot(f"focus-on-{title.split()[-1]}")
            for shown in titles:
                picture_moves(s, shown, focused_layouts[title][shown])
            s.click(back)
            s.wait_until(lambda: s.find(name="Return to grid") is None, "the grid to come back")
            for shown in titles:
                picture_moves(s, shown, grid[shown])

    with s.step("the second stream's server goes away for 20 s: its tile says it lost the stream"):
        started = time.monotonic()
        second.stop_server()
        tile = stream_view(s, "Stream B")
        first_wait = retry_wait(s.wait_for(name_like=RETRY_PATTERN, within=tile))
        s.wait_for(name="Lost", within=tile)
        s.screenshot("tile-lost")
        # A try against a server that is not there fails at once, too quickly to be seen as "reconnecting…";
        # the longer wait it then announces shows the try was made.
        s.wait_for(predicate=lambda c: re.search(RETRY_PATTERN, c.name) and retry_wait(c) > first_wait,
                   within=stream_view(s, "Stream B"))
        s.screenshot("tile-trying-again")
        wait_playing(s, "Stream A")
        picture_moves(s, "Stream A")
        s.wait_until(lambda: time.monotonic() - started >= 20, "the server to have been away for 20 s")
        assert s.find(name="Playing", within=stream_view(s, "Stream B")) is None, "a stream without a server plays"

    with s.step("the server comes back: the stream plays and is transcribed again"):
        restarted = time.time()
        second.start_server()
        wait_playing(s, "Stream B")
        s.wait_gone(name_like="^Lost the stream", within=stream_view(s, "Stream B"))
        picture_moves(s, "Stream B")
        s.wait_until(lambda: segments_since(s, "Stream B", restarted) > 0, "Stream B's words after its return")
        sessions = s.library.rows("SELECT title, state FROM live_sessions ORDER BY title")
        assert sessions == [{"title": "Stream A", "state": "active"}, {"title": "Stream B", "state": "active"}], \
            f"the returning stream is not the same running session: {sessions}"
        s.screenshot("back")


@entry("the_monitor_is_a_window_of_its_own")
def the_monitor_is_a_window_of_its_own(s):
    s.skip_onboarding()
    stream = s.live_stream("only")
    windows = window_manager(s)
    s.app.start()

    with s.step("open the Live monitor with a stream running"):
        open_live_monitor(s)
        add_stream(s, stream, "Press room")
        wait_playing(s, "Press room")
        assert windows.transient_for("Live Monitor") is None, "the monitor is bound to the main window"

    with s.step("the main window comes to the front and Ctrl+, opens Settings"):
        windows.activate("Quillora")
        s.wait_until(lambda: windows.is_above("Quillora", "Live Monitor"), "the main window above the monitor")
        s.press("ctrl+comma")
        s.window(name="Quillora Settings")
        s.wait_until(lambda: windows.is_above("Quillora Settings", "Live Monitor"), "Settings above the monitor")
        wait_playing(s, "Press room")
        s.screenshot("monitor-main-window-and-settings")

    with s.step("closing the monitor with its stream running asks first"):
        s.press("alt+F4")
        s.wait_until(lambda: all(window.name != "Quillora Settings" for window in s.app.accessible.windows()),
                     "Settings to close")
        windows.activate("Live Monitor")
        s.wait_until(lambda: windows.is_above("Live Monitor", "Quillora"), "the monitor in front")
        s.click(name="Close Live Monitor")
        s.expect_text(r"^Stop watching 1 stream\?$")
        s.screenshot("close-question")
        s.click(name="Keep Watching", role="push button")
        s.wait_gone(name="Keep Watching")
        wait_playing(s, "Press room")

    with s.step("Ctrl+Q with the stream running asks the same, and stopping quits"):
        windows.activate("Quillora")
        s.wait_until(lambda: windows.is_above("Quillora", "Live Monitor"), "the main window in front")
        s.press("ctrl+q")
        s.expect_text(r"^Stop watching 1 stream\?$")
        assert s.app.running, "Quillora quit without asking"
        s.wait_until(lambda: windows.is_above("Live Monitor", "Quillora"), "the question's window in front")
        s.click(name="Stop Watching", role="push button")
        s.app.wait_for_exit()
        sessions = s.library.rows("SELECT state, endedAt FROM live_sessions")
        assert len(sessions) == 1 and sessions[0]["state"] == "ended" and sessions[0]["endedAt"], sessions


@entry("a_coverage_left_by_a_terminated_process_has_ended")
def a_coverage_left_by_a_terminated_process_has_ended(s):
    s.skip_onboarding()
    stream = s.live_stream("night")
    s.app.start()

    with s.step("start a coverage with a stream running"):
        open_live_monitor(s)
        add_stream(s, stream, "Night desk")
        wait_playing(s, "Night desk")
        s.click(name="New Coverage", role="push button")
        sheet = s.window(name="New Coverage")
        s.type_into(s.wait_for(role="text", name="Coverage name", within=sheet), "Election night")
        s.press("Return")
        s.expect_text("^Covering: Election night$")
        s.wait_until(lambda: s.library.value("SELECT COUNT(*) FROM live_sessions WHERE coverageId IS NOT NULL"),
                     "the stream to join the coverage")

    with s.step("the session ends with SIGTERM, as at logout"):
        s.app.terminate()
        s.app.wait_for_exit()
        assert s.library.value("SELECT COUNT(*) FROM coverage_sessions WHERE endedAt IS NULL") == 1, \
            "the coverage was ended before the process went"

    with s.step("at the next start, History shows the coverage ended"):
        s.app.start()
        rows = s.library.rows("SELECT startedAt, endedAt FROM coverage_sessions")
        assert len(rows) == 1 and rows[0]["endedAt"] is not None and rows[0]["endedAt"] >= rows[0]["startedAt"], rows
        sessions = s.library.rows("SELECT state, endedAt FROM live_sessions")
        assert [row["state"] for row in sessions] == ["ended"] and sessions[0]["endedAt"] is not None, sessions
        open_live_monitor(s)
        s.click(name="History", role="push button")
        history = s.window(name="Coverage History")
        s.click(name="Election night", within=history, predicate=lambda c: c.role != "label")
        s.wait_for(name="Ended", role="label", within=history)
        assert s.find(name_like="ongoing", within=history) is None, "History still shows it ongoing"
        assert s.find(name="End Coverage", within=history) is None, "History offers to end an ended coverage"
        s.screenshot("history-ended")
