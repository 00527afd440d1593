"""Media files a user might open, made with ffmpeg when a scenario needs them."""

import os
import subprocess


# Longer videos repeat this much of their picture and tone: encoding each second costs a tenth
# of a CPU-second, copying it next to nothing.
ENCODED_SECONDS = 20


def make_video(path, seconds=20, tone_hz=440, size="640x360"):
    """A video with a moving test picture (its frame counter changes every frame) and a tone. One longer
    than ENCODED_SECONDS repeats its start, copied, so that a scenario can have a video that plays on for
    as long as a slow machine may take without paying to encode it."""
    encoded = min(seconds, ENCODED_SECONDS)
    first = path if encoded == seconds else f"{path}.start.mp4"
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size={size}:rate=25:duration={encoded}",
                    "-f", "lavfi", "-i", f"sine=frequency={tone_hz}:sample_rate=48000:duration={encoded}",
                    "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                    first], check=True)
    if first != path:
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-stream_loop", "-1", "-i", first,
                        "-c", "copy", "-t", str(seconds), path], check=True)
        os.remove(first)
    return path


def make_undecodable_video(path, seconds=5):
    """A video that FFmpeg reads (its length, its frames) but GStreamer cannot play: its picture is
    MagicYUV, for which GStreamer has no decoder."""
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"testsrc2=size=320x240:rate=10:duration={seconds}",
                    "-c:v", "magicyuv", path], check=True)
    return path


def write_subtitles(path, cues):
    """A SubRip file beside a video: `cues` are (start seconds, end seconds, text)."""
    def stamp(seconds):
        whole = int(seconds)
        return f"{whole // 3600:02d}:{whole // 60 % 60:02d}:{whole % 60:02d},{int((seconds - whole) * 1000):03d}"

    with open(path, "w", encoding="utf-8") as srt:
        for number, (start, end, text) in enumerate(cues, 1):
            srt.write(f"{number}\n{stamp(start)} --> {stamp(end)}\n{text}\n\n")
    return path


def make_tone(path, seconds=30, tone_hz=660):
    """A WAV file of one steady tone, loud enough for any meter to move."""
    subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y",
                    "-f", "lavfi", "-i", f"sine=frequency={tone_hz}:sample_rate=48000:duration={seconds}",
                    "-ac", "1", path], check=True)
    return path


def probe(path):
    """What ffprobe reads of a media file: its streams (codec, size, duration) and container."""
    import json
    shown = subprocess.run(["ffprobe", "-v", "error", "-print_format", "json", "-show_streams", "-show_format", path],
                           check=True, capture_output=True, text=True)
    return json.loads(shown.stdout)


def loudest_db(path):
    """The loudest sample of a file's sound, in dB below full scale (-91 for digital silence)."""
    import re
    measured = subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-i", path, "-map", "0:a:0",
                               "-af", "volumedetect", "-f", "null", "-"], capture_output=True, text=True)
    found = re.search(r"max_volume: (-?[\d.]+|-inf) dB", measured.stderr)
    if not found:
        raise AssertionError(f"no sound to measure in {path}: {measured.stderr[-400:]}")
    return -91.0 if found.group(1) == "-inf" else float(found.group(1))
