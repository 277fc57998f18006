#!/usr/bin/python3
"""Writes the desktop's two embedded documents, desktop/data/catalog.json and
desktop/data/model_description.json, and the fixture of equation checks
desktop/tests/desktop/equation_checks.json, from the per-topic sources in
topics/ and the engine's model document, after checking them.

Run with Debian's /usr/bin/python3 (it needs python3-numpy, python3-scipy and
python3-fonttools): /usr/bin/python3 tools/desktop_docs/build_docs.py
With --check it writes nothing and fails when a written file is out of date.

What the model document holds (names, topics, inputs, outputs, assumptions,
documented questions, worked examples, kinds and their SI units) is read from
it, never retyped here. The topic sources add what the page shows beyond
that: the purpose, the formula tree of the equation (the plain-text runs are
derived from it), typeset conditions, the explanation templates, and the
equation written as Python for the check of its value.
"""
import ast
import decimal
import importlib
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "topics"))

import numpy as np  # noqa: E402
import scipy  # noqa: E402,F401
import scipy.integrate  # noqa: E402,F401
import scipy.signal  # noqa: E402,F401
import scipy.special  # noqa: E402,F401
import scipy.stats  # noqa: E402,F401

import eqtext  # noqa: E402
import formula_check  # noqa: E402
import layout_width  # noqa: E402

MODEL_PATH = os.path.join(ROOT, "signal-processing", "data", "model.json")
CATALOG_PATH = os.path.join(ROOT, "desktop", "data", "catalog.json")
DESCRIPTION_PATH = os.path.join(ROOT, "desktop", "data", "model_description.json")
CHECKS_PATH = os.path.join(ROOT, "desktop", "tests", "desktop", "equation_checks.json")

MODEL_ID = "signal_processing"
DISPLAY = "Signal Processing"
FIELD = "Engineering"
SUMMARY = ("Sampling, decibels, Fourier analysis, digital filters, modulation, "
           "digital communication, transmission lines, antennas, link budgets and radar")

# The topics in teaching order; each module of topics/ holds one topic (named
# after what it covers) and lists its capabilities in the order the side
# panel shows them.
TOPIC_MODULES = [
    "sampling_and_signal_basics",
    "decibels_and_levels",
    "fourier_series_and_transforms",
    "dft_and_fft",
    "windows_and_periodogram",
    "convolution_and_correlation",
    "digital_filters",
    "z_transform_and_stability",
    "filter_design",
    "analog_filters",
    "wavelets",
    "modulation",
    "digital_communication",
    "communication_links",
    "transmission_lines",
    "antennas",
    "noise_and_link_budgets",
    "radar",
]

# Another model's row: the program keeps only its own row of the catalog, and
# this one makes the loader's filtering do real work.
FOREIGN_ROW = {
    "id": "control_systems",
    "display": "Control Systems",
    "field": "Engineering",
    "summary": "First- and second-order responses, stability margins and PID tuning",
    "version": "0.4.1",
    "topics": [
        {"name": "Time response", "caps": [
            ["first_order_step", "Step response of a first-order system", "procedure"],
            ["second_order_overshoot", "Overshoot and settling time of a second-order system", "procedure"],
            ["time_constant", "Time constant from the rise time", "formula"],
        ]},
        {"name": "Stability", "caps": [
            ["gain_margin", "Gain and phase margins from an open-loop response", "procedure"],
            ["routh_table", "Routh-Hurwitz stability table", "procedure"],
        ]},
    ],
}

# Capabilities without explanation templates.
NO_EXPLAIN = {"radar_received_power"}

# Input units the worked examples may use, per quantity kind, with the factor
# to the kind's SI unit.
UNIT_FACTORS = {
    "frequency": {"Hz": "1", "kHz": "1e3", "MHz": "1e6", "GHz": "1e9"},
    "time": {"s": "1", "ms": "1e-3", "us": "1e-6", "ns": "1e-9"},
    "power": {"W": "1", "mW": "1e-3", "uW": "1e-6", "kW": "1e3", "MW": "1e6"},
    "voltage": {"V": "1", "mV": "1e-3", "kV": "1e3"},
    "impedance": {"ohm": "1", "kohm": "1e3"},
    "length": {"m": "1", "mm": "1e-3", "cm": "1e-2", "km": "1e3"},
    "speed": {"m/s": "1", "km/s": "1e3"},
    "area": {"m^2": "1", "cm^2": "1e-4"},
}

# Widths in points at the equation view's size 21 (conditions at 15.5): the
# page column is about 1100 wide, narrower windows break equations at their
# one-em spaces, so each part between such spaces must fit a narrow column on
# its own.
PIECE_LIMIT = 640.0
CONDITION_LIMIT = 700.0

# Physical constants as the procedures use them (CODATA 2022).
SPEED_OF_LIGHT = 299792458.0
MU_0 = 1.25663706127e-06
EPSILON_0 = 8.8541878188e-12

# {in:name}, {out:name}, or {cx:r,x}: the two values r and x as one complex
# value "r + jx" (the real part alone when x is absent or zero). After the
# name of {in:...} and {out:...}, in this order: "?text", the text an absent
# input reads as (its default); "|one|other", the nouns that count the value
# ("1 bit", "12 bits"); "~a*b/c", the scale against which the value may be
# rounding residue, written "0 within rounding". A clause chosen by a value,
# {if:a=b}...{else}...{end} (CLAUSE below), holds placeholders of its own.
_NAME = r"[A-Za-z_][A-Za-z0-9_]*"
_FORM_TEXT = r"[^{}?|~]+"
PLACEHOLDER = re.compile(r"\{(?:(in|out):(%s)(?:\?(%s))?(?:\|(%s)\|(%s))?(?:~(%s(?:[*/]%s)*))?"
                         r"|(cx):(%s),(%s))\}" % (_NAME, _FORM_TEXT, _FORM_TEXT, _FORM_TEXT, _NAME, _NAME,
                                                  _NAME, _NAME))
NUMBER_TEXT = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?")
# A clause chosen by a value: {if:a=b} (b a name or a number), then the text
# that stands when a and b agree, an optional {else} with the text that
# stands otherwise, and {end}; {if:a>b} and {if:a<b} stand when a is above
# (below) b and does not agree with it. {all:a=b} begins one that stands
# when a is a list whose every value agrees with b.
CLAUSE = re.compile(r"\{(?:(?:if|all):(%s)([=<>])(%s|%s)|(else)|(end))\}" % (_NAME, _NAME, NUMBER_TEXT.pattern))


class DocError(Exception):
    pass


def fail(msg):
    raise DocError(msg)


# ---- Worked examples ---------------------------------------------------------

def number_text(x):
    """A number as the forms show it: whole numbers in plain digits
    (1000000000, not 1e+09), others in the shortest form that reads back
    (0.002, 1e-05)."""
    if math.isfinite(x) and x == int(x) and abs(x) < 1e16:
        return str(int(x))
    return repr(x)


def _scaled(text, factor):
    return number_text(float(decimal.Decimal(text) * decimal.Decimal(factor)))


def example_values(proc, kinds):
    """The worked example's inputs as SI value texts, in declared order:
    {symbol: (value text, python value)}."""
    text = proc["structured_example"]
    key = proc["key"]
    try:
        call = ast.parse(text, mode="eval").body
    except SyntaxError as e:
        fail("%s: the worked example %r does not read: %s" % (key, text, e))
    if not (isinstance(call, ast.Call) and isinstance(call.func, ast.Name) and call.func.id == "solve"
            and len(call.args) == 1 and isinstance(call.args[0], ast.Constant) and call.args[0].value == key):
        fail("%s: the worked example %r is not solve('%s', ...)" % (key, text, key))
    specs = {i["symbol"]: i for i in proc["inputs"]}
    given = {}
    for kw in call.keywords:
        if kw.arg not in specs:
            fail("%s: the worked example gives %r, which the procedure does not declare" % (key, kw.arg))
        if kw.arg in given:
            fail("%s: the worked example gives %r twice" % (key, kw.arg))
        try:
            value = ast.literal_eval(kw.value)
        except ValueError:
            fail("%s: the example value of %s is not a literal" % (key, kw.arg))
        given[kw.arg] = (value, ast.get_source_segment(text, kw.value))
    out = {}
    for spec in proc["inputs"]:
        sym = spec["symbol"]
        if sym not in given:
            if spec["required"]:
                fail("%s: the worked example lacks the required input %s" % (key, sym))
            continue
        value, source = given[sym]
        out[sym] = _example_value(key, spec, value, source, kinds)
    return out


def _example_value(key, spec, value, source, kinds):
    sym, typ, kind = spec["symbol"], spec["type"], spec["kind"]
    where = "%s: example input %s" % (key, sym)
    if typ == "choice":
        word = str(value)
        if word not in spec["choices"]:
            fail("%s: %r is not one of %s" % (where, word, spec["choices"]))
        return word, word
    if typ == "vector":
        items = value if isinstance(value, (list, tuple)) else str(value).split(",")
        texts = [str(x).strip() for x in items]
        for t in texts:
            if not NUMBER_TEXT.fullmatch(t):
                fail("%s: %r is not a number" % (where, t))
        return ", ".join(texts), [float(t) for t in texts]
    if typ == "integer":
        t = str(value).strip() if isinstance(value, str) else source
        if not re.fullmatch(r"[-+]?\d+", t):
            fail("%s: %r is not a whole number" % (where, t))
        return t, int(t)
    if typ != "number":
        fail("%s: the input type %r is not known here" % (where, typ))
    if isinstance(value, bool):
        fail("%s: a boolean is not a number" % where)
    if isinstance(value, (int, float)):
        return number_text(float(value)), float(value)
    m = re.fullmatch(r"\s*(%s)\s*(.*?)\s*" % NUMBER_TEXT.pattern, str(value))
    if not m:
        # Not a plain number: kept as the example writes it.
        return str(value), str(value)
    number, unit = m.group(1), m.group(2)
    si = kinds.get(kind, {}).get("unit", "")
    if unit == "" or unit == si:
        return number_text(float(number)), float(number)
    factor = UNIT_FACTORS.get(kind, {}).get(unit)
    if factor is None:
        fail("%s: the unit %r is not a unit of %s known to the generator" % (where, unit, kind))
    t = _scaled(number, factor)
    return t, float(t)


# ---- Checks of the sources ---------------------------------------------------

def tree_texts(node):
    """(text, font family) of every text a tree draws."""
    if not (isinstance(node, list) and node and isinstance(node[0], str)):
        return
    head, args = node[0], node[1:]
    if head in ("n", "o", "p", "r"):
        yield args[0], "math"
    elif head == "i":
        yield args[0], "math-it"
    elif head == "k":
        yield args[0], "math-bf"
    elif head == "t":
        yield args[0], "prose"
    elif head == "g":
        for c in args[0]:
            yield from tree_texts(c)
    elif head == "L":
        yield args[0], "math"
        for lim in args[1:3]:
            yield from tree_texts(lim)
    elif head == "d":
        yield args[0], "math"
        yield args[1], "math"
        yield from tree_texts(args[2])
    elif head == "m":
        yield args[1], "math"
        yield args[2], "math"
        for row in args[0]:
            for c in row:
                yield from tree_texts(c)
    elif head == "a":
        yield from tree_texts(args[1])
    else:
        for a in args:
            yield from tree_texts(a)


def check_tree(where, tree):
    err = formula_check.check_formula_tree(tree)
    if err:
        fail("%s: the formula tree fails the check: %s" % (where, err))
    if any(n[0] == "o" and n[1] == "-" for n in nodes(tree)):
        fail("%s: a tree writes minus as U+2212, not the hyphen" % where)


def nodes(node):
    """Every node of a tree, depth first."""
    if not (isinstance(node, list) and node and isinstance(node[0], str)):
        return
    yield node
    for a in node[1:]:
        if isinstance(a, list) and a and isinstance(a[0], str):
            yield from nodes(a)
        elif isinstance(a, list):
            for c in a:
                if isinstance(c, list) and c and isinstance(c[0], str):
                    yield from nodes(c)
                elif isinstance(c, list):
                    for cell in c:
                        yield from nodes(cell)


def placeholders(where, template, allowed_in, allowed_out, proc):
    names = []
    for m in re.finditer(r"\{", template):
        cm = CLAUSE.match(template, m.start())
        if cm:
            if cm.group(1):
                names.append(clause_condition(where, cm.group(0), cm.group(1), cm.group(3), proc))
            continue
        pm = PLACEHOLDER.match(template, m.start())
        if not pm:
            fail("%s: %r has a brace that does not begin an {in:...}, {out:...} or {cx:...,...} placeholder"
                 % (where, template[m.start():m.start() + 20]))
        if pm.group(7):
            names.append(complex_placeholder(where, pm.group(8), pm.group(9), allowed_in, allowed_out, proc))
            continue
        kind, name, absent, one, other, scale = pm.group(1, 2, 3, 4, 5, 6)
        ph = pm.group(0)
        if absent is not None:
            default_form(where, ph, kind, name, absent, proc)
        elif kind == "in" and name not in allowed_in:
            fail("%s: {in:%s} names no input that the worked example gives (the short template names "
                 "required inputs only, or optional ones with their default)" % (where, name))
        if kind == "out" and name not in allowed_out:
            fail("%s: {out:%s} names no declared output" % (where, name))
        if one is not None:
            count_form(where, ph, kind, name, one, other, proc)
        if scale is not None:
            scale_form(where, ph, kind, name, scale, allowed_out, proc)
        names.append((kind, name))
    return names


def clause_condition(where, ph, name, equals, proc):
    """{if:a=b} (or a>b, a<b): a is a declared output or input (an absent
    input agrees with nothing, so the clause after {else} stands), and so is
    b unless it is a number; two named values are of one kind, so that they
    compare.
    {all:a=b} likewise, with a a declared output or a list input."""
    entries = {e["symbol"]: e for e in proc["inputs"] + proc["outputs"]}
    each = ph.startswith("{all:")
    if each and "=" not in ph:
        fail("%s: %s compares a list by other than =" % (where, ph))
    for n in (name, equals):
        if NUMBER_TEXT.fullmatch(n):
            continue
        if n not in entries:
            fail("%s: %s names %s, which is no declared input or output" % (where, ph, n))
        allowed = ("vector",) if each and n == name else ("number", "integer")
        if entries[n].get("type", allowed[0]) not in allowed:
            fail("%s: %s compares %s, which is no %s" % (where, ph, n, "list" if each and n == name else "number"))
    if not NUMBER_TEXT.fullmatch(equals) and entries[name]["kind"] != entries[equals]["kind"]:
        fail("%s: %s compares values of the kinds %s and %s" % (where, ph, entries[name]["kind"],
                                                                entries[equals]["kind"]))
    return ("all" if each else "if", name, equals)


def clause_variants(where, template):
    """Every text a template can read as, one for each choice of its
    clauses ({if:...} the text up to {else} or {end}, or the one after
    {else}); fails on a clause without its {end} or with two {else}."""
    # A list of items: text, or [then_items, else_items].
    stack = [[]]
    opened = []  # per open clause: [then_items, else_items, in_else]
    pos = 0
    for m in CLAUSE.finditer(template):
        stack[-1].append(template[pos:m.start()])
        pos = m.end()
        if m.group(1):
            clause = [[], [], False]
            stack[-1].append(clause)
            opened.append(clause)
            stack.append(clause[0])
        elif not opened:
            fail("%s: %s outside any {if:...}" % (where, m.group(0)))
        elif m.group(4):
            if opened[-1][2]:
                fail("%s: a clause with two {else}" % where)
            opened[-1][2] = True
            stack[-1] = opened[-1][1]
        else:
            opened.pop()
            stack.pop()
    if opened:
        fail("%s: an {if:...} without its {end}" % where)
    stack[-1].append(template[pos:])

    def expand(items):
        texts = [""]
        for item in items:
            if isinstance(item, str):
                texts = [t + item for t in texts]
            else:
                texts = [t + e for t in texts for e in expand(item[0]) + expand(item[1])]
        return texts
    return expand(stack[0])


def _symbol(proc, kind, name):
    """The declared input or output a placeholder of that kind names."""
    entries = proc["inputs"] if kind == "in" else proc["outputs"]
    return next(e for e in entries if e["symbol"] == name)


def default_form(where, ph, kind, name, absent, proc):
    """{in:x?text} states the value an absent optional input takes: the
    model's meaning of the input must give that default, as "(default
    text)", "(text if not given)" or "text (default)"."""
    inputs = {i["symbol"]: i for i in proc["inputs"]}
    if kind != "in" or name not in inputs:
        fail("%s: %s gives a default for no input" % (where, ph))
    spec = inputs[name]
    if spec["required"]:
        fail("%s: %s gives a default for the required input %s" % (where, ph, name))
    meaning = spec["meaning"]
    if not any(s in meaning for s in ("(default %s)" % absent, "(%s if not given)" % absent,
                                      "%s (default)" % absent)):
        fail("%s: %s says %s is %r when not given, which the meaning %r of the input does not say"
             % (where, ph, name, absent, meaning))


def count_form(where, ph, kind, name, one, other, proc):
    """{in:x|one|other} counts with a plain number: x is a number without a
    unit, and the nouns differ."""
    spec = _symbol(proc, kind, name)
    if spec["kind"] != "number" or (kind == "in" and spec["type"] not in ("number", "integer")):
        fail("%s: %s counts with %s, which is no plain number" % (where, ph, name))
    if one == other or one.strip() != one or other.strip() != other:
        fail("%s: %s needs two different nouns without surrounding spaces" % (where, ph))


def scale_form(where, ph, kind, name, scale, allowed_out, proc):
    """{out:x~a*b/c}: x is an output; each name of the scale is an output
    (its value is in SI units) or a required input of a kind without a unit,
    whose typed value is that number."""
    if kind != "out":
        fail("%s: %s looks for rounding residue in an input" % (where, ph))
    inputs = {i["symbol"]: i for i in proc["inputs"]}
    for factor in re.split(r"[*/]", scale):
        if factor in allowed_out:
            continue
        spec = inputs.get(factor)
        if spec is None or not spec["required"] or spec["kind"] != "number" \
                or spec["type"] not in ("number", "integer"):
            fail("%s: the scale of %s names %s, which is neither an output nor a required plain number input"
                 % (where, ph, factor))


def complex_placeholder(where, re_name, im_name, allowed_in, allowed_out, proc):
    """Checks {cx:re_name,im_name}. The engine looks each part up as an
    output first, then as an input. The real part must always be there: an
    output, or an input the template may name. The imaginary part may be any
    number input, given or not, since an absent one leaves the real part
    alone. Both parts are of one quantity kind, so that they share a unit."""
    ph = "{cx:%s,%s}" % (re_name, im_name)
    inputs = {i["symbol"]: i for i in proc["inputs"]}
    outputs = {o["symbol"]: o for o in proc["outputs"]}
    for name in (re_name, im_name):
        if name in inputs and name in outputs:
            fail("%s: %s names %s, which is both an input and an output" % (where, ph, name))
    if re_name not in allowed_out and re_name not in allowed_in:
        fail("%s: the real part of %s names no declared output and no input that the worked example gives "
             "(the short template names required inputs only)" % (where, ph))
    if im_name not in allowed_out and im_name not in inputs:
        fail("%s: the imaginary part of %s names no declared input or output" % (where, ph))
    parts = [outputs.get(n) or inputs[n] for n in (re_name, im_name)]
    for n, part in zip((re_name, im_name), parts):
        if n in inputs and part.get("type") != "number":
            fail("%s: %s names %s, an input of type %r, not a number" % (where, ph, n, part.get("type")))
    if parts[0]["kind"] != parts[1]["kind"]:
        fail("%s: the parts of %s are of the kinds %s and %s" % (where, ph, parts[0]["kind"], parts[1]["kind"]))
    return ("cx", re_name, im_name)


def sentences(text):
    return [s for s in re.split(r"(?<=[.!?])\s+", text.strip()) if s]


# ---- Equation values ---------------------------------------------------------

def _helpers():
    """What the check expressions may call besides the inputs."""
    def q_function(x):
        return scipy.stats.norm.sf(x)

    def mainlobe_bins(window, n):
        """Null-to-null main-lobe width in bins of the periodic window of n
        points, read off its zero-padded spectrum: twice the first local
        minimum of the magnitude."""
        w = scipy.signal.get_window(window if window != "rectangular" else "boxcar", n, fftbins=True)
        pad = 64
        mag = np.abs(np.fft.rfft(w, n * pad))
        for k in range(1, len(mag) - 1):
            if mag[k] <= mag[k - 1] and mag[k] < mag[k + 1]:
                return 2.0 * k / pad
        raise DocError("no spectral null found")

    def haar_levels(x, levels):
        a = np.asarray(x, dtype=float)
        h = np.array([[1.0, 1.0], [1.0, -1.0]]) / math.sqrt(2.0)
        details = []
        for _ in range(levels):
            pairs = a.reshape(-1, 2) @ h.T
            a, dd = pairs[:, 0], pairs[:, 1]
            details.insert(0, dd)
        return a, details

    def harmonic_amplitude(waveform, a, n):
        """Amplitude of harmonic n of the zero-mean waveform of peak a and
        period 1, by integrating its Fourier coefficients."""
        shapes = {
            "square": lambda t: a * scipy.signal.square(2 * math.pi * t),
            "triangle": lambda t: a * scipy.signal.sawtooth(2 * math.pi * t, 0.5),
            "sawtooth": lambda t: a * scipy.signal.sawtooth(2 * math.pi * t),
        }
        x = shapes[waveform]
        w = 2 * math.pi * n
        cos_part = 2 * scipy.integrate.quad(lambda t: x(t) * math.cos(w * t), 0, 1, points=[0.5], limit=500)[0]
        sin_part = 2 * scipy.integrate.quad(lambda t: x(t) * math.sin(w * t), 0, 1, points=[0.5], limit=500)[0]
        return math.hypot(cos_part, sin_part)

    return {
        "math": math, "np": np, "scipy": scipy, "pi": math.pi, "sqrt": math.sqrt, "log": math.log,
        "log10": math.log10, "log2": math.log2, "exp": math.exp, "sin": math.sin, "cos": math.cos,
        "tan": math.tan, "atan": math.atan, "erfc": math.erfc, "ceil": math.ceil, "acosh": math.acosh,
        "c0": SPEED_OF_LIGHT, "mu0": MU_0, "eps0": EPSILON_0,
        "q_function": q_function, "mainlobe_bins": mainlobe_bins, "haar_levels": haar_levels,
        "harmonic_amplitude": harmonic_amplitude,
    }


def evaluate(where, expr, env):
    try:
        v = eval(expr, {**_helpers(), **env})
    except Exception as e:  # the expression is the topic author's; say which failed
        fail("%s: the check %r does not evaluate: %s: %s" % (where, expr, type(e).__name__, e))
    return to_json_value(where, v)


def to_json_value(where, v):
    if isinstance(v, (bool, np.bool_)):
        fail("%s: a check gives a boolean" % where)
    if isinstance(v, (int, np.integer)):
        return int(v)
    if isinstance(v, (float, np.floating)):
        if not math.isfinite(float(v)):
            fail("%s: a check gives %r" % (where, v))
        return float(v)
    if isinstance(v, (list, tuple, np.ndarray)):
        items = [to_json_value(where, x) for x in list(np.asarray(v).ravel())]
        return [float(x) for x in items]
    fail("%s: a check gives %r, not a number or a list of numbers" % (where, v))


def close(a, b, rel=1e-9):
    if isinstance(a, list) != isinstance(b, list):
        return False
    if isinstance(a, list):
        if len(a) != len(b):
            return False
        scale = max([abs(x) for x in b] + [0.0])
        return all(abs(x - y) <= rel * max(abs(y), 1e-6 * scale) for x, y in zip(a, b))
    return abs(a - b) <= rel * abs(b) or a == b


# ---- Building ----------------------------------------------------------------

def display_topic(name):
    return name[:1].upper() + name[1:]


def output_unit(kind, kinds):
    unit = kinds.get(kind, {}).get("unit", "")
    return "" if unit == "1" else unit


def build(model):
    formula_check._self_test()
    kinds = model["kinds"]
    procs = {}
    for p in model["procedures"]:
        if p["key"] in procs:
            fail("the model document lists %s twice" % p["key"])
        procs[p["key"]] = p
    model_topics = []
    for p in model["procedures"]:
        if p["topic"] not in model_topics:
            model_topics.append(p["topic"])
    if model["model"] != MODEL_ID:
        fail("the model document is for %r, not %r" % (model["model"], MODEL_ID))

    fonts = text_fonts()
    row_topics, desc_topics = [], []
    caps, explain, checks = {}, {}, {}
    seen_topics = []
    chars = {}
    widths = []
    report = []
    for mod_name in TOPIC_MODULES:
        mod = importlib.import_module(mod_name)
        topic = mod.TOPIC
        if topic not in model_topics:
            fail("topics/%s.py: %r is not a topic of the model document" % (mod_name, topic))
        if topic in seen_topics:
            fail("topics/%s.py: the topic %r comes twice" % (mod_name, topic))
        seen_topics.append(topic)
        entries = []
        for src in mod.CAPS:
            key = src["key"]
            where = "topics/%s.py: %s" % (mod_name, key)
            if key not in procs:
                fail("%s: not a capability of the model document" % where)
            if key in caps:
                fail("%s: described twice" % where)
            p = procs[key]
            if p["topic"] != topic:
                fail("%s: the model document puts it under %r" % (where, p["topic"]))
            cap, ex_env, ex_keys = build_cap(where, src, p, kinds, fonts, chars, widths)
            caps[key] = cap
            entries.append([key, p["name"], "procedure"])
            # Explanation templates.
            if key in NO_EXPLAIN:
                if src.get("short") or src.get("standard"):
                    fail("%s: this capability carries no explanation" % where)
            else:
                explain[key] = build_explain(where, src, p, ex_keys)
            # The equation's value for the worked example.
            out_sym = src.get("check_output", p["primary"])
            if out_sym not in [o["symbol"] for o in p["outputs"]]:
                fail("%s: the check names %r, which is no output" % (where, out_sym))
            if "check" not in src:
                fail("%s: no check of the equation's value" % where)
            value = evaluate(where, src["check"], ex_env)
            if "cross" in src:
                other = evaluate(where, src["cross"], ex_env)
                if not close(other, value):
                    fail("%s: the two forms of the equation disagree: %r against %r" % (where, value, other))
            checks[key] = {"output": out_sym, "value": value}
            report.append((topic, key, src.get("closed", True), src["check"]))
        row_topics.append({"name": display_topic(topic), "caps": entries})
        desc_topics.append({"name": display_topic(topic), "caps": [e[0] for e in entries]})

    missing_topics = [t for t in model_topics if t not in seen_topics]
    if missing_topics:
        fail("topics of the model document without a source: %s" % missing_topics)
    missing = sorted(set(procs) - set(caps))
    if missing:
        fail("capabilities of the model document without a description: %s" % missing)
    with_cond = sum(1 for c in caps.values() if "cond_math" in c)

    row = {"id": MODEL_ID, "display": DISPLAY, "field": FIELD, "summary": SUMMARY,
           "version": model["version"], "topics": row_topics}
    catalog = [FOREIGN_ROW, row]
    description = {
        "id": MODEL_ID, "dist": model["distribution"], "display": DISPLAY, "version": model["version"],
        "field": FIELD, "summary": SUMMARY, "topics": desc_topics, "caps": caps, "explain": explain,
    }
    check_catalog(catalog, caps)
    info = {"chars": chars, "widths": widths, "report": report, "with_cond": with_cond}
    return catalog, description, checks, info


def build_cap(where, src, p, kinds, fonts, chars, widths):
    for field in ("purpose", "math"):
        if not src.get(field):
            fail("%s: no %s" % (where, field))
    purpose = src["purpose"]
    if len(sentences(purpose)) != 1 or not purpose.endswith("."):
        fail("%s: the purpose is one sentence ending in a full stop" % where)
    tree = src["math"]
    check_tree(where + " math", tree)
    try:
        eq = eqtext.equation_runs(tree)
    except eqtext.TextFormError as e:
        fail("%s: %s" % (where, e))
    for text, family in tree_texts(tree):
        for ch in text:
            chars.setdefault(ch, set()).add(family)
    for text, _ in eq:
        for ch in text:
            chars.setdefault(ch, set()).add("prose")
    for k, piece in enumerate(layout_width.pieces(tree)):
        w = layout_width.equation_width(fonts, piece)
        widths.append((w, p["key"], k))
        if w > PIECE_LIMIT:
            fail("%s: part %d of the equation is %.0f points wide at size 21 (at most %.0f); "
                 "split it with a one-em space" % (where, k + 1, w, PIECE_LIMIT))
    conditions = list(p["assumptions"])
    for ch in purpose:
        chars.setdefault(ch, set()).add("prose")
    cap = {"name": p["name"], "kind": "procedure", "purpose": purpose, "eq": eq, "conditions": conditions}
    cond_math = src.get("cond_math")
    if cond_math is not None:
        if len(cond_math) != len(conditions):
            fail("%s: %d condition trees for %d conditions %s" % (where, len(cond_math), len(conditions),
                                                                conditions))
        if all(c is None for c in cond_math):
            fail("%s: cond_math without a tree; leave it out" % where)
        for k, c in enumerate(cond_math):
            if c is None:
                continue
            check_tree("%s condition %d" % (where, k + 1), c)
            for text, family in tree_texts(c):
                for ch in text:
                    chars.setdefault(ch, set()).add(family)
            w = layout_width.condition_width(fonts, c)
            if w > CONDITION_LIMIT:
                fail("%s: condition %d is %.0f points wide" % (where, k + 1, w))
        cap["cond_math"] = cond_math
    cap["outputs"] = [{"symbol": o["symbol"], "meaning": o["meaning"], "unit": output_unit(o["kind"], kinds)}
                      for o in p["outputs"]]
    if not p["questions"]:
        fail("%s: the model document has no documented question" % where)
    cap["question"] = p["questions"][0]
    cap["math"] = tree
    values = example_values(p, kinds)
    cap["example"] = {sym: [text, ""] for sym, (text, _) in values.items()}
    env = {sym: v for sym, (_, v) in values.items()}
    unknown = set(src) - {"key", "purpose", "math", "cond_math", "check", "check_output", "cross", "closed",
                          "short", "standard"}
    if unknown:
        fail("%s: unknown fields %s" % (where, sorted(unknown)))
    return cap, env, set(values)


def build_explain(where, src, p, example_inputs):
    short, standard = src.get("short"), src.get("standard")
    if not short or not standard:
        fail("%s: explanation templates short and standard are both needed" % where)
    outs = {o["symbol"] for o in p["outputs"]}
    # The short template is the fallback when the standard one cannot be
    # filled, as when the user clears an optional input it names: it names
    # required inputs only, and optional ones with the default they take
    # ({in:x?default}), which always fill.
    required = {i["symbol"] for i in p["inputs"] if i["required"]} & example_inputs
    placeholders(where + " short", short, required, outs, p)
    placeholders(where + " standard", standard, example_inputs, outs, p)
    for text in clause_variants(where + " short", short):
        if len(sentences(text)) != 1:
            fail("%s: the short explanation is one sentence: %r" % (where, text))
    for text in clause_variants(where + " standard", standard):
        n = len(sentences(text))
        if not 2 <= n <= 4:
            fail("%s: the standard explanation has %d sentences (2 to 4): %r" % (where, n, text))
    fonts = text_fonts()
    for ch in short + standard:
        if fonts.face_with("prose", ch) is None:
            fail("%s: U+%04X %r in an explanation is not in the text face" % (where, ord(ch), ch))
    return {"short": short, "standard": standard}


_FONTS = []


def text_fonts():
    if not _FONTS:
        _FONTS.append(layout_width.Fonts())
    return _FONTS[0]


def check_catalog(catalog, caps):
    rows = [r for r in catalog if r["id"] == MODEL_ID]
    if len(rows) != 1:
        fail("the catalog has %d rows of %s" % (len(rows), MODEL_ID))
    keys = [e[0] for t in rows[0]["topics"] for e in t["caps"]]
    if sorted(keys) != sorted(caps) or len(set(keys)) != len(keys):
        fail("the catalog row does not list every capability exactly once")
    for t in rows[0]["topics"]:
        for key, name, kind in t["caps"]:
            if caps[key]["name"] != name:
                fail("%s: the catalog names it %r, the description %r" % (key, name, caps[key]["name"]))


# ---- Output ------------------------------------------------------------------

def compact(doc):
    return json.dumps(doc, ensure_ascii=False, separators=(",", ":")) + "\n"


def checks_text(checks):
    lines = ["%s:%s" % (json.dumps(k), json.dumps(v, separators=(",", ":"))) for k, v in checks.items()]
    return "{\n" + ",\n".join(lines) + "\n}\n"


def print_info(info, catalog, description):
    chars = info["chars"]
    special = sorted(c for c in chars if ord(c) > 0x7e)
    print("characters beyond ASCII in trees, equation runs and purposes (%d):" % len(special))
    for c in special:
        print("  U+%04X %s  %s" % (ord(c), c, ", ".join(sorted(chars[c]))))
    print("all characters: %s" % "".join(sorted(chars)))
    widest = sorted(info["widths"], reverse=True)[:5]
    print("widest equation parts at size 21: " + ", ".join("%s#%d %.0f" % (k, i + 1, w) for w, k, i in widest))
    print("capabilities with typeset conditions: %d of %d" % (info["with_cond"], len(description["caps"])))
    print("explanations: %d" % len(description["explain"]))
    print("checked by a numerical method rather than a closed form:")
    for topic, key, closed, expr in info["report"]:
        if not closed:
            print("  %-28s %s" % (key, expr))


def check_fonts(chars):
    fonts = text_fonts()
    for c, families in chars.items():
        for fam in families:
            if fonts.face_with(fam, c) is None:
                fail("U+%04X %r is in no face of the family %s" % (ord(c), c, fam))


def main(argv):
    check_only = "--check" in argv
    with open(MODEL_PATH, encoding="utf-8") as fh:
        model = json.load(fh)
    try:
        catalog, description, checks, info = build(model)
        check_fonts(info["chars"])
    except DocError as e:
        sys.exit("desktop documents: %s" % e)
    outputs = [(CATALOG_PATH, compact(catalog)), (DESCRIPTION_PATH, compact(description)),
               (CHECKS_PATH, checks_text(checks))]
    stale = []
    for path, text in outputs:
        old = open(path, encoding="utf-8").read() if os.path.exists(path) else None
        if old != text:
            stale.append(os.path.relpath(path, ROOT))
            if not check_only:
                with open(path, "w", encoding="utf-8") as fh:
                    fh.write(text)
    print_info(info, catalog, description)
    for path, text in outputs:
        print("%s: %d bytes" % (os.path.relpath(path, ROOT), len(text.encode("utf-8"))))
    if check_only and stale:
        sys.exit("desktop documents out of date: %s" % ", ".join(stale))


if __name__ == "__main__":
    main(sys.argv[1:])
