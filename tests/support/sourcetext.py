"""Reading source text for the source checks: comments and literals blanked out,
offsets and line breaks kept, so what a check finds is code and its line is right."""

import re


def strip_comments_and_strings(source: str, quotes: str, digit_separator: bool = False) -> str:
    """Blanks out // and /* */ comments and literals opened by any of `quotes`.
    With `digit_separator`, a ' after a letter or digit is C++'s digit separator
    (1'000), not the start of a character literal."""
    out = []
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            end = source.find("\n", i)
            end = n if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(re.sub(r"[^\n]", " ", source[i:end]))
            i = end
        elif c in quotes and not (digit_separator and c == "'" and i > 0 and source[i - 1].isalnum()):
            j = i + 1
            while j < n and source[j] != c:
                j += 2 if source[j] == "\\" else 1
            out.append(c + re.sub(r"[^\n]", " ", source[i + 1:j]) + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)
