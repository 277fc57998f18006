"""The check every formula tree passes before the desktop's typesetter lays
it out, written again in Python so that the generator refuses a tree the
program would show as plain text.

check_formula_tree(node) gives None for a good tree, else the message of the
first problem found in a depth-first walk (arguments in their order).
"""
import json
import math

TEXT_HEADS = ("i", "k", "n", "o", "p", "r", "t")


def compact(value):
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"))


def _is_text(v):
    return isinstance(v, str)


def _is_list(v):
    return isinstance(v, list)


def _is_finite_number(v):
    # JSON true/false are not numbers; Python's bool is an int, so exclude it.
    if isinstance(v, bool) or not isinstance(v, (int, float)):
        return False
    return math.isfinite(float(v))


def _unknown(head, n):
    return "unknown node %s with %d arguments" % (head, n)


def check_formula_tree(node, depth=0):
    if depth > 256:
        return "tree nested too deeply"
    if not _is_list(node) or not node or not _is_text(node[0]):
        return "not a node: " + compact(node)
    head, args = node[0], node[1:]
    n = len(args)

    def sub(child):
        return check_formula_tree(child, depth + 1)

    if head in TEXT_HEADS:
        if n >= 1 and _is_text(args[0]):
            return None
        return "%s: text" % head
    if head == "g":
        if n < 1 or not _is_list(args[0]):
            return "g: row"
        for child in args[0]:
            err = sub(child)
            if err:
                return err
        return None
    if head == "s":
        if n >= 1 and _is_finite_number(args[0]):
            return None
        return "s: em"
    if head == "f":
        if n < 2:
            return _unknown(head, n)
        return sub(args[0]) or sub(args[1])
    if head == "q":
        if n < 1:
            return _unknown(head, n)
        err = sub(args[0])
        if err or n < 2:
            return err
        return sub(args[1])
    if head in ("_", "^"):
        if n != 2:
            return _unknown(head, n)
        return sub(args[0]) or sub(args[1])
    if head == "a":
        if n != 2:
            return _unknown(head, n)
        if not _is_text(args[0]):
            return "a: text"
        return sub(args[1])
    if head == "d":
        if n != 3:
            return _unknown(head, n)
        if not _is_text(args[0]) or not _is_text(args[1]):
            return "d: text"
        return sub(args[2])
    if head == "L":
        if n != 3:
            return _unknown(head, n)
        if not _is_text(args[0]):
            return "L: text"
        for limit in args[1:3]:
            if limit is not None:
                err = sub(limit)
                if err:
                    return err
        return None
    if head == "m":
        if n < 3:
            return _unknown(head, n)
        if not _is_list(args[0]):
            return "m: rows"
        for row in args[0]:
            if not _is_list(row):
                return "m: row"
            for cell in row:
                err = sub(cell)
                if err:
                    return err
        if not _is_text(args[1]) or not _is_text(args[2]):
            return "m: text"
        return None
    if head == "^_":
        if n != 3:
            return _unknown(head, n)
        return sub(args[0]) or sub(args[1]) or sub(args[2])
    return _unknown(head, n)


def _self_test():
    """The checker's own cases, run by the generator before it trusts it."""
    cases = [
        ([], "not a node: []"),
        (5, "not a node: 5"),
        (["g", [5]], "not a node: 5"),
        (["x"], "unknown node x with 0 arguments"),
        (["^", ["i", "x"]], "unknown node ^ with 1 arguments"),
        (["^_", ["i", "x"], ["n", "1"]], "unknown node ^_ with 2 arguments"),
        (["m", [], "("], "unknown node m with 2 arguments"),
        (["g"], "g: row"),
        (["g", "x"], "g: row"),
        (["i"], "i: text"),
        (["i", 5], "i: text"),
        (["s", "1"], "s: em"),
        (["s"], "s: em"),
        (["s", True], "s: em"),
        (["m", 5, "(", ")"], "m: rows"),
        (["m", [5], "(", ")"], "m: row"),
        (["d", 5, ")", ["n", "1"]], "d: text"),
        (["L", "\u2211", None, None], None),
        (["L", "\u2211", 5, None], "not a node: 5"),
        (["f", ["n", "1"], ["n", "2"], 0], None),
        (["f", ["n", "1"], ["n", "2"], "x"], None),
        (["i", "x", 7], None),
        (["g", [], 7], None),
        (["g", [["i", "x"], ["i"]]], "i: text"),
        (["ab", ["i", "x"]], "unknown node ab with 1 arguments"),
        (["", ["i", "x"]], "unknown node  with 1 arguments"),
    ]
    for node, want in cases:
        got = check_formula_tree(node)
        if got != want:
            raise AssertionError("check_formula_tree(%s) gave %r, expected %r" % (compact(node), got, want))
