"""The plain-text form of a formula tree: the equation runs (text, style)
that the capability page shows when a tree cannot be typeset, with style 0
normal, 1 superscript and 2 subscript.

Deriving the runs from the tree keeps the two forms of one equation from
drifting apart. Scripts inside scripts are flattened into the outer script's
style (runs have one level only); the minus sign U+2212 is written as the
ASCII hyphen, as plain text writes it.
"""
import re

NORMAL, SUP, SUB = 0, 1, 2

OPEN_BRACKETS = ("(", "[", "{")
CLOSE_BRACKETS = (")", "]", "}")
WIDE = "\x00"  # marks a one-em space until the runs are normalised
# Binary operators (the minus already written as the hyphen): as a sign at
# the start of a row they hug their operand.
BINARY = set("+-\u00b7\u00d7\u00f7\u00b1\u2213\u2229\u222a\u2216\u2227\u2228\u2295\u2297\u2299\u2218\u2217\u2219\u2294")


class TextFormError(Exception):
    pass


def _is_word(text):
    return len(text) >= 2 and all(c.isalpha() for c in text)


def _plain(text):
    return text.replace("\u2212", "-")


class _Piece:
    """The runs of one node with what the row needs to space it."""

    def __init__(self, runs, kind):
        self.runs = runs  # list of [text, style]
        self.kind = kind  # "op", "punct", "word", "open", "close", "space", "prose", "bigop", "atom"


def _atomic(node):
    """A node that needs no parentheses as a fraction's part or under a root."""
    head = node[0]
    if head in ("i", "n", "k", "r"):
        return True
    if head in ("_", "^", "^_", "d", "q"):
        return True
    if head == "g":
        kids = [c for c in node[1] if isinstance(c, list) and c]
        return len(kids) == 1 and _atomic(kids[0])
    return False


def _has_operator(node):
    """A part that needs parentheses in a fraction or under a script: it has
    an operator, punctuation, prose or a wide space (thin spaces do not
    count)."""
    def loose(c):
        return isinstance(c, list) and c and (c[0] in ("o", "p", "t") or (c[0] == "s" and _em(c) >= 0.99))
    if node[0] == "g":
        return any(loose(c) for c in node[1])
    return loose(node)


def _em(node):
    try:
        return float(node[1])
    except (TypeError, ValueError, IndexError):
        return 0.0


def _has_bigop(node):
    """A row that begins a sum or product: as a numerator it needs
    parentheses, (∑ b)/(∑ a)."""
    kids = node[1] if node[0] == "g" else [node]
    for c in kids:
        if isinstance(c, list) and c and (c[0] == "L" or (c[0] in ("_", "^", "^_") and
                                                            isinstance(c[1], list) and c[1][0] == "L")):
            return True
    return False


def _wrap(runs, style):
    return [["(", style]] + runs + [[")", style]]


def _runs(node, style):
    """Runs of one node in the given style (0 top level, 1 or 2 in scripts)."""
    return _piece(node, style).runs


def _piece(node, style):
    head = node[0]
    args = node[1:]
    if head == "o":
        return _Piece([[_plain(args[0]), style]], "op")
    if head == "p":
        return _Piece([[args[0], style]], "punct")
    if head == "r":
        text = args[0]
        if text in OPEN_BRACKETS:
            return _Piece([[text, style]], "open")
        if text in CLOSE_BRACKETS:
            return _Piece([[text, style]], "close")
        return _Piece([[_plain(text), style]], "word" if _is_word(text) else "atom")
    if head in ("i", "n", "k"):
        return _Piece([[_plain(args[0]), style]], "atom")
    if head == "t":
        return _Piece([[args[0], style]], "prose")
    if head == "s":
        em = float(args[0])
        text = WIDE if em >= 0.99 else (" " if em >= 0.15 else "")
        return _Piece([[text, style]], "space")
    if head == "g":
        return _Piece(_row(args[0], style), "atom")
    if head == "f":
        num, den = args[0], args[1]
        nr, dr = _runs(num, style), _runs(den, style)
        if _has_operator(num) or _has_bigop(num) or num[0] == "f":
            nr = _wrap(nr, style)
        if not _atomic(den):
            dr = _wrap(dr, style)
        return _Piece(nr + [["/", style]] + dr, "frac")
    if head == "q":
        body = _runs(args[0], style)
        if not _atomic(args[0]):
            body = _wrap(body, style)
        index = []
        if len(args) >= 2:
            index = [[t, SUP] for t, _ in _runs(args[1], SUP)]
        return _Piece(index + [["\u221a", style]] + body, "atom")
    if head in ("_", "^", "^_"):
        base = args[0]
        if base[0] == "L":
            lower = args[1] if head in ("_", "^_") else None
            upper = args[2] if head == "^_" else (args[1] if head == "^" else None)
            return _bigop(base[1], lower, upper, style)
        br = _runs(base, style)
        if base[0] == "f" or (base[0] == "g" and _has_operator(base)):
            br = _wrap(br, style)
        out = list(br)
        if head in ("_", "^_"):
            script = _runs(args[1], SUB)
            if style != NORMAL and _is_word("".join(t for t, _ in script)):
                # A word subscript inside a script cannot be lowered again:
                # mark it, as in 10^(L_dB/10).
                script = [["_", style]] + script
            out += [[t, SUB if style == NORMAL else style] for t, _ in script]
        if head in ("^", "^_"):
            script = args[2] if head == "^_" else args[1]
            out += [[t, SUP if style == NORMAL else style] for t, _ in _runs(script, SUP)]
        # log with its base, sin squared: spaced like the word itself.
        kind = "word" if base[0] == "r" and _is_word(base[1]) else "atom"
        return _Piece(out, kind)
    if head == "L":
        return _bigop(args[0], args[1], args[2], style)
    if head == "d":
        open_, close, body = args
        inner = _runs(body, style)
        if open_ == "|" and close == "|" and _has_operator(body) and style == NORMAL:
            return _Piece([["| ", style]] + inner + [[" |", style]], "atom")
        return _Piece([[open_, style]] + inner + [[close, style]], "atom")
    if head == "m":
        rows, open_, close = args[0], args[1], args[2]
        out = []
        if open_:
            out.append([open_ + " ", style])
        cases = open_ == "{" and not close
        for k, row in enumerate(rows):
            if k:
                out.append(["; ", style])
            for j, cell in enumerate(row):
                if j:
                    out.append([" " if cases else ", ", style])
                cell_runs = _runs(cell, style)
                if cases and j and cell[0] == "t":
                    cell_runs = _wrap(cell_runs, style)
                out += cell_runs
        if close or cases:
            out.append([" " + (close or "}"), style])
        return _Piece(out, "atom")
    raise TextFormError("no text form for the node %r" % head)


def _bigop(op, lower, upper, style):
    out = [[op, style]]
    if lower is not None:
        out += [[t, SUB if style == NORMAL else style] for t, _ in _runs(lower, SUB)]
    if upper is not None:
        out += [[t, SUP if style == NORMAL else style] for t, _ in _runs(upper, SUP)]
    return _Piece(out, "bigop")


def _row(children, style):
    tight = style != NORMAL
    out = []
    prev = "start"
    for child in children:
        if not (isinstance(child, list) and child and isinstance(child[0], str)):
            continue
        pc = _piece(child, style)
        runs = pc.runs
        if pc.kind == "space" and _em(child) < 0.99 and prev in ("start", "open", "op", "punct"):
            continue
        if pc.kind == "op":
            text = runs[0][0]
            # A sign (a binary operator with nothing before it) hugs its
            # operand; relations are always spaced.
            prefix = prev in ("start", "open", "op", "punct", "space") and text in BINARY
            if tight or prefix or text == "/":
                pass
            else:
                runs = [[" " + text + " ", style]]
        elif pc.kind == "punct":
            if not tight:
                runs = [[runs[0][0] + " ", style]]
        elif not tight:
            first = runs[0][0] if runs else ""
            if pc.kind in ("word", "bigop") and prev in ("atom", "close", "word", "bigop", "frac"):
                runs = [[" ", style]] + runs
            elif prev == "word" and pc.kind in ("atom", "frac") and not first.startswith("("):
                runs = [[" ", style]] + runs
            elif prev == "bigop" and pc.kind in ("atom", "frac"):
                runs = [[" ", style]] + runs
            elif prev == "frac" and pc.kind in ("atom", "frac", "prose"):
                runs = [[" ", style]] + runs
            elif prev in ("atom", "close") and pc.kind in ("atom", "frac") and re.match(r"[^\W\d_]{2}", first):
                # Letters that would run into a word: Aτ sin(πfτ).
                runs = [[" ", style]] + runs
        out += runs
        prev = pc.kind
    return out


def _merge(runs):
    merged = []
    for text, style in runs:
        if not text:
            continue
        if merged and merged[-1][1] == style:
            merged[-1][0] += text
        else:
            merged.append([text, style])
    return merged


def _normalise(text):
    parts = text.split(WIDE)
    parts = [re.sub(r" {2,}", " ", p) for p in parts]
    out = parts[0]
    for p in parts[1:]:
        out = out.rstrip(" ") + "  " + p.lstrip(" ")
    return out


def equation_runs(tree):
    """The runs of a whole equation."""
    runs = _merge(_runs(tree, NORMAL))
    for r in runs:
        r[0] = _normalise(r[0])
    if runs:
        runs[0][0] = runs[0][0].lstrip(" ")
        runs[-1][0] = runs[-1][0].rstrip(" ")
    return [r for r in _merge(runs) if r[0]]


def runs_text(runs):
    """A readable one-line rendering of runs, for messages: x_{s}, x^{2}."""
    out = []
    for text, style in runs:
        out.append(text if style == NORMAL else ("_{%s}" if style == SUB else "^{%s}") % text)
    return "".join(out)
