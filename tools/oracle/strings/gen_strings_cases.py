#!/usr/bin/python3
"""Reference results of string methods, slicing, list insert/pop and set
operations, computed by CPython for the inputs on which the runtime follows
CPython. Writes strings_cases.json beside this script.

Encoding of values: a JSON string is a str, an integer an int, true/false a
bool, null None, an array a list, {"t": [...]} a tuple, {"set": [...]} a set
(compared as a set: CPython's order is its hash order). An error result is
{"err": "ValueError"} (or TypeError, IndexError, KeyError).

Run: /usr/bin/python3 tools/oracle/strings/gen_strings_cases.py
"""
import json
import os
import random

rng = random.Random(20261214)


def enc(v):
    if isinstance(v, bool) or v is None or isinstance(v, (int, str)):
        return v
    if isinstance(v, list):
        return [enc(x) for x in v]
    if isinstance(v, tuple):
        return {"t": [enc(x) for x in v]}
    if isinstance(v, set):
        return {"set": sorted((enc(x) for x in v), key=repr)}
    raise TypeError(type(v))


ERRORS = (ValueError, TypeError, IndexError, KeyError)
cases = []


def method(recv, name, *args):
    try:
        result = enc(getattr(recv, name)(*args))
    except ERRORS as e:
        result = {"err": type(e).__name__}
    cases.append({"op": "method", "r": enc(recv), "m": name, "a": [enc(a) for a in args], "e": result})


def list_method(items, name, *args):
    lst = list(items)
    try:
        result = enc(getattr(lst, name)(*args))
    except ERRORS as e:
        result = {"err": type(e).__name__}
    cases.append({"op": "list", "r": enc(list(items)), "m": name, "a": [enc(a) for a in args], "e": result,
                  "after": enc(lst)})


def set_method(items, name, *args):
    # Set arguments are passed as lists: the runtime iterates every argument.
    try:
        result = enc(getattr(set(items), name)(*args))
    except ERRORS as e:
        result = {"err": type(e).__name__}
    cases.append({"op": "set", "r": enc(list(items)), "m": name, "a": [enc(a) for a in args], "e": result})


def slice_case(seq, start, stop, step):
    cases.append({"op": "slice", "r": enc(seq), "start": start, "stop": stop, "step": step,
                  "e": enc(seq[start:stop:step])})


TEXTS = ["", "a", "ab", "abc", "hello", "h\u00e9llo", "-42", "+7", "42", "  pad  ", "\u00df\u00e9\u03a3",
         "a,b,,c", "x\u4e2d\u6587y", "\U0001F600ok"]

# Padding: width around the length, fill characters ASCII and not.
for t in TEXTS:
    n = len(t)
    for w in sorted({-1, 0, n - 1, n, n + 1, n + 2, n + 3, n + 4}):
        method(t, "center", w)
        method(t, "ljust", w)
        method(t, "rjust", w)
        method(t, "zfill", w)
        fill = ("*", "\u00e9", "\U0001F600")[w % 3]
        method(t, "center", w, fill)
        method(t, "ljust", w, fill)
        method(t, "rjust", w, fill)

# Searching with a start position (no end position).
HAY = ["hello", "aaaa", "abcabcab", "h\u00e9l\u00e9l\u00e9", "", "\U0001F600a\U0001F600a", "mississippi"]
NEEDLES = ["", "a", "l", "aa", "ab", "\u00e9l", "\U0001F600", "ss", "issi", "zz"]
for h in HAY:
    for s in NEEDLES:
        method(h, "find", s)
        method(h, "count", s)
        method(h, "index", s)
        for start in sorted({-len(h) - 2, -len(h), -2, -1, 0, 1, 2, len(h) - 1, len(h), len(h) + 1, len(h) + 3}):
            method(h, "find", s, start)
            method(h, "count", s, start)
        method(h, "startswith", s)
        method(h, "endswith", s)
        for start in (-2, 0, 1, len(h), len(h) + 1):
            method(h, "startswith", s, start)
            method(h, "endswith", s, start)

# Splitting, joining, replacing and stripping. White space here is what both
# agree on (no U+001C..U+001F).
SPLIT = ["", " ", "a b  c", "  lead and trail  ", "tab\tand\nnewline\r\nx", "a\u00a0b\u3000c\u2003d",
         "a,b,,c", ",", ",,", "one", "a\u0085b", "\u00e9,\u00e9"]
for t in SPLIT:
    method(t, "split")
    for sep in (",", " ", ",,", "\u00e9", "ab", "x"):
        method(t, "split", sep)
    method(t, "strip")
    method(t, "lstrip")
    method(t, "rstrip")
    for chars in ("", " ", ",a", "\u00e9,", "abc "):
        method(t, "strip", chars)
        method(t, "lstrip", chars)
        method(t, "rstrip", chars)
    for old, new in (("a", "xy"), (",", ""), (" ", "_"), ("", "-"), ("\u00e9", "e"), ("zz", "q")):
        method(t, "replace", old, new)
for sep in ("", ", ", "\u00e9"):
    for items in ([], ["a"], ["a", "b", "c"], ["", ""]):
        method(sep, "join", items)
for t in ("x\r\ny\n", "a\n\nb", "\n", "", "no newline", "a\r\n\r\nb\n"):
    method(t, "splitlines")

# Case mappings: full mappings and the final sigma.
CASES = ["stra\u00dfe", "\u039f\u0394\u039f\u03a3", "\u039f\u0394\u039f\u03a3 \u039f\u0394\u039f\u03a3.",
         "\u03a3", "\u03a3\u0391", "\u0130stanbul", "\u0149", "\ufb01x", "Hello World", "MiXeD 123",
         "\u00e9T\u00c9", "\u1e9e", "\u03a3\u03a3", "A\u03a3 b\u03a3c"]
for t in CASES:
    method(t, "upper")
    method(t, "lower")

# Slicing with every sign of step, on a list, a str and a tuple.
BOUNDS = [None, -7, -5, -3, -1, 0, 1, 2, 4, 5, 7]
for seq in (list(range(5)), "h\u00e9l\U0001F600o", (1, 2, 3, 4, 5)):
    for start in BOUNDS:
        for stop in BOUNDS:
            for step in (None, 1, 2, 3, -1, -2, -3):
                slice_case(seq, start, stop, step)

# List insert and pop at every position around the length.
for n in range(0, 5):
    base = list(range(10, 10 + n))
    for i in range(-n - 3, n + 4):
        list_method(base, "insert", i, 99)
        list_method(base, "pop", i)
    list_method(base, "pop")

# Set operations, compared as sets.
SETS = [[], [1], [1, 2, 3], [3, 4, 5], [2, 3], [1, 2, 3, 4, 5], ["a", 1]]
for a in SETS:
    for b in SETS:
        for name in ("union", "intersection", "difference", "symmetric_difference", "issubset", "issuperset",
                     "isdisjoint"):
            set_method(a, name, b)
    set_method(a, "union", [1], [9, 9])
    set_method(a, "intersection", [1, 2], [2, 3])
    set_method(a, "difference", [1], [5])

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "strings_cases.json")
with open(out, "w", encoding="utf-8") as f:
    json.dump(cases, f, ensure_ascii=False, separators=(",", ":"))
    f.write("\n")
print(len(cases), "cases")
