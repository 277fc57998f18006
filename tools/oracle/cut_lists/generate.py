#!/usr/bin/python3
"""Long nested answers as the window cuts them, computed independently of
the program: the Haar transform of 1,024 samples, its outputs written as the
explanation and the answer rows write them, each cut after its last whole
value within 1,500 characters, and the number of values left out.

The transform takes the same double operations as the model's body: each
level replaces the approximation a by INV_SQRT2 * (a[2k] + a[2k+1]) and puts
the details INV_SQRT2 * (a[2k] - a[2k+1]) in front of the earlier ones
(coarsest first). The explanation and the answer row write a number with
six significant digits (%.6g, an integer as it is) and ", " between values,
the nested lists of the details in brackets; the hover text writes the
compact JSON of the value (Python's float repr, "," between values).

A list is cut after the last value that ends within its first 1,500
characters, at the separator after it: the kept part, "…", then the note.
The values left out are counted here from the lists themselves, not from
the text.

Writes cut_lists.json beside this script:
  {"cases": [{"label", "samples", "levels", "outputs": {symbol (of the
      outputs that are cut): {
      "explained": the cut text as the explanation quotes it, with its note,
      "row": the answer row's cut text, "row_note": its note,
      "hover": the hover text's cut text, "hover_note": its note,
      "kept", "hidden": the values shown and left out in the row and the
      explanation}}}]}

Run: /usr/bin/python3 tools/oracle/cut_lists/generate.py
"""
import json
import math
import os

INV_SQRT2 = 0.7071067811865476
LIMIT = 1500
ELLIPSIS = "\u2026"


def haar(x, levels):
    approx = list(x)
    details = []
    for _ in range(levels):
        half = len(approx) // 2
        d = [INV_SQRT2 * (approx[2 * k] - approx[2 * k + 1]) for k in range(half)]
        details.insert(0, d)
        approx = [INV_SQRT2 * (approx[2 * k] + approx[2 * k + 1]) for k in range(half)]
    return {"approximation": approx, "details": details}


def explained_number(v):
    if isinstance(v, int):
        return str(v)
    return "%.6g" % v


def flat_values(value):
    """The values of a nested list, in order."""
    if isinstance(value, list):
        out = []
        for item in value:
            out.extend(flat_values(item))
        return out
    return [value]


def written(value, number, separator):
    """The list's text and where each of its values ends in it (just past
    its last character), with the separators between items."""
    text = []
    ends = []
    length = 0

    def put(s):
        nonlocal length
        text.append(s)
        length += len(s)

    def walk(v):
        if isinstance(v, list):
            put("[")
            for i, item in enumerate(v):
                if i > 0:
                    put(separator)
                walk(item)
            put("]")
        else:
            put(number(v))
            ends.append(length)

    walk(value)
    return "".join(text), ends


def cut(value, number, separator):
    """The kept text with its ellipsis, the values kept and those left out."""
    text, ends = written(value, number, separator)
    assert len(text) > LIMIT
    # The last value ending within the first LIMIT characters that a
    # separator follows (every value but the list's last one is followed by
    # closing brackets and then a separator, or by a separator).
    kept = 0
    cut_at = None
    for k, end in enumerate(ends):
        if end > LIMIT:
            break
        at = end
        while text[at] == "]":
            at += 1
        if text[at] == "," and at <= LIMIT:
            kept = k + 1
            cut_at = at
    assert cut_at is not None
    after = cut_at + 1
    while text[after] == " ":
        after += 1
    total = len(flat_values(value))
    return text[:after] + ELLIPSIS, kept, total - kept


def more_values(n):
    return "{:,} more value{}".format(n, "" if n == 1 else "s")


def case(label, samples, levels, x):
    outputs = {}
    for symbol, value in haar(x, levels).items():
        if len(written(value, explained_number, ", ")[0]) <= LIMIT:
            continue  # shown whole
        shown, kept, hidden = cut(value, explained_number, ", ")
        hover, hover_kept, hover_hidden = cut(value, repr, ",")
        outputs[symbol] = {
            "explained": shown + " (" + more_values(hidden) + ")",
            "row": shown,
            "row_note": "(" + more_values(hidden) + "; Copy takes them all)",
            "hover": hover,
            "hover_note": "(" + more_values(hover_hidden) + "; Copy takes them all)",
            "kept": kept,
            "hidden": hidden,
        }
    return {"label": label, "samples": samples, "levels": levels, "outputs": outputs}


def main():
    ramp = list(range(1, 1025))
    # The samples the window tests type: std::to_string(sin(0.37 i)), six
    # decimals, read back as doubles.
    sine = [float("%f" % math.sin(0.37 * i)) for i in range(1024)]
    cases = [
        case("1,024 samples 1, 2, ..., 1024, one level", "ramp", 1, ramp),
        case("1,024 samples of a sine, one level", "sine", 1, sine),
        case("1,024 samples of a sine, three levels", "sine", 3, sine),
        case("1,024 samples 1, 2, ..., 1024, nine levels", "ramp", 9, ramp),
    ]
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "cut_lists.json"), "w", encoding="utf-8") as f:
        json.dump({"cases": cases}, f, ensure_ascii=False, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()
