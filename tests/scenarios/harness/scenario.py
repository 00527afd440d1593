"""One scenario: a desktop of its own, the application in it, the fakes it talks to, and the user's
hands and eyes. Scenario code reads as what a user does and sees."""

import configparser
import contextlib
import os
import shutil
import sys
import time

from .app import Quillora
from .database import Library
from .desktop import Desktop
from .screen import Screen
from .waiting import CEILING_SECONDS, ScenarioFailure, said_if_slow, wait_until
from .xinput import XInput

# The registry of entries: "<module>.<entry>" → function(scenario).
ENTRIES = {}


def entry(name):
    """Registers a function as the CTest entry `scenario.<module>.<name>`."""
    def register(function):
        ENTRIES[f"{function.__module__.rsplit('.', 1)[-1]}.{name}"] = function
        return function
    return register


class Scenario:
    def __init__(self, name, screen_size=None):
        self.name = name
        self.artifacts = os.path.join(os.environ.get("QUILLORA_SCENARIO_ARTIFACTS", "/tmp/quillora-scenarios"), name)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        self.desktop = Desktop(self.artifacts, **({"screen": screen_size} if screen_size else {}))
        # The accessibility library finds its bus through this process's own environment.
        for variable in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS"):
            os.environ[variable] = self.desktop.env[variable]
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        self.input = XInput(self.desktop.env)
        self.screen = Screen(self.desktop.env["DISPLAY"])
        self.app = Quillora(self.desktop, os.environ["QUILLORA_BINARY"], self.artifacts)
        self.library = Library(self.desktop.data_folder)
        self._fakes = []
        self._settings = {}
        self._shots = 0
        self._windows = []
        self._window_programs = {}
        self._sounds = 0
        self._started = time.monotonic()

    # --- the world around the application ----------------------------------------------------------
    @property
    def home(self):
        return self.desktop.home

    @property
    def data_folder(self):
        return self.desktop.data_folder

    def set_settings(self, **values):
        """Stored settings the application reads at start ("ai/anthropicBaseUrl" as ai__anthropicBaseUrl)."""
        for key, value in values.items():
            self._settings[key.replace("__", "/")] = value
        parser = configparser.RawConfigParser()
        parser.optionxform = str
        if os.path.exists(self.desktop.config_file):
            parser.read(self.desktop.config_file)
        for key, value in self._settings.items():
            section, _, option = key.rpartition("/")
            section = section or "General"
            if not parser.has_section(section):
                parser.add_section(section)
            parser.set(section, option, "true" if value is True else "false" if value is False else str(value))
        os.makedirs(os.path.dirname(self.desktop.config_file), exist_ok=True)
        with open(self.desktop.config_file, "w") as stored:
            parser.write(stored, space_around_delimiters=False)

    def provider(self):
        """A text-generation provider on the loopback that all three cloud providers' addresses point at."""
        from .fakes.provider import FakeProvider
        fake = FakeProvider()
        self._fakes.append(fake)
        self.set_settings(ai__anthropicBaseUrl=fake.base_url, ai__openaiBaseUrl=fake.base_url,
                          ai__geminiBaseUrl=fake.base_url)
        return fake

    def hub(self, **options):
        """The model hub on the loopback, with the models asked for; the application downloads from it."""
        from .fakes.hub import FakeHub
        fake = FakeHub(os.path.join(self.home, "hub"), os.path.join(self.artifacts, "hub.log"), **options)
        self._fakes.append(fake)
        self.set_settings(modelHubEndpoint=fake.endpoint)
        return fake

    def live_stream(self, name, **options):
        from .fakes.hls import LiveStream
        stream = LiveStream(os.path.join(self.home, "streams"), name, **options)
        self._fakes.append(stream)
        return stream

    def open_window(self, title, application="Meeting", size=(800, 500)):
        """Another program's window on the desktop (`otherwindow.py`), its picture changing; returns its X id
        once the window manager shows it."""
        import subprocess
        width, height = size
        program = self.desktop.start_program(
            f"window-{len(self._windows) + 1}",
            [sys.executable, os.path.join(os.path.dirname(__file__), "otherwindow.py"), title, application,
             str(width), str(height)], stdout=subprocess.PIPE)
        self._windows.append(program)
        line = program.stdout.readline().decode().split()
        if len(line) != 2 or line[0] != "shown":
            raise ScenarioFailure(f"the window {title!r} did not show")
        window = int(line[1])
        self._window_programs[window] = program
        return window

    def close_window(self, window):
        """Ends the program of a window `open_window` showed, so its window is destroyed, as a meeting program
        closes its window."""
        program = self._window_programs.pop(window)
        program.terminate()
        program.wait(timeout=CEILING_SECONDS)

    def play(self, sound, into):
        """Plays a sound file into a sink of the sound server ("quillora_test_mic_feed" is what the microphone
        hears, "quillora_test_speakers" what the call sounds like); returns the player, which plays until
        the file ends or is ended."""
        self._sounds += 1
        return self.desktop.start_program(f"sound-{self._sounds}", ["paplay", f"--device={into}", sound])

    def skip_onboarding(self):
        """Starts as a user who went through the first-run pages before."""
        self.set_settings(onboardingComplete=True)

    # --- steps -------------------------------------------------------------------------------------
    @contextlib.contextmanager
    def step(self, what):
        print(f"[{time.monotonic() - self._started:6.1f} s] {what}", flush=True)
        yield

    def screenshot(self, label):
        self._shots += 1
        path = os.path.join(self.artifacts, f"{self._shots:02d}-{label}.png")
        self.screen.save(path)
        return path

    def _failure_note(self):
        shot = self.screenshot("failure")
        outline = os.path.join(self.artifacts, "failure-accessible.txt")
        try:
            with open(outline, "w") as written:
                written.write(self.app.accessible.outline() if self.app.accessible else "")
        except Exception as error:
            outline = f"(no outline: {error})"
        return f"; the screen then: {shot}; its controls: {outline}"

    def wait_until(self, condition, what, timeout=CEILING_SECONDS, interval=0.1):
        return wait_until(condition, what, timeout=timeout, interval=interval, on_timeout=self._failure_note)

    # --- the user's eyes ---------------------------------------------------------------------------
    def find(self, **criteria):
        return self.app.accessible.find(**criteria)

    def find_all(self, **criteria):
        return self.app.accessible.find_all(**criteria)

    def wait_for(self, timeout=CEILING_SECONDS, enabled=False, **criteria):
        """A control on the screen that matches (name=, role=, name_like=, predicate=, within=)."""
        def found():
            control = self.find(**criteria)
            return control if control is not None and (not enabled or control.enabled) else None
        return self.wait_until(found, _described(criteria, enabled), timeout=timeout)

    def wait_gone(self, timeout=CEILING_SECONDS, **criteria):
        self.wait_until(lambda: self.find(**criteria) is None, _described(criteria) + " to go away", timeout=timeout)

    def expect_text(self, pattern, timeout=CEILING_SECONDS):
        """Some control on the screen whose name or text matches the regular expression."""
        import re

        def shown():
            for control in self.find_all(predicate=lambda c: bool(c.name)):
                if re.search(pattern, control.name):
                    return control
            return None
        return self.wait_until(shown, f"a text matching {pattern!r} on the screen", timeout=timeout)

    def nearest(self, to, **criteria):
        """Of the controls that match, the one nearest to `to` (the Save button beside a field, say)."""
        x, y = to.center

        def distance(control):
            cx, cy = control.center
            return (cx - x) ** 2 + (cy - y) ** 2
        return self.wait_until(lambda: min(self.find_all(**criteria), key=distance, default=None),
                               _described(criteria) + f" near {to.describe()}")

    def below(self, anchor, **criteria):
        """Of the controls that match, the first one under `anchor` (a form's field under its heading)."""
        _, top, _, height = anchor.extents

        def first_below():
            under = [c for c in self.find_all(**criteria) if c.extents[1] >= top + height]
            return min(under, key=lambda c: c.extents[1], default=None)
        return self.wait_until(first_below, _described(criteria) + f" below {anchor.describe()}")

    def wait_still(self, find, what, reads=3):
        """The control `find()` gives once its place on the screen stayed the same over `reads` looks in a
        row: a list that scrolls smoothly, or a drawing whose layout still moves, stopped."""
        places = []

        def still():
            control = find()
            if control is None:
                places.clear()
                return None
            places.append(control.extents)
            del places[:-reads]
            return control if len(places) == reads and len(set(places)) == 1 and places[0][2] > 0 else None
        return self.wait_until(still, f"{what} to stop moving")

    def window(self, name=None, name_like=None, timeout=CEILING_SECONDS):
        """One of the application's windows (a frame or a dialog) by its title."""
        import re

        def shown():
            for window in self.app.accessible.windows():
                if (name is not None and window.name == name) or (name_like and re.search(name_like, window.name)):
                    return window
            return None
        return self.wait_until(shown, f"the window {name or name_like!r}", timeout=timeout)

    # --- the user's hands --------------------------------------------------------------------------
    def click(self, control=None, timeout=CEILING_SECONDS, **criteria):
        """Clicks the middle of a control on the screen, found (and waited for, enabled) if not given."""
        if control is None:
            control = self.wait_for(timeout=timeout, enabled=True, **criteria)
        x, y = control.center
        self.input.click(x, y)
        return control

    def scroll_to(self, over, max_turns=60, **criteria):
        """Turns the wheel over the control `over` (a scrolling panel) until a control that matches is on
        the screen, as a user scrolls to find it; returns it."""
        x, y = over.center
        for _ in range(max_turns):
            control = self.find(**criteria)
            if control is not None:
                return self.scroll_into_view(over, control)
            self.input.wheel(x, y, -1)
        return self.wait_for(timeout=1, **criteria)

    def scroll_into_view(self, over, control, max_turns=60):
        """Turns the wheel over `over` until `control` lies whole within it and on the screen. A turn starts
        a flick that goes on after it: each look at the control waits for it to come to rest, or turns made
        while it still moves carry it past, back and forth."""
        x, y = over.center
        _, panel_top, _, panel_height = over.extents
        bottom = min(panel_top + panel_height, self.screen.height)
        for _ in range(max_turns):
            _, top, _, height = self.wait_still(lambda: control, control.describe()).extents
            if top + height > bottom:
                self.input.wheel(x, y, -1)
            elif top < panel_top:
                self.input.wheel(x, y, 1)
            else:
                return control
        raise ScenarioFailure(f"could not scroll {control.describe()} into view within {over.describe()}")

    def press(self, *keys):
        self.input.key(*keys)

    def type(self, text):
        self.input.type(text)

    def type_into(self, control, text):
        """Clicks into a text field and types, once it has the keyboard's focus."""
        self.click(control)
        self.wait_until(lambda: control.focused, f"{control.describe()} to take the keyboard's focus")
        self.type(text)

    # --- the end -----------------------------------------------------------------------------------
    def close(self):
        try:
            if self.app.running:
                self.screenshot("last")
        except Exception:
            pass
        with said_if_slow("the application to stop"):
            self.app.stop()
        for fake in reversed(self._fakes):
            with said_if_slow(f"{type(fake).__name__} to close"):
                try:
                    fake.close()
                except Exception:
                    pass
        self.screen.close()
        with said_if_slow("the desktop to close"):
            self.desktop.close()


def _described(criteria, enabled=False):
    parts = [f"{key}={value!r}" for key, value in criteria.items() if key not in ("predicate", "within")]
    return ("an enabled " if enabled else "a ") + "control on the screen with " + ", ".join(parts)


def run(name):
    """Runs one entry; returns the process's exit status."""
    module = name.split(".", 1)[0]
    __import__(f"scenarios.{module}")
    function = ENTRIES.get(name)
    if function is None:
        print(f"no scenario entry named {name!r}", file=sys.stderr)
        return 2
    scenario = Scenario(name)
    try:
        function(scenario)
        print(f"passed; screenshots in {scenario.artifacts}")
        return 0
    except ScenarioFailure as failure:
        print(f"FAILED: {failure}", file=sys.stderr)
        return 1
    except Exception:
        note = scenario._failure_note()
        import traceback
        traceback.print_exc()
        print(f"FAILED{note}", file=sys.stderr)
        return 1
    finally:
        scenario.close()
