"""What the player's controls bar shows, read as a user reads it."""

import re


def time_label(seconds):
    """A length as the controls bar shows it: minutes and two-digit seconds."""
    return f"{seconds // 60}:{seconds % 60:02d}"


def shown_seconds(s, length_seconds):
    """The position the controls bar shows ("0:12 / 0:20") for a file `length_seconds` long, in whole seconds."""
    pattern = rf"^(\d+):(\d\d) / {re.escape(time_label(length_seconds))}$"
    minutes, seconds = re.match(pattern, s.wait_for(name_like=pattern).name).groups()
    return int(minutes) * 60 + int(seconds)
