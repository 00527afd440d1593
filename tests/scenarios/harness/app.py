"""The built application, started as `make run` starts it, in the scenario's desktop."""

import os
import signal
import subprocess

from .accessible import Application
from .desktop import stop_process
from .waiting import wait_until


class Quillora:
    def __init__(self, desktop, binary, artifacts):
        self._desktop = desktop
        self._binary = binary
        self._artifacts = artifacts
        self._process = None
        self._starts = 0
        self.accessible = None

    @property
    def running(self):
        return self._process is not None and self._process.poll() is None

    @property
    def pid(self):
        return self._process.pid

    def start(self, *arguments):
        """Starts the application (with a file to open, say) and waits for its main window."""
        self._starts += 1
        env = dict(self._desktop.env)
        # `make run` turns the web engine's sandbox off only for root, which it refuses otherwise.
        if os.getuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        log = open(os.path.join(self._artifacts, f"quillora-{self._starts}.log"), "wb")
        # Started from the home folder, as a desktop launcher starts it.
        self._process = subprocess.Popen([self._binary, *arguments], env=env, cwd=self._desktop.home, stdout=log,
                                         stderr=subprocess.STDOUT, process_group=0)
        self.accessible = Application("Quillora", pid=self._process.pid)
        wait_until(lambda: self._main_window_showing(), "Quillora's main window",
                   on_timeout=self._exit_note)
        return self

    def _main_window_showing(self):
        if not self.running:
            raise AssertionError(f"Quillora ended at start with status {self._process.returncode}"
                                 f"{self._exit_note()}")
        return any(window.role == "frame" and window.name.startswith("Quillora")
                   for window in self.accessible.windows())

    def _exit_note(self):
        return f"; its output is in {self._artifacts}/quillora-{self._starts}.log"

    def wait_for_exit(self, what="Quillora to quit", timeout=60):
        wait_until(lambda: not self.running, what, timeout=timeout)
        return self._process.returncode

    def kill(self):
        """Ends it as a crash or `kill -9` would: no chance to save anything."""
        os.killpg(self._process.pid, signal.SIGKILL)
        self._process.wait()

    def terminate(self):
        """SIGTERM, as a logout sends it."""
        self._process.send_signal(signal.SIGTERM)

    def stop(self):
        if self._process is not None:
            stop_process(self._process)
