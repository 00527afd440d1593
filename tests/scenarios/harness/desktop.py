"""A desktop of one scenario's own: a fresh home, an X server with a window manager, a session bus
with an unlocked keyring and the accessibility bus a screen reader turns on, and a sound server whose
outputs play into nothing. Everything started here is stopped when the desktop closes."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

from .waiting import ScenarioFailure, said_if_slow, wait_until

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
SOUND_SERVER = os.path.join(SOURCE_DIR, "tests", "support", "test-sound-server")

# The desktop's screen: a common laptop size, small enough that windows which do not fit show it.
DEFAULT_SCREEN = (1440, 900)


class Desktop:
    def __init__(self, artifacts, screen=DEFAULT_SCREEN):
        self.artifacts = artifacts
        self.screen = screen
        self.home = tempfile.mkdtemp(prefix="quillora-scenario-")
        self._children = []  # (name, Popen), stopped in reverse order
        self.env = self._base_environment()
        try:
            self._start_session_bus()
            self._start_keyring()
            self._start_accessibility_bus()
            self._start_x_server()
            self._start_window_manager()
            self._start_sound_server()
        except BaseException:
            self.close()
            raise

    # --- folders of the fresh home ---------------------------------------------------------------
    @property
    def data_folder(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "Quillora")

    @property
    def config_file(self):
        return os.path.join(self.env["XDG_CONFIG_HOME"], "Quillora", "Quillora.conf")

    @property
    def documents_folder(self):
        return os.path.join(self.home, "Documents")

    def _base_environment(self):
        home = self.home
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "USER": os.environ.get("USER", "root"),
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": os.path.join(home, "run"),
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        }
        for folder in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            os.makedirs(env[folder], exist_ok=True)
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        os.makedirs(os.path.join(home, "Documents"), exist_ok=True)
        # One list of GStreamer's plugins for the whole test run, as the other tests share it;
        # the sanitized build's options reach the application as they reach every other test.
        for variable in ("GST_REGISTRY", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if variable in os.environ:
                env[variable] = os.environ[variable]
        return env

    def _spawn(self, name, arguments, **kwargs):
        log = open(os.path.join(self.artifacts, f"{name}.log"), "wb")
        kwargs.setdefault("stdout", log)
        # A process group of its own, to be stopped with all it starts, but the run's session: the
        # kernel schedules each session as a group of its own, and on cores kept busy a new session's
        # first process could wait minutes to run at all.
        process = subprocess.Popen(arguments, env=self.env, stderr=log, process_group=0, **kwargs)
        self._children.append((name, process))
        return process

    def start_program(self, name, arguments, **kwargs):
        """Starts a program of the desktop (another application's window, a sound played) that runs until it
        ends or the desktop closes; its output goes to `<name>.log` unless asked for."""
        return self._spawn(name, arguments, **kwargs)

    def run(self, arguments, **kwargs):
        """Runs a helper program of the desktop (pactl, xprop …) and returns what it printed."""
        return subprocess.run(arguments, env=self.env, check=True, capture_output=True, text=True, **kwargs).stdout

    # --- the services ------------------------------------------------------------------------------
    def _start_session_bus(self):
        bus = self._spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
                          stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise ScenarioFailure("the session bus did not start (scripts/deps installs dbus)")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_keyring(self):
        keyring = self._spawn("keyring", ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        keyring.stdin.write(b"quillora-scenario-keyring")
        keyring.stdin.close()
        wait_until(lambda: self._bus_has("org.freedesktop.secrets"), "the keyring on the session bus")

    def _start_accessibility_bus(self):
        # What a screen reader does when it starts: the accessibility bus, switched on, so
        # applications publish their controls on it.
        self._spawn("a11y-bus", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_until(lambda: self._bus_has("org.a11y.Bus"), "the accessibility bus")
        self.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                  "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                  "variant:boolean:true"])

    def _bus_has(self, name):
        names = self.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"])
        return f'"{name}"' in names

    def _start_x_server(self):
        width, height = self.screen
        read_end, write_end = os.pipe()
        server = self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
                                      "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as said:
            number = said.readline().strip()
        if not number or server.poll() is not None:
            raise ScenarioFailure("the X server did not start (scripts/deps installs xvfb)")
        self.env["DISPLAY"] = f":{number}"

    def _start_window_manager(self):
        # On a busy machine openbox can reach for the new display before it takes
        # connections, and give up; it is started again until the screen is managed.
        manager = None

        def managed():
            nonlocal manager
            if manager is None or manager.poll() is not None:
                manager = self._spawn("openbox", ["openbox", "--sm-disable"])
            return "window id" in self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"])

        wait_until(managed, "the window manager to manage the screen", interval=0.5)

    def _start_sound_server(self):
        folder = os.path.join(self.home, "sound")
        server = self._spawn("sound-server", [SOUND_SERVER, folder], stdout=subprocess.PIPE)
        line = server.stdout.readline().decode().strip()
        if line != "ready":
            raise ScenarioFailure("the sound server did not start (scripts/deps installs pulseaudio)")
        self.env["PULSE_SERVER"] = f"unix:{folder}/run/pulse/native"

    # --- the end -----------------------------------------------------------------------------------
    def close(self):
        for name, process in reversed(self._children):
            with said_if_slow(f"the desktop's {name} to stop"):
                stop_process(process)
        self._children.clear()
        shutil.rmtree(self.home, ignore_errors=True)


def stop_process(process, grace=10.0):
    """Ends a child and everything it started: SIGTERM to its process group, SIGKILL after `grace`."""
    if process.poll() is None:
        try:
            os.killpg(process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
    else:
        # The leader is gone; anything it left in its group goes too.
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass
