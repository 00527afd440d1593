#!/usr/bin/env python3
"""Fails when README.md or a page of docs/ names a path of the tree that does not
exist, so the pages cannot drift from the code they describe.

A path is checked where the page writes it as code (in backticks, a fenced block
or an indented block) and it begins with one of the tree's top-level entries
("src/…", "tests/…", ".ci/run"); anything else in code (a command, a setting, a
folder of the user's home, a member of a pack) is not a path of the tree. "<name>"
and "…" in a path stand for any one name, and "*" for any part of one, as in a glob. Relative link targets are checked too,
from the page's own folder.

    check_doc_paths.py SOURCE_DIR"""

import pathlib
import re
import sys

FENCE = re.compile(r"^\s*```")
INLINE = re.compile(r"`([^`\n]+)`")
LINK = re.compile(r"\]\(([^)\s]+)\)")
PLACEHOLDER = re.compile(r"<[^<>/]*>|…")
GLOB = re.compile(r"<[^<>/]*>|…|\*")
# What may close a word of code without being part of the path.
TRAILING = ".,;:)'\""


def code_lines(text):
    """(line number, code) for each line's code: a fenced or indented block's
    whole line, else the line's backtick spans."""
    in_fence = False
    previous_blank = True
    in_indented = False
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            in_fence = not in_fence
            continue
        if in_fence:
            yield number, line
            continue
        indented = line.startswith("    ") and line.strip() != ""
        in_indented = indented and (previous_blank or in_indented)
        previous_blank = line.strip() == ""
        if in_indented:
            yield number, line
            continue
        for span in INLINE.findall(line):
            yield number, span


def tree_paths(code, top_level):
    for word in code.split():
        word = word.rstrip(TRAILING)
        head = word.split("/", 1)[0]
        if "/" in word and head in top_level:
            yield word


def exists(root, path):
    if not GLOB.search(path):
        return (root / path).exists()
    pattern = PLACEHOLDER.sub("*", path).rstrip("/")
    return any(root.glob(pattern))


def missing_in(page, root, top_level):
    text = page.read_text(encoding="utf-8")
    for number, code in code_lines(text):
        for path in tree_paths(code, top_level):
            if not exists(root, path):
                yield number, path
    for number, line in enumerate(text.splitlines(), 1):
        for target in LINK.findall(line):
            target = target.split("#", 1)[0]
            if not target or re.match(r"^[a-z]+:", target):
                continue
            if not (page.parent / target).exists():
                yield number, target


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    top_level = {entry.name for entry in root.iterdir() if entry.name != ".git"}
    pages = [root / "README.md", *sorted((root / "docs").glob("*.md"))]
    failures = []
    for page in pages:
        for number, path in missing_in(page, root, top_level):
            failures.append(f"{page.relative_to(root)}:{number}: no such path in the tree: {path}")
    for failure in failures:
        print(failure)
    if failures:
        return 1
    print(f"every path named in {len(pages)} pages exists")
    return 0


if __name__ == "__main__":
    sys.exit(main())
