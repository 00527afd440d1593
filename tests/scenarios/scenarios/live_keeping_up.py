"""Five live streams watched at once for a minute, with a speech model as large as the small one (random
weights, so no window sounds like speech to it), on four cores: every stream's transcript keeps growing
at the same pace, and no tile says its transcript is far behind."""
import os
import re
import time

from harness import entry

STREAMS = 5
WATCHED_SECONDS = 60
LAG = re.compile(r"^Transcript (\d+) s behind")


def first_cores(count):
    """The first `count` cores this process may run on."""
    return set(sorted(os.sched_getaffinity(0))[:count])


def add_stream(s, url, title):
    s.click(name="Add Stream", role="push button")
    s.type_into(s.wait_for(role="text", name="Stream address"), url)
    s.type_into(s.wait_for(role="text", name="Title"), title)
    s.click(name="Start Monitoring", role="push button")
    s.wait_for(name=title, role="label")


def main_thread_cpu_seconds(pid):
    """The CPU time of the process's first thread, its GUI thread, from /proc."""
    with open(f"/proc/{pid}/task/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def segment_counts(s, sessions, since):
    """Each session's transcript segments stored from `since` (whole Unix seconds) on."""
    return {title: s.library.count("live_transcript_segments", "videoId = ? AND createdAt >= ?", session, since)
            for title, session in sessions.items()}


@entry("five_streams_keep_up_for_a_minute")
def five_streams_keep_up_for_a_minute(s):
    s.skip_onboarding()
    s.hub(whisper=True, whisper_small_shape=True)
    streams = [s.live_stream(f"stream{i}", tone_hz=300 + 80 * i) for i in range(STREAMS)]
    # The streams' servers stand for the world outside; the application and what it starts get four cores.
    os.sched_setaffinity(0, first_cores(4))
    s.app.start()

    with s.step("open the live monitor and add five streams"):
        s.click(name="Live", role="push button")
        s.window(name="Live Monitor")
        for i, stream in enumerate(streams):
            add_stream(s, stream.url, f"Stream {i + 1}")

    with s.step("the speech model downloads and every stream gets its first segment"):
        s.wait_until(lambda: s.library.count("live_sessions") == STREAMS, "the five sessions to be stored")
        sessions = {row["title"]: row["id"] for row in s.library.rows("SELECT id, title FROM live_sessions")}
        s.wait_until(lambda: min(segment_counts(s, sessions, 0).values()) > 0,
                     "a transcript segment for every stream", timeout=180)
        s.screenshot("transcribing")

    with s.step("watch for a minute; no tile says its transcript is 15 s behind"):
        since = int(time.time()) + 1
        gui_before, started = main_thread_cpu_seconds(s.app.pid), time.monotonic()
        longest_lag = 0

        def minute_watched():
            """Notes the lag every tile shows; true once the minute is up."""
            nonlocal longest_lag
            for label in s.find_all(role="label", name_like=LAG.pattern):
                longest_lag = max(longest_lag, int(LAG.match(label.name).group(1)))
            return time.monotonic() >= started + WATCHED_SECONDS

        # Read once a second: walking the accessibility tree costs the application's GUI thread too.
        s.wait_until(minute_watched, "the minute to pass", timeout=WATCHED_SECONDS * 3, interval=1.0)
        counts = segment_counts(s, sessions, since)
        gui_share = (main_thread_cpu_seconds(s.app.pid) - gui_before) / (time.monotonic() - started)
        s.screenshot("after_a_minute")
        print(f"segments per stream in the minute: {counts}; longest lag shown: {longest_lag} s; "
              f"GUI thread: {gui_share:.2f} of a core; load average {os.getloadavg()[0]:.1f}", flush=True)
        assert longest_lag < 15, f"a tile said its transcript was {longest_lag} s behind"
        assert min(counts.values()) >= 10, f"a stream stored fewer than 10 segments in the minute: {counts}"
        assert max(counts.values()) <= 1.2 * min(counts.values()), f"the streams were served unevenly: {counts}"
