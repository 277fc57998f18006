"""An estimate of how wide the desktop's typesetter lays out a formula tree,
with the DejaVu faces the program embeds, so that the generator can hold
each equation to a width the page column takes without shrinking.

It follows the typesetter's box rules (row spacing, fractions, roots,
scripts, big operators, delimiters, matrices) with glyph advances from the
fonts and the typesetter's height and depth estimates; kerning is ignored,
so the result is an estimate to a few points.
"""
import os

from fontTools.ttLib import TTFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FACES = {
    "sans": "DejaVuSans.ttf",
    "serif": "DejaVuSerif.ttf",
    "serif-it": "DejaVuSerif-Italic.ttf",
    "serif-bf": "DejaVuSerif-Bold.ttf",
}
# Font families as the program installs them: the first face with the glyph.
FAMILIES = {
    "math": ("serif", "sans"),
    "math-it": ("serif-it", "serif", "sans"),
    "math-bf": ("serif-bf", "serif", "sans"),
    "prose": ("sans",),
}

ASCENDERS = set("bdfhklt()[]{}|/\u2211\u220f\u222b\u221a\u2016\u230a\u230b\u2308\u2309\u2113\u2202")
DESCENDERS = set("gjpqy\u03b2\u03b3\u03b6\u03b7\u03bc\u03be\u03c1\u03c6\u03c7\u03c8()[]{}|/,;\u222b\u230a\u230b")
BINARY = set("+\u2212\u00b7\u00d7\u00f7\u00b1\u2213\u2229\u222a\u2216\u2227\u2228\u2295\u2297\u2299\u2218\u2217\u2219\u2294")
INTEGRALS = set("\u222b\u222c\u222d\u222e\u222f")


class Fonts:
    def __init__(self):
        self.faces = {}
        for name, file in FACES.items():
            font = TTFont(os.path.join(FONT_DIR, file), lazy=True)
            self.faces[name] = (font.getBestCmap(), font["hmtx"].metrics, font["head"].unitsPerEm)

    def face_with(self, family, ch):
        """The face of the family that draws ch, or None."""
        for name in FAMILIES[family]:
            if ord(ch) in self.faces[name][0]:
                return name
        return None

    def advance(self, family, text, size):
        width = 0.0
        for ch in text:
            face = self.face_with(family, ch)
            if face is None:
                continue
            cmap, metrics, upem = self.faces[face]
            width += metrics[cmap[ord(ch)]][0] * size / upem
        return width


class Box:
    __slots__ = ("w", "h", "d", "single")

    def __init__(self, w=0.0, h=0.0, d=0.0, single=False):
        self.w, self.h, self.d, self.single = w, h, d, single


def _text_box(fonts, text, family, z):
    h = 0.74 * z if any(c.isupper() or c in "0123456789" or c in ASCENDERS for c in text) else 0.54 * z
    d = 0.22 * z if any(c in DESCENDERS for c in text) else 0.02 * z
    return Box(fonts.advance(family, text, z), h, d)


def _script_size(size, base):
    return max(0.71 * size, 0.5 * base)


def _is_node(v):
    return isinstance(v, list) and v and isinstance(v[0], str)


def _word(node):
    return node[0] == "r" and len(node[1]) >= 2 and all(c.isalpha() for c in node[1])


def layout(fonts, node, size, base, display):
    if not _is_node(node):
        return Box()
    head, args = node[0], node[1:]
    s = size
    if head in ("n", "o", "p", "r"):
        return _text_box(fonts, args[0], "math", s)
    if head == "i":
        b = _text_box(fonts, args[0], "math-it", s)
        b.single = len(args[0]) == 1
        return b
    if head == "k":
        return _text_box(fonts, args[0], "math-bf", s)
    if head == "t":
        return _text_box(fonts, args[0], "prose", 0.94 * s)
    if head == "s":
        return Box(float(args[0]) * s)
    if head == "g":
        return _row(fonts, args[0], s, base, display)
    if head == "f":
        ps = s if display else _script_size(s, base)
        num = layout(fonts, args[0], ps, base, False)
        den = layout(fonts, args[1], ps, base, False)
        h = 0.12 * s
        r = 0.5 * max(0.055 * s, 1.0)
        q = 0.16 * s if display else 0.1 * s
        m = 0.3 * s
        return Box(2 * h + max(num.w, den.w), m + r + q + num.d + num.h, max(0.0, -m + r + q + den.h + den.d))
    if head == "q":
        b = layout(fonts, args[0], s, base, display)
        e = 0.62 * s
        j = 0.0
        if len(args) >= 2:
            isz = max(0.71 * max(0.71 * s, 0.5 * base), 0.5 * base)
            j = max(layout(fonts, args[1], isz, base, False).w - 0.35 * e, 0.0)
        return Box(j + e + b.w + 0.16 * s, b.h + 0.16 * s + max(0.06 * s, 1.0), b.d + 0.04 * s)
    if head in ("_", "^", "^_"):
        lower = args[1] if head in ("_", "^_") else None
        upper = args[2] if head == "^_" else (args[1] if head == "^" else None)
        if _is_node(args[0]) and args[0][0] == "L":
            return _bigop(fonts, args[0][1], lower, upper, s, base, display)
        return _scripts(fonts, args[0], lower, upper, s, base, display)
    if head == "L":
        return _bigop(fonts, args[0], args[1], args[2], s, base, display)
    if head == "a":
        b = layout(fonts, args[1], s, base, display)
        return Box(b.w, max(b.h, b.h + 0.1 * s + 0.22 * s), b.d)
    if head == "d":
        body = layout(fonts, args[2], s, base, display)
        return _delims(fonts, args[0], args[1], body, s)
    if head == "m":
        return _matrix(fonts, args[0], args[1], args[2], args[3] if len(args) > 3 else "c", s, base)
    return Box()


def _row(fonts, children, s, base, display):
    spacing = s >= 0.99 * base or display
    x = 0.0
    h = d = 0.0
    marker = ""
    kids = list(children)
    for k, child in enumerate(kids):
        if not _is_node(child):
            continue
        head = child[0]
        if head == "o":
            t = child[1]
            prefix = marker in ("", "open", "o", "p", "s")
            if len(t) == 1 and t in BINARY:
                gap = 0.0 if prefix else 0.22 * s
            else:
                gap = 0.28 * s
            if not spacing:
                gap *= 0.6
            b = _text_box(fonts, t, "math", s)
            x += 2 * gap + b.w
            h, d = max(h, b.h), max(d, b.d)
            marker = "o"
            continue
        if _word(child) and marker in ("close", "^_", "^", "_", "a", "d", "f", "g", "i", "k", "n", "q"):
            x += 0.2 * s
        b = layout(fonts, child, s, base, display)
        x += b.w
        h, d = max(h, b.h), max(d, b.d)
        if head == "p":
            x += 0.17 * s
        if _word(child) and k + 1 < len(kids) and _is_node(kids[k + 1]) and kids[k + 1][0] in (
                "^_", "^", "_", "a", "d", "f", "g", "i", "k", "n", "q"):
            x += 0.2 * s
        if head == "r" and child[1] in ("(", "[", "{"):
            marker = "open"
        elif head == "r" and child[1] in (")", "]", "}"):
            marker = "close"
        else:
            marker = head
    return Box(x, h, d)


def _scripts(fonts, base_node, lower, upper, s, base, display):
    b = layout(fonts, base_node, s, base, display)
    ss = _script_size(s, base)
    sup = layout(fonts, upper, ss, base, False) if upper is not None else None
    sub = layout(fonts, lower, ss, base, False) if lower is not None else None
    i = 0.06 * s if b.single else 0.02 * s
    ext = 0.0
    h, d = b.h, b.d
    if sup is not None:
        u = max(0.42 * s, b.h - 0.3 * s, 0.25 * s + sup.d)
        ext = max(ext, i + sup.w)
        h = max(h, u + sup.h)
    if sub is not None:
        v = max(0.18 * s, b.d + 0.06 * s, sub.h - 0.55 * s)
        ext = max(ext, 0.02 * s + sub.w)
        d = max(d, v + sub.d)
    return Box(b.w + ext + 0.04 * s, h, d)


def _bigop(fonts, op, lower, upper, s, base, display):
    ss = _script_size(s, base)
    lo = layout(fonts, lower, ss, base, False) if lower is not None else None
    up = layout(fonts, upper, ss, base, False) if upper is not None else None
    if len(op) >= 2:
        opb = _text_box(fonts, op, "math", s)
        above = True
    else:
        integral = op in INTEGRALS
        k = (1.75 if integral else 1.45) if display else (1.25 if integral else 1.1)
        a_ = (0.93 if integral else 0.77) * s * k
        d_ = (0.26 if integral else 0.25) * s * k
        t = (a_ - d_) / 2 - 0.3 * s
        opb = Box(fonts.advance("math", op, s * k), a_ - t, d_ + t)
        above = display and not integral
    if above:
        w = max([opb.w] + [x.w for x in (lo, up) if x is not None]) + 0.1 * s
        h = opb.h + (0.12 * s + up.d + up.h if up is not None else 0.0)
        d = opb.d + (0.12 * s + lo.h + lo.d if lo is not None else 0.0)
        return Box(w, h, d)
    w = opb.w + max([0.0] + [x.w for x in (lo, up) if x is not None]) + 0.12 * s
    return Box(w, opb.h + (up.h if up else 0.0), opb.d + (lo.d if lo else 0.0))


def _delim_box(fonts, text, stretch, hgt, dep, s):
    if not text:
        return Box(0.05 * s)
    if stretch and text in ("(", ")", "[", "]", "\u2308", "\u230a", "\u2309", "\u230b", "|", "\u2016",
                            "\u27e8", "\u27e9", "{", "}"):
        return Box(0.45 * s, hgt, dep)
    return _text_box(fonts, text, "math", s)


def _delims(fonts, open_, close, body, s):
    stretch = body.h + body.d > 1.15 * s
    hgt = max(body.h, 0.74 * s) + 0.08 * s
    dep = max(body.d, 0.22 * s) + 0.08 * s
    gap = 0.1 * s if stretch else 0.04 * s
    ob = _delim_box(fonts, open_, stretch, hgt, dep, s)
    cb = _delim_box(fonts, close, stretch, hgt, dep, s)
    return Box(ob.w + 2 * gap + body.w + cb.w, max(ob.h, body.h, cb.h), max(ob.d, body.d, cb.d))


def _matrix(fonts, rows, open_, close, mode, s, base):
    cells = [[layout(fonts, c, s, base, False) for c in row] if isinstance(row, list) else [] for row in rows] \
        if isinstance(rows, list) else []
    ncol = max([len(r) for r in cells] + [0])
    widths = [max([r[j].w for r in cells if j < len(r)] + [0.0]) for j in range(ncol)]
    if mode == "l":
        gaps = s * max(ncol - 1, 0)
    elif mode == "rl":
        gaps = s * len([j for j in range(ncol - 1) if j % 2 == 0])
    else:
        gaps = 0.8 * s * max(ncol - 1, 0)
    heights = [max([0.7 * s] + [c.h for c in r]) + max([0.2 * s] + [c.d for c in r]) for r in cells]
    total = sum(heights) + 0.28 * s * max(len(cells) - 1, 0)
    top = 0.5 * total + 0.3 * s
    w = sum(widths) + gaps
    if open_ or close:
        w += (0.45 * s if open_ else 0.0) + (0.45 * s if close else 0.0) + 2 * 0.18 * s
    return Box(w, top, total - top)


def pieces(tree):
    """The parts of an equation that the page may put on lines of their own:
    a row's children split at its spaces of at least 0.99 em."""
    if not (_is_node(tree) and tree[0] == "g"):
        return [tree]
    out, cur = [], []
    for child in tree[1]:
        if _is_node(child) and child[0] == "s" and float(child[1]) >= 0.99 and cur:
            out.append(["g", cur])
            cur = []
        else:
            cur.append(child)
    if cur:
        out.append(["g", cur])
    return out


def equation_width(fonts, tree, size=21.0):
    return layout(fonts, tree, size, size, True).w


def condition_width(fonts, tree, size=15.5):
    return layout(fonts, tree, size, size, False).w
