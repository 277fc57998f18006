#!/usr/bin/python3
"""Reference results of Python's re for the engine's regex operations.

Writes regex_cases.json: one record per (pattern, subject) with the results
of search, match and fullmatch at several positions (group spans in
characters), findall at several positions, split with several maxsplit values
and sub with a few templates.

The engine differs from CPython on purpose in one place: after a match it
skips an empty match that touches the end of the previous match (CPython 3.7+
keeps it), and findall from a later position never retries at the same
offset. Each operation is therefore also run by that rule on top of CPython's
own search; an operation is written only where the two agree.

Run with Debian's /usr/bin/python3:
  /usr/bin/python3 tools/oracle/regex/gen_regex.py > tools/oracle/regex/regex_cases.json
"""
import json
import re
import sys

PATTERNS = [
    (r"abc", ["abc", "xabcabc", "ab", ""]),
    (r"a$", ["xa", "xa\n", "a\nb", "a\n\n"]),
    (r"abc\Z", ["abc", "abc\n", "xabc"]),
    (r"^b", ["ab", "b", "ba"]),
    (r"\Ab", ["ab", "bb"]),
    (r"b", ["ab", "abb", "aaa"]),
    (r"x*", ["axb", "xx", "", "axxbx"]),
    (r"x+", ["axb", "xxaxx", "b"]),
    (r",", ["a,b,,c", ",", "abc", ",a,"]),
    (r"(,)", ["a,b,,c", ",,"]),
    (r"(a)(b)?", ["ac", "abab", "a"]),
    (r"a(b)?", ["a", "ab", "aab"]),
    (r"(?P<year>\d+)-(\d+)", ["2024-05", "x 1999-12 y 2000-01", "no"]),
    (r"(?P<k>\w+)=(?P<v>[^;]*);?", ["a=1;b=;c=3", "key=value"]),
    (r"l+", ["héllo", "hello", "llama"]),
    (r"é+", ["héllo", "ééé", "e"]),
    (r"\w+", ["日本語 テキスト", "héllo wörld", "a_b c9", "ü1 ß2"]),
    (r"\d+", ["a1b22c333", "٣٤ and 12", "none"]),
    (r"\s+", ["a b\tc\nd", "  lead", "trail  "]),
    (r"\bfoo\b", ["foo foobar barfoo foo", "foo"]),
    (r"[a[b]+", ["ab[[c", "x[y"]),
    (r"[]x]+", ["a]x]b", "]]"]),
    (r"[^]x]+", ["a]xbc", "x]"]),
    (r"x{,3}", ["xxxxx", "axb"]),
    (r"x{2,}", ["x xx xxx", "xxxxx"]),
    (r"x{2,3}", ["xxxxxxx", "xx x"]),
    (r"x{2}", ["xxxxx"]),
    (r"x{}", ["x{}", "x"]),
    (r"x{a}", ["x{a}", "xa"]),
    (r"a}", ["a}b", "ab"]),
    (r"a\{", ["a{", "a"]),
    (r"a|ab", ["ab", "abab", "b"]),
    (r"(a|ab)(c|bcd)(d*)", ["abcd", "abcdd"]),
    (r"a.*?b", ["aXbYb", "ab", "a\nb"]),
    (r"a.*b", ["aXbYb", "a\nb"]),
    (r"(?s)a.*b", ["a\nb"]),
    (r"(?i)straße", ["STRASSE Straße STRAßE", "straße"]),
    (r"(?i)[a-z]+", ["Hello World", "ÀBC"]),
    (r"(\w)\1", ["hello", "aabbcc", "abc"]),
    (r"(?P<c>.)(?P=c)", ["xyyzz", "none"]),
    (r"(?<=a)b", ["ab cb ab", "b"]),
    (r"(?<!a)b", ["ab cb b"]),
    (r"\w+(?=!)", ["hi! there! x"]),
    (r"\w+(?!\w|!)", ["hi! there x"]),
    (r"\.", ["a.b.c", "abc"]),
    (r"\(([^)]*)\)", ["f(x) g(y, z) h()", "()"]),
    (r"[.]", ["a.b"]),
    (r"\$\d+", ["cost $12 or $3"]),
    (r"^$", ["", "\n", "a"]),
    (r"$", ["ab", "ab\n", ""]),
    (r"^", ["ab", ""]),
    (r"a?", ["aab", "bab", ""]),
    (r"(a?)(b?)", ["ab", "ba", "c"]),
    (r"(a)|(b)", ["ab", "ba", "c"]),
    (r"((a)(b)?)+", ["aab", "abab"]),
    (r"\s*,\s*", ["a , b,c ,d"]),
    (r"[à-ÿ]+", ["café crème", "plain"]),
    (r"😀+", ["a😀😀b😀", "😀"]),
    (r".", ["a😀é", ""]),
    (r"[^a]", ["aba😀"]),
    (r"(\d+)\s*(kHz|Hz|MHz)", ["10 kHz, 5Hz and 3 MHz", "Hz"]),
    (r"(?P<a>x)|(?P<b>y)", ["xy", "yx"]),
    (r"\\", ["a\\b\\", "none"]),
    (r"[-+]?\d*\.?\d+(?:[eE][-+]?\d+)?", ["1.5e3 -2 +.5 7E-2 x", ".", "3."]),
    (r"(?:ab)+", ["ababab abx", "ba"]),
    (r"a{3}|b", ["aaaab", "aaa"]),
    (r"\w+@\w+\.com", ["me@x.com, you@y.com"]),
    ("(?x) a b # comment\n c", ["abc", "a b c"]),
]

POSITIONS = [0, 1, 2, 3, 5, 10, -1]
MAXSPLITS = [0, 1, 2, -1]


def spans(m):
    if m is None:
        return None
    return [list(m.span(g)) if m.span(g) != (-1, -1) else None for g in range(m.re.groups + 1)]


def collect(rx, text):
    """All matches by the engine's rule, through CPython's own search."""
    out, off, prev = [], 0, None
    while off <= len(text):
        m = rx.search(text, off)
        if m is None:
            break
        s, e = m.span()
        if e > s:
            off = e
        else:
            off = e + 1
            if prev == e:
                continue
        prev = e
        out.append(m)
    return out


def collect_from(rx, text, pos):
    out, start = [], pos
    while start <= len(text):
        m = rx.search(text, start)
        if m is None:
            break
        s, e = m.span()
        start = e if e > s else e + 1
        out.append(m)
    return out


def same(a, b):
    return [m.span() for m in a] == [m.span() for m in b]


def templates(rx):
    ts = ["-", "[\\g<0>]", "<\\n>"]
    if rx.groups >= 1:
        ts += ["<\\1>", "\\g<1>\\g<1>"]
    if rx.groups >= 2:
        ts += ["\\2\\1"]
    for name in rx.groupindex:
        ts.append("{\\g<%s>}" % name)
    return ts


def main():
    cases = []
    skipped = 0
    for pattern, subjects in PATTERNS:
        rx = re.compile(pattern)
        try:
            tail = re.compile("(?:" + pattern + r")\Z")
        except re.error:  # a global flag, which CPython wants at the start
            tail = None
        for text in subjects:
            ops = []
            for pos in POSITIONS:
                p = min(max(pos, 0), len(text))
                ops.append(["search", pos, spans(rx.search(text, p))])
                m = rx.match(text, p)
                if p > 0:
                    s = rx.search(text, p)
                    mine = s if s is not None and s.start() == p else None
                    if spans(mine) != spans(m):
                        skipped += 1
                        m = "skip"
                if m != "skip":
                    ops.append(["match", pos, spans(m)])
                f = rx.fullmatch(text, p)
                if p > 0 and tail is None:
                    skipped += 1
                    continue
                if p > 0:
                    s = tail.search(text, p)
                    mine = s if s is not None and s.start() == p else None
                    if spans(mine) != spans(f):
                        skipped += 1
                        continue
                ops.append(["fullmatch", pos, spans(f)])
            everything = collect(rx, text)
            agree = same(everything, list(rx.finditer(text)))
            for pos in POSITIONS:
                p = min(max(pos, 0), len(text))
                mine = everything if p == 0 else collect_from(rx, text, p)
                if (p == 0 and not agree) or not same(mine, list(rx.finditer(text, p))):
                    skipped += 1
                    continue
                ops.append(["findall", pos, rx.findall(text, p)])
            if agree:
                for n in MAXSPLITS:
                    ops.append(["split", n, rx.split(text, maxsplit=max(n, 0))])
                for t in templates(rx):
                    ops.append(["sub", t, rx.sub(t, text)])
            else:
                skipped += 1
            cases.append({"p": pattern, "s": text, "ops": ops})
    json.dump(cases, sys.stdout, ensure_ascii=False, separators=(",", ":"))
    sys.stdout.write("\n")
    print(f"{len(cases)} cases, {sum(len(c['ops']) for c in cases)} operations, "
          f"{skipped} left out where the engine's rule differs", file=sys.stderr)


if __name__ == "__main__":
    main()
