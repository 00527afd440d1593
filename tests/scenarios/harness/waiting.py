"""Waiting on what a user would see: a condition polled until it holds or a ceiling passes."""

import contextlib
import os
import time


class ScenarioFailure(AssertionError):
    """A step that did not happen: says what was awaited, and where the screenshot of that moment is."""


def time_factor():
    """Slows every ceiling on a machine known to be slow (the stress runs set it); 1 by default."""
    try:
        return max(1.0, float(os.environ.get("QUILLORA_TEST_TIME_FACTOR", "1")))
    except ValueError:
        return 1.0


# A window's first frame, a web engine's answer, a download from the loopback: a slow or busy
# machine takes longer, never this long.
CEILING_SECONDS = 60.0


def wait_until(condition, what, timeout=CEILING_SECONDS, interval=0.1, on_timeout=None):
    """Polls `condition` until it returns something truthy and returns that; raises ScenarioFailure
    naming `what` once `timeout` seconds (times the slowdown factor) have passed. `on_timeout` may add
    to the message (a screenshot's path)."""
    deadline = time.monotonic() + timeout * time_factor()
    last_error = None
    while True:
        try:
            value = condition()
            if value:
                return value
            last_error = None
        except ScenarioFailure:
            raise
        except Exception as error:  # a control that went away mid-query: ask again
            last_error = error
        if time.monotonic() >= deadline:
            message = f"waited {timeout * time_factor():.0f} s for {what}"
            if last_error is not None:
                message += f" (last error: {last_error})"
            if on_timeout is not None:
                message += on_timeout()
            raise ScenarioFailure(message)
        time.sleep(interval)


@contextlib.contextmanager
def said_if_slow(what):
    """Says so when a step of a scenario's closing takes long, as on a busy machine, so that the run's log
    shows where the time after the scenario went."""
    started = time.monotonic()
    yield
    took = time.monotonic() - started
    if took >= 5:
        print(f"closing: waited {took:.0f} s for {what}", flush=True)
