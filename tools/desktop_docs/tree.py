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


def g(*children):
    """Row."""
    return ["g", [_node(c) for c in children]]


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
    node = ["m", [[_node(c) for c in row] for row in rows], open_, close]
    if mode is not None:
        node.append(mode)
    return node
