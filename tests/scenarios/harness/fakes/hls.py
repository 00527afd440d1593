"""Live streams on the loopback: ffmpeg writes HLS in real time (a moving test picture with its clock,
and a tone) into a folder that a small HTTP server of the stream's own serves, which can be stopped and
started again on the same port, as a stream's server that goes away and comes back."""

import functools
import os
import socket
import subprocess
import threading
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer

from ..desktop import stop_process
from ..waiting import wait_until


class _QuietHandler(SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


class _ReusableServer(ThreadingHTTPServer):
    allow_reuse_address = True
    daemon_threads = True


class LiveStream:
    def __init__(self, folder, name, tone_hz=440):
        self.folder = os.path.join(folder, name)
        os.makedirs(self.folder, exist_ok=True)
        self.name = name
        picture = "testsrc2=size=320x180:rate=15"
        tone = f"sine=frequency={tone_hz}:sample_rate=48000"
        self._ffmpeg = subprocess.Popen(
            ["ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i", picture,
             "-re", "-f", "lavfi", "-i", tone, "-map", "0:v", "-map", "1:a",
             "-c:v", "libx264", "-preset", "ultrafast", "-tune", "zerolatency", "-g", "15", "-keyint_min", "15",
             "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "64k",
             "-f", "hls", "-hls_time", "1", "-hls_list_size", "6", "-hls_flags", "delete_segments+temp_file",
             "-hls_segment_filename", os.path.join(self.folder, "segment%05d.ts"),
             os.path.join(self.folder, "index.m3u8")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, process_group=0)
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        self._server = None
        self.start_server()
        wait_until(lambda: os.path.exists(os.path.join(self.folder, "index.m3u8")), f"ffmpeg to write {name}'s playlist")

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}/index.m3u8"

    def start_server(self):
        handler = functools.partial(_QuietHandler, directory=self.folder)
        self._server = _ReusableServer(("127.0.0.1", self.port), handler)
        threading.Thread(target=self._server.serve_forever, daemon=True).start()

    def stop_server(self):
        """The stream's server goes away: the port refuses connections until start_server()."""
        if self._server is not None:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    def close(self):
        self.stop_server()
        stop_process(self._ffmpeg)
