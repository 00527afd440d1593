"""The model hub on the loopback (tests/scenarios/fakehub): tiny random-weight models served with the
hub's real revision, HEAD, redirect and Range protocol."""

import os
import subprocess

from ..desktop import stop_process


class FakeHub:
    def __init__(self, folder, log, whisper=True, llm=False, throttle_ms=None, whisper_small_shape=False):
        binary = os.environ["QUILLORA_FAKEHUB"]
        arguments = [binary, folder]
        if whisper:
            arguments.append("--whisper")
        if whisper_small_shape:
            arguments.append("--whisper-small-shape")
        if llm:
            arguments.append("--llm")
        if throttle_ms:
            arguments += ["--throttle-ms", str(throttle_ms)]
        os.makedirs(folder, exist_ok=True)
        # Its complaints go to a log of the scenario's, not to the run's output: nothing the scenario
        # starts may hold that open once the scenario is over.
        with open(log, "wb") as complaints:
            self._process = subprocess.Popen(arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                             stderr=complaints, process_group=0)
        line = self._process.stdout.readline().decode().split()
        if len(line) != 2 or line[0] != "endpoint":
            raise RuntimeError("the model hub on the loopback did not start")
        self.endpoint = line[1]

    def close(self):
        self._process.stdin.close()
        stop_process(self._process)
