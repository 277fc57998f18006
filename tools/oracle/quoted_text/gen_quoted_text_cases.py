#!/usr/bin/python3
"""Python's repr of given texts holding characters that are not printable,
and the code points str.isprintable refuses. Writes quoted_text_cases.json
beside this script.

"cases": each given text as the hexadecimal of its UTF-8 bytes and the repr
CPython writes for it. A byte that is not UTF-8 cannot be in a Python str;
the text is decoded with the "surrogateescape" handler, which turns such a
byte into the code point U+DC00 + byte, and repr writes that as \\udcNN: the
form the messages give a broken byte.

"not_printable": the ranges [first, last] of code points for which
str.isprintable is false, over the whole code space, under the Unicode
version of this Python ("unicode"). A later Unicode version assigns some of
them, which the tests allow for by the age of the character.

Run: /usr/bin/python3 tools/oracle/quoted_text/gen_quoted_text_cases.py
"""
import json
import os
import sys
import unicodedata

TEXTS = [
    ("zero-width space in a quantity", "5000\u200b Hz".encode()),
    ("right-to-left override", "5000 Hz\u202e".encode()),
    ("left-to-right mark", "\u200e5000 Hz".encode()),
    ("byte order mark", "\ufeff5000 Hz".encode()),
    ("no-break space", "5000\u00a0Hz".encode()),
    ("line separator", "5000\u2028Hz".encode()),
    ("paragraph separator", "5000\u2029Hz".encode()),
    ("tab, line feed, carriage return", b"5\t0\n0\r0"),
    ("NUL and DEL", b"\x005\x7f"),
    ("next line U+0085", "\u00854\u0085".encode()),
    ("soft hyphen", "50\u00ad00".encode()),
    ("ideographic space", "5000\u3000Hz".encode()),
    ("ogham space mark", "5\u16800".encode()),
    ("thin space", "12\u2009345".encode()),
    ("word joiner and invisible times", "5\u2060x\u2062y".encode()),
    ("language tag", "a\U000e0001b".encode()),
    ("unassigned U+0378", "a\u0378b".encode()),
    ("unassigned U+E0080", "a\U000e0080b".encode()),
    ("noncharacter U+FFFE", "a\ufffeb".encode()),
    ("noncharacter U+10FFFF", "a\U0010ffffb".encode()),
    ("private use U+E000", "a\ue000b".encode()),
    ("private use U+F0000", "a\U000f0000b".encode()),
    ("printable: letters, marks, symbols", "\u03a3\u0301 \u00e9 \u221e \u2026 \U0001f600 \u00ff".encode()),
    ("quote chosen by the text", "it's\u200b".encode()),
    ("both quotes", "a'b\"c\u200b".encode()),
    ("backslash before an escape", "\\u200b\u200b\\".encode()),
    ("a broken byte", b"5000\xff Hz"),
    ("a stray continuation byte", b"\x805"),
    ("a truncated sequence", b"5\xe2\x80 Hz"),
    ("an encoded surrogate", b"a\xed\xa0\x80b"),
    ("an overlong slash", b"a\xc0\xafb"),
    ("past U+10FFFF", b"a\xf4\x90\x80\x80b"),
    ("a broken byte next to U+0085", b"\x85\xc2\x85"),
]


def main():
    cases = []
    for name, raw in TEXTS:
        text = raw.decode("utf-8", "surrogateescape")
        cases.append({"name": name, "hex": raw.hex(), "repr": repr(text)})
    ranges = []
    for cp in range(0x110000):
        if chr(cp).isprintable():
            continue
        if ranges and ranges[-1][1] == cp - 1:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp])
    out = {
        "python": sys.version.split()[0],
        "unicode": unicodedata.unidata_version,
        "cases": cases,
        "not_printable": ranges,
    }
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "quoted_text_cases.json")
    with open(path, "w", encoding="utf-8") as f:
        json.dump(out, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
