#!/usr/bin/python3
"""Runs one scenario entry: run.py <module>.<entry> (README.md)."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness.scenario import run  # noqa: E402

if __name__ == "__main__":
    if len(sys.argv) != 2:
        print("usage: run.py <module>.<entry>", file=sys.stderr)
        sys.exit(2)
    sys.exit(run(sys.argv[1]))
