"""Short constructors for formula trees: nested lists whose first element
names the node, as the desktop's typesetter reads them.

    g(i("f"), o("="), f_(n("1"), i("T")))   ->   ["g", [["i","f"], ["o","="], ["f", ["g",[["n","1"]]], ["g",[["i","T"]]]]]]

Every helper that takes child nodes accepts plain strings as a shorthand
for identifiers of one letter or numbers (digits), and wraps bare children of
fractions, roots, scripts, accents and delimiters into a row, as the real
trees do.
"""

# Binary operators take 0.22 em spacing, relations 0.28 em; write the minus
# sign as U+2212, never the ASCII hyphen.
MINUS = "\u2212"
TIMES = "\u00d7"
CDOT = "\u00b7"
LE = "\u2264"
GE = "\u2265"
NE = "\u2260"
APPROX = "\u2248"
PM = "\u00b1"
SUM = "\u2211"
PROD = "\u220f"
INT = "\u222b"
INF = "\u221e"
PRIME = "\u2032"


def _node(x):
    if isinstance(x, list):
        return x
    if isinstance(x, tuple):
        return ["g", _children(x)]
    if isinstance(x, (int, float)):
        return ["n", repr(x) if isinstance(x, float) else str(x)]
    if isinstance(x, str):
        if x and all(c.isdigit() or c == "." for c in x):
            return ["n", x]
        return ["i", x]
    raise TypeError(f"not a node: {x!r}")


def _row(x):
    """A child slot of a composite node: always a row."""
    x = _node(x)
    return x if x[0] == "g" else ["g", [x]]


def _children(items):
    """Row children; a tuple among them is spliced in (helpers such as call()
    give several nodes at once)."""
    out = []
    for c in items:
        if isinstance(c, tuple):
            out.extend(_children(c))
        else:
            out.append(_node(c))
    return out


def g(*children):
    """Row."""
    return ["g", _children(children)]


def i(t):
    """Identifier (italic)."""
    return ["i", t]


def k(t):
    """Bold symbol."""
    return ["k", t]


def n(t):
    """Number (upright)."""
    return ["n", str(t)]


def o(t):
    """Operator or relation."""
    return ["o", t]


def p(t):
    """Punctuation."""
    return ["p", t]


def r(t):
    """Upright text: function names, units, brackets."""
    return ["r", t]


def t(text):
    """Prose in the proportional face."""
    return ["t", text]


def s(em):
    """Horizontal space in ems; 1.0 separates two equations on one line."""
    return ["s", float(em)]


def f_(num, den, rule=True):
    """Fraction."""
    node = ["f", _row(num), _row(den)]
    if not rule:
        node.append(0)
    return node


def sqrt(body, index=None):
    node = ["q", _row(body)]
    if index is not None:
        node.append(_row(index))
    return node


def sub(base, script):
    return ["_", _node(base), _row(script)]


def sup(base, script):
    return ["^", _node(base), _row(script)]


def subsup(base, lower, upper):
    return ["^_", _node(base), _row(lower), _row(upper)]


def big(op, lower=None, upper=None):
    """Big operator: sum, product, integral, or a word such as "min"."""
    return ["L", op, None if lower is None else _row(lower), None if upper is None else _row(upper)]


def acc(name, body):
    return ["a", name, _row(body)]


def d(open_, close, body):
    """Body between delimiters ("" for none); stretched when tall."""
    return ["d", open_, close, _row(body)]


def paren(*children):
    return d("(", ")", g(*children))


def abs_(*children):
    return d("|", "|", g(*children))


def m(rows, open_="(", close=")", mode=None):
    node = ["m", [_children(row) for row in rows], open_, close]
    if mode is not None:
        node.append(mode)
    return node


# ---- Composite helpers ------------------------------------------------------
# Each gives a tuple of nodes that g() splices into its row.


def sep():
    """A one-em space: the separator between two equations on one line, where
    a narrow window may break it."""
    return s(1.0)


def call(name, *args):
    """A function applied to its argument, upright name and parentheses:
    round(f/fs). The parentheses are plain glyphs, for arguments of text
    height."""
    return (r(name), r("("), *args, r(")"))


def call_tall(name, *args):
    """A function applied to a tall argument (a fraction): the parentheses
    stretch to it."""
    return (r(name), d("(", ")", g(*args)))


def logb(base):
    """log with a subscript base, after a thin space: a scripted word gets no
    word spacing of its own in a row."""
    return (s(0.17), sub(r("log"), str(base)))


def log10(*args):
    """log10 of the argument, written log with a subscript 10."""
    return (*logb(10), r("("), *args, r(")"))


def log10_tall(*args):
    return (*logb(10), d("(", ")", g(*args)))


def at(name, *index):
    """A sequence sample: x[n]."""
    return (_node(name), r("["), *index, r("]"))


def sym(base, script):
    """A symbol with a subscript: the subscript is upright when it is a word
    or an abbreviation (V_max, P_dBm), italic when it is a single letter or a
    number (f_s, a_0)."""
    if isinstance(script, str) and len(script) > 1 and not script.isdigit():
        script = r(script)
    return sub(base, script)
