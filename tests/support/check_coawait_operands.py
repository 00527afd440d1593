#!/usr/bin/env python3
"""Fails when the operand of a co_await in our C++ holds a lambda or a braced
temporary. GCC 12 destroys such temporaries of a co_await expression twice: a
lambda's captures are released twice (a shared_ptr's count drops to nothing
while the object is still in use), an aggregate's members are destroyed twice.
What an awaited call needs is made first, as a named local, and the awaitable
is a named local too."""

import pathlib
import re
import sys

from sourcetext import strip_comments_and_strings

AWAIT = re.compile(r"(?<![\w.])co_await\b")
# A '[' that starts a lambda rather than indexing: nothing that could be indexed before it.
LAMBDA = re.compile(r"(?:^|[(,=?:&|!+\-*/<>])\s*\[[^\[\]]*\]\s*[({]")


def operand_at(text: str, start: int) -> str:
    """The expression after a co_await: up to a ';' or ',' at its own depth, or the
    bracket that closes the one it stands in."""
    depth = 0
    i = start
    while i < len(text):
        c = text[i]
        if c in "([{":
            depth += 1
        elif c in ")]}":
            if depth == 0:
                break
            depth -= 1
        elif c in ";," and depth == 0:
            break
        i += 1
    return text[start:i]


def problems(path: pathlib.Path):
    text = strip_comments_and_strings(path.read_text(encoding="utf-8"), "\"'", digit_separator=True)
    for match in AWAIT.finditer(text):
        operand = operand_at(text, match.end())
        if "{" in operand or LAMBDA.search(operand):
            line = text.count("\n", 0, match.start()) + 1
            yield line, " ".join(operand.split())


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    failures = 0
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h") or not path.is_file():
            continue
        for line, operand in problems(path):
            print(f"{path}:{line}: co_await of a temporary built in place: {operand}")
            failures += 1
    if failures:
        print(f"{failures} co_await operand(s) build a lambda or braced temporary; make it a named local first")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
