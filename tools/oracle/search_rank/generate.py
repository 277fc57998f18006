#!/usr/bin/python3
"""Expected first hits of the capability word search over the model document.

Run with Debian's /usr/bin/python3 (numpy) from the repository root:
    /usr/bin/python3 tools/oracle/search_rank/generate.py > tools/oracle/search_rank/cases.txt
    /usr/bin/python3 tools/oracle/search_rank/generate.py --survey   # how many queries each change reorders

The search is computed here from its rules, independently of the engine:
the question tokens and word forms, the question index (weighted word groups,
word weights ln(N/df + 1), name words) and the word search (alternatives of
each query word, group scores, the name-word bonus 4 S / R over the exact
words, the name coverage 3 x (sum of the best weights) / (number of name
words), +10 for the key, +3 for a query found inside the name). Every sum and
product is taken in single precision, in the order the rules give.

The queries are chosen so that each of these changes reorders the first five
hits of at least one of them: the name-word bonus not divided by the name
words' weight R, or divided by their number instead; the coverage not divided
by the number of name words; the weight of a query found inside a name taken
as 0, 1 or 5 instead of 3.

Each case line is tab-separated: the query (with a trailing space written as
"\\s" at its end), then the first five hits as key=score, the score rounded
to 3 decimals as the engine writes it.
"""
import json
import math
import os
import sys

import numpy as np

f32 = np.float32
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..")

STOP_WORDS = set("""a an the of in on at to for and or is are was were be been by with from as that this these
those it its what which who whom find compute calculate determine given give using use how does do if when where
there then than into per has have had will would can could should must we you your our i me my they their he she
his her them so such each any all some about after before over under between through during out up down off not no
only also very just please evaluate obtain get whats what's let suppose assume consider value result
answer""".split())
assert len(STOP_WORDS) == 110

GREEK = {"\u03c3": "sigma", "\u03bc": "mu", "\u00b5": "mu", "\u03bb": "lambda", "\u03b1": "alpha",
         "\u03b2": "beta", "\u03c1": "rho", "\u03b8": "theta", "\u03c9": "omega", "\u03b4": "delta",
         "\u0394": "delta", "\u03c0": "pi"}


# ---- Tokens and word forms ----

def is_letter(c):
    return ("a" <= c <= "z") or ("A" <= c <= "Z") or (ord(c) > 0x7F and c.isalpha())


def is_digit(c):
    return "0" <= c <= "9"


def is_alnum(c):
    return is_letter(c) or is_digit(c) or (ord(c) > 0x7F and c.isnumeric())


def fold(text):
    out = []
    for c in text[:2000]:
        if c == "\u00a0":
            out.append(" ")
        elif c in "\u00b7\u00d7\u22c5":
            out.append("*")
        elif c in "\u2013\u2014\u2212":
            out.append("-")
        elif c in "\u2018\u2019":
            out.append("'")
        elif c in "\u201c\u201d":
            out.append('"')
        elif c == "\u2264":
            out.append("<=")
        elif c == "\u2265":
            out.append(">=")
        else:
            out.append(c)
    return "".join(out)


def read_number_end(s, i):
    """End of a number whose digits (or point) start at i."""
    n = len(s)
    while i < n and is_digit(s[i]):
        i += 1
    if i + 1 < n and s[i] == "." and is_digit(s[i + 1]):
        i += 1
        while i < n and is_digit(s[i]):
            i += 1
    if i < n and s[i] in "eE":
        j = i + 1
        if j < n and s[j] in "+-":
            j += 1
        if j < n and is_digit(s[j]):
            while j < n and is_digit(s[j]):
                j += 1
            if j >= n or not is_letter(s[j]):
                i = j
    return i


def is_tuple_piece(p):
    if not p or not any(is_digit(c) for c in p) or any(not (is_digit(c) or c in "+-.eE") for c in p):
        return False
    try:
        float(p)
    except ValueError:
        return False
    return True


def tokenize(text):
    """(kind, text) pairs: kind is 'word', 'number', 'group' or 'mark'."""
    s = fold(text)
    n = len(s)
    tokens = []
    i = 0
    while i < n and len(tokens) < 400:
        c = s[i]
        if c.isspace():
            i += 1
            continue
        if c == "(":
            j = i + 1
            while j < n and j <= i + 4000 and s[j] not in "()":
                j += 1
            if j < n and j <= i + 4000 and s[j] == ")":
                pieces = [p.strip() for p in s[i + 1:j].split(",")]
                if 2 <= len(pieces) <= 2000 and all(is_tuple_piece(p) for p in pieces):
                    tokens.append(("group", "(" + ", ".join(pieces) + ")"))
                    i = j + 1
                    continue
        if c == "[":
            depth = 0
            j = i
            end = None
            while j < n and j <= i + 4000:
                if s[j] == "[":
                    depth += 1
                elif s[j] == "]":
                    depth -= 1
                    if depth == 0:
                        end = j
                        break
                j += 1
            if end is not None:
                tokens.append(("group", s[i:end + 1]))
                i = end + 1
                continue
            tokens.append(("mark", c))
            i += 1
            continue
        nxt = s[i + 1] if i + 1 < n else ""
        nxt2 = s[i + 2] if i + 2 < n else ""
        if c in "+-" and (is_digit(nxt) or (nxt == "." and is_digit(nxt2))) and (
                i == 0 or s[i - 1].isspace() or s[i - 1] in "([{,=:;<>"):
            j = read_number_end(s, i + 1)
            tokens.append(("number", s[i:j]))
            i = j
            continue
        if is_digit(c) or (c == "." and is_digit(nxt)):
            j = read_number_end(s, i)
            tokens.append(("number", s[i:j]))
            i = j
            continue
        if is_letter(c) or c == "_":
            j = i + 1
            while j < n:
                if is_alnum(s[j]) or s[j] == "_":
                    j += 1
                elif s[j] in "-'" and j + 1 < n and is_letter(s[j + 1]):
                    j += 1
                else:
                    break
            tokens.append(("word", s[i:j]))
            i = j
            continue
        tokens.append(("mark", c))
        i += 1
    return tokens


def normalize_word(w):
    if w == "times":
        return w
    w = GREEK.get(w, w)
    n = len(w)
    if n < 4:
        return w
    if n >= 5 and w.endswith("ies"):
        return w[:-3] + "y"
    if w.endswith("s") and not (w.endswith("ss") or w.endswith("us") or w.endswith("is")):
        return w[:-1]
    return w


def content_words(text):
    out = []
    for kind, t in tokenize(text):
        if kind != "word":
            continue
        w = t.lower().replace("'", "")
        nw = normalize_word(w)
        if w not in STOP_WORDS and nw not in STOP_WORDS:
            out.append(nw)
        if "-" in w:
            for p in w.split("-"):
                if p and p not in STOP_WORDS:
                    out.append(normalize_word(p))
    return out


# ---- The question index ----

def build_index(model):
    caps = []
    for p in model["procedures"]:
        groups = []

        def add(weight, texts):
            words = set()
            for t in texts:
                words.update(content_words(t))
            groups.append((f32(weight), words))

        add(4.0, [p["name"]])
        add(3.5, [p["key"].replace("_", " ")])
        add(3.0, p.get("keywords", []))
        add(2.0, [p.get("topic", "").replace("_", " ")])
        add(1.5, [i["meaning"] for i in p["inputs"]] + [o["meaning"] for o in p["outputs"]])
        add(1.0, p.get("templates", []) + p.get("questions", []))
        add(0.7, [p.get("method", "")])
        caps.append({"key": p["key"], "name": p["name"], "groups": groups})
    df = {}
    for c in caps:
        for w in set().union(*(g[1] for g in c["groups"])):
            df[w] = df.get(w, 0) + 1
    n = f32(max(len(caps), 1))
    weights = {w: f32(math.log(float(f32(n / f32(d)) + f32(1)))) for w, d in df.items()}
    vocabulary = sorted(weights, key=lambda w: w.encode())
    for c in caps:
        names = sorted(set(content_words(c["name"])), key=lambda w: w.encode())
        total = f32(0)
        for w in names:
            total = f32(total + weights.get(w, f32(0)))
        c["name_words"] = names
        c["name_total"] = total
    return caps, weights, vocabulary


# ---- The word search ----

def edit_distance(a, b, limit):
    prev = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        cur = [i] + [0] * len(b)
        for j in range(1, len(b) + 1):
            cur[j] = min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (a[i - 1] != b[j - 1]))
        if min(cur) > limit:
            return limit + 1
        prev = cur
    return min(prev[len(b)], limit + 1)


def expand(vocabulary, w, typing):
    n = len(w)
    p = f32(0.85) if typing else f32(0.7)
    d = 1 if n < 7 else 2
    out = []
    for v in vocabulary:
        if v == w:
            out.append((v, f32(1.0)))
        elif n <= 1:
            continue
        elif n <= 3:
            if (n == 3 or typing) and v.startswith(w):
                out.append((v, p))
        elif v.startswith(w):
            out.append((v, p))
        else:
            a, b = w[:40], v[:40]
            if abs(len(a) - len(b)) <= d:
                dist = edit_distance(a, b, d)
                if dist <= d:
                    out.append((v, f32(0.65) if dist <= 1 else f32(0.5)))
    out.sort(key=lambda m: (-m[1], m[0].encode()))
    return out[:40]


RULES = {"bonus": "R", "coverage": "count", "inside": 3.0}


def search(index, query, rules=RULES):
    caps, weights, vocabulary = index
    cut = query[:200]
    typing = not (cut and cut[-1].isspace())
    words = [t.lower().replace("'", "") for kind, t in tokenize(cut) if kind == "word"][:12]
    lists = []
    for i, w in enumerate(words):
        last = i + 1 == len(words)
        if w in STOP_WORDS and not (last and typing):
            continue
        lists.append(expand(vocabulary, normalize_word(w), last and typing))
        if "-" in w:
            for part in w.split("-"):
                if len(part.encode()) >= 2:
                    lists.append(expand(vocabulary, normalize_word(part), False))
    if not caps or not lists:
        return []
    W = lambda w: weights.get(w, f32(0))
    scored = []
    for c in caps:
        total = f32(0)
        for alts in lists:
            best = f32(0)
            for word, mw in alts:
                for gw, gwords in c["groups"]:
                    if word in gwords:
                        best = max(best, f32(f32(gw * mw) * W(word)))
            total = f32(total + best)
        if total > 0:
            scored.append([c, total])
    order = lambda s: (-s[1], s[0]["key"].encode())
    scored.sort(key=order)
    exact = {word for alts in lists for word, mw in alts if mw >= 1.0}
    if exact:
        for s in scored:
            c = s[0]
            if not c["name_total"] > 0:
                continue
            hit = f32(0)
            for w in c["name_words"]:
                if w in exact:
                    hit = f32(hit + W(w))
            if rules["bonus"] == "R":
                bonus = f32(f32(f32(4) * hit) / c["name_total"])
            elif rules["bonus"] == "count":
                bonus = f32(f32(f32(4) * hit) / f32(len(c["name_words"])))
            else:
                bonus = f32(f32(4) * hit)
            s[1] = f32(s[1] + bonus)
        scored.sort(key=order)
    q = cut.strip().lower()
    q_key = q.replace(" ", "_")
    for s in scored:
        c = s[0]
        if c["name_words"]:
            total = f32(0)
            for nw in c["name_words"]:
                best = f32(0)
                for alts in lists:
                    for word, mw in alts:
                        if word == nw:
                            best = max(best, mw)
                total = f32(total + best)
            cover = f32(f32(3) * total)
            if rules["coverage"] == "count":
                cover = f32(cover / f32(len(c["name_words"])))
            s[1] = f32(s[1] + cover)
        if q:
            if c["key"].lower() == q_key:
                s[1] = f32(s[1] + f32(10))
            elif len(q) >= 3 and q in c["name"].lower():
                s[1] = f32(s[1] + f32(rules["inside"]))
    scored.sort(key=order)
    return [(s[0]["key"], round_half_away(float(s[1]) * 1000.0) / 1000.0) for s in scored]


def round_half_away(y):
    """The nearest whole number, halves away from zero (y >= 0 here)."""
    r = math.floor(y)
    return r + 1 if y - r >= 0.5 else r


def top_keys(index, query, rules, n=5):
    return [k for k, _ in search(index, query, rules)[:n]]


CHANGES = {
    "bonus not divided": dict(RULES, bonus="none"),
    "bonus divided by count": dict(RULES, bonus="count"),
    "coverage not divided": dict(RULES, coverage="none"),
    "inside weight 0": dict(RULES, inside=0.0),
    "inside weight 1": dict(RULES, inside=1.0),
    "inside weight 5": dict(RULES, inside=5.0),
}

QUERIES = ["noise", "amplitude of", "power in", "ratio to", "dft bin", "butterworth filter", "angular frequency",
           "bit error rate"]


def main():
    with open(os.path.join(ROOT, "signal-processing", "data", "model.json"), encoding="utf-8") as f:
        model = json.load(f)
    index = build_index(model)
    if "--survey" in sys.argv:
        names = sorted({w for c in index[0] for w in c["name_words"]})
        for label, rules in CHANGES.items():
            changed = sum(top_keys(index, w, RULES) != top_keys(index, w, rules) for w in names)
            caught = [q for q in QUERIES if top_keys(index, q, RULES) != top_keys(index, q, rules)]
            print(f"{label}: top five change for {changed} of {len(names)} name words; chosen queries {caught}")
        return
    for label, rules in CHANGES.items():
        assert any(top_keys(index, q, RULES) != top_keys(index, q, rules) for q in QUERIES), label
    print("# query<TAB>key=score of the first five hits (generated by generate.py; do not edit)")
    for q in QUERIES:
        hits = search(index, q)[:5]
        shown = q[:-1] + "\\s" if q.endswith(" ") else q
        print(shown + "\t" + "\t".join(f"{k}={s:.3f}" for k, s in hits))


if __name__ == "__main__":
    main()
