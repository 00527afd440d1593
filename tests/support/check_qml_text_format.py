#!/usr/bin/env python3
"""Fails when a Text, Label, TextEdit or TextArea in our QML does not state its
textFormat. Text from records, transcripts, OCR and AI replies must be shown as
plain text; stating the format on every one of them keeps a rich-text default
from slipping in unnoticed.

Also fails when a plain Text does not say what a screen reader makes of it: unlike
a Label, Qt Quick's Text is not on the accessibility bus unless it has a role
(`Accessible.role: Accessible.StaticText`), or is left out on purpose
(`Accessible.ignored: true`, as a symbol drawn from the icon font)."""

import pathlib
import re
import sys

from sourcetext import strip_comments_and_strings

TYPES = ("Text", "Label", "TextEdit", "TextArea")
OPENING = re.compile(r"(?<![\w.])(%s)\s*\{" % "|".join(TYPES))
STATES_FORMAT = re.compile(r"(?<![\w.])textFormat\s*:")
STATES_ACCESSIBILITY = re.compile(r"(?<![\w.])Accessible\.(role|ignored)\s*:")


def block_body_at_depth_one(text: str, open_brace: int) -> str:
    """The text of the block opened at `open_brace`, without its nested blocks."""
    depth, body = 0, []
    for k in range(open_brace, len(text)):
        c = text[k]
        if c == "{":
            depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0:
                break
        elif depth == 1:
            body.append(c)
    return "".join(body)


def offenders(path: pathlib.Path):
    text = strip_comments_and_strings(path.read_text(encoding="utf-8"), "\"'`")
    for match in OPENING.finditer(text):
        body = block_body_at_depth_one(text, match.end() - 1)
        line = text.count("\n", 0, match.start()) + 1
        if not STATES_FORMAT.search(body):
            yield f"{path}:{line}: {match.group(1)} without textFormat"
        if match.group(1) == "Text" and not STATES_ACCESSIBILITY.search(body):
            yield f"{path}:{line}: Text without an accessible role"


def main(roots):
    found = [o for root in roots for path in sorted(pathlib.Path(root).rglob("*.qml")) for o in offenders(path)]
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} text item(s) to mend: state Text.PlainText unless the text is sanitised, and give a "
              "plain Text Accessible.role: Accessible.StaticText (or Accessible.ignored: true for a symbol)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:] or ["src"]))
