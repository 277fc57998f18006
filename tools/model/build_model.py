#!/usr/bin/python3
"""Writes signal-processing/data/model.json, the model document, from the
readable data of this folder, after checking it.

Run with /usr/bin/python3 tools/model/build_model.py (from any directory).
The document is one line of UTF-8 JSON: members of every object in
alphabetical order, items and members separated by ", " and ": ".
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from forms import FORMS  # noqa: E402
from procedures import PROCEDURES  # noqa: E402
from question_tokens import core, tokenize, number_values  # noqa: E402
import vocabulary as V  # noqa: E402
import validity  # noqa: E402

OUT = os.path.join(HERE, "..", "..", "signal-processing", "data", "model.json")

# Checks whose changed value is not the number written in the question (a
# dBm level stored as milliwatts, a rate in Mbit/s stored in bit/s, the
# magnitude of a negative coefficient written after a minus sign, a load
# resistance written as "R + jX ohm").
UNREAD_VALUES = {
    ("input_impedance", "RL"),
    ("reflection_coefficient", "RL"),
    ("friis_received_power", "Pt"),
    ("shannon_min_snr", "C"),
    ("second_order_poles", "a1"),
}
# Ordinals whose suffix must change with the number ("2nd" -> "3rd"): such a
# check changes two tokens.
SUFFIX_CHANGES = {("butterworth_design", "N")}


def fail(msg):
    sys.exit("model document: " + msg)


def build_procedure(p, questions, templates):
    inputs = []
    for sym, typ, kind, meaning, *rest in p["inputs"]:
        opts = rest[0] if rest else {}
        rec = {
            "symbol": sym, "kind": kind, "meaning": meaning, "type": typ,
            "required": not opts.get("optional", False),
            "choices": list(opts.get("choices", [])),
        }
        if "words" in opts:
            rec["words"] = list(opts["words"])
        for b in ("min", "max", "min_length", "max_length"):
            if b in opts:
                rec[b] = opts[b]
        inputs.append(rec)
    outputs = [{"symbol": s, "kind": k, "meaning": m, "expr": None} for s, k, m in p["outputs"]]
    return {
        "key": p["key"], "name": p["name"], "method": p["method"], "topic": p["topic"],
        "primary": p["primary"], "structured_example": p["example"], "native": True,
        "assumptions": list(p["assumptions"]), "conditions": [], "equations": [],
        "keywords": [], "inputs": inputs, "outputs": outputs,
        "questions": questions, "templates": templates,
    }


def list_values(text):
    return [float(x) for x in text.strip("[]").split(",")]


def check_variant(f, old, new, sym, value):
    """The check is the form's question with one stated number changed."""
    key, q = f["key"], f["q"]
    if q.count(old) != 1:
        fail("%r: %r is not found exactly once" % (q, old))
    q2 = q.replace(old, new)
    t1, t2 = core(tokenize(q)), core(tokenize(q2))
    if len(t1) != len(t2):
        fail("%r: the check %r has another number of tokens" % (q, q2))
    diff = [i for i in range(len(t1)) if t1[i] != t2[i]]
    allowed = 2 if (key, sym) in SUFFIX_CHANGES else 1
    if len(diff) != allowed:
        fail("%r: the check %r changes %d tokens" % (q, q2, len(diff)))
    p = diff[0]
    kind, text = t2[p]
    if kind not in ("number", "group") or t1[p][0] != kind:
        fail("%r: the check %r does not change a number" % (q, q2))
    # The new number appears nowhere else in the question.
    if kind == "number":
        new_numbers = [float(text)]
    else:
        old_items, new_items = list_values(t1[p][1]), list_values(text)
        changed = [i for i in range(len(new_items)) if new_items[i] != old_items[i]]
        if len(old_items) != len(new_items) or len(changed) != 1:
            fail("%r: the check %r must change one list item" % (q, q2))
        new_numbers = [new_items[changed[0]]]
    others = number_values(t2[:p] + t2[p + 1:])
    if kind == "group":
        rest = list_values(text)
        del rest[changed[0]]
        others += rest
    for x in new_numbers:
        if x in others:
            fail("%r: the check %r repeats the number %r" % (q, q2, x))
    # The inputs follow the changed number.
    form_value = f["inputs"][sym]
    if value == form_value:
        fail("%r: the check %r leaves %s unchanged" % (q, q2, sym))
    if type(value) is not type(form_value):
        fail("%r: the check %r changes the type of %s" % (q, q2, sym))
    if (key, sym) in UNREAD_VALUES or (key, sym) in SUFFIX_CHANGES:
        return q2
    if kind == "group":
        if list_values(value) != list_values(text):
            fail("%r: the check %r gives %s = %r" % (q, q2, sym, value))
    elif isinstance(value, str):
        number, _, unit = value.partition(" ")
        following = t2[p + 1][1] if p + 1 < len(t2) else ""
        if value in ("16", "64"):  # a constellation size written before "-PSK"/"-QAM"
            if text != value:
                fail("%r: the check %r gives %s = %r" % (q, q2, sym, value))
        elif float(number) != float(text) or not q2.count(text + " " + unit):
            fail("%r: the check %r gives %s = %r" % (q, q2, sym, value))
    else:
        x = float(text)
        if not (math.isclose(x, value, rel_tol=1e-12) or
                (following_is_percent(t2, p) and math.isclose(x / 100, value, rel_tol=1e-12))):
            fail("%r: the check %r gives %s = %r" % (q, q2, sym, value))
    return q2


def following_is_percent(tokens, p):
    return p + 1 < len(tokens) and tokens[p + 1] == ("mark", "%")


def build():
    keys = [p["key"] for p in PROCEDURES]
    if keys != sorted(keys) or len(set(keys)) != len(keys):
        fail("procedure keys are not unique and sorted")
    by_key = {p["key"]: p for p in PROCEDURES}
    questions = {k: [] for k in keys}
    templates = {k: [] for k in keys}
    forms = []
    seen = set()
    for f in FORMS:
        key, q = f["key"], f["q"]
        if key not in by_key:
            fail("unknown key " + key)
        if q in seen:
            fail("question twice: " + q)
        seen.add(q)
        if f["template"]:
            templates[key].append(q)
        if not f["template_only"]:
            questions[key].append(q)
        elif not f["template"]:
            fail("template_only without template: " + q)
        if "inputs" not in f:
            forms.append({"q": q, "outcome": f["outcome"]})
            continue
        proc = by_key[key]
        symbols = [i[0] for i in proc["inputs"]]
        required = [i[0] for i in proc["inputs"] if not (len(i) > 4 and i[4].get("optional"))]
        if not set(f["inputs"]) <= set(symbols) or not set(required) <= set(f["inputs"]):
            fail("inputs do not fit %s: %r" % (key, q))
        problem = validity.check(key, f["inputs"])
        if problem:
            fail("%r: %s" % (q, problem))
        checks = []
        for old, new, sym, value in f["checks"]:
            if sym not in f["inputs"]:
                fail("%r: check of an input it does not state: %s" % (q, sym))
            q2 = check_variant(f, old, new, sym, value)
            inputs = dict(f["inputs"])
            inputs[sym] = value
            problem = validity.check(key, inputs)
            if problem:
                fail("%r: the check %r: %s" % (q, q2, problem))
            checks.append({"q": q2, "inputs": inputs})
        forms.append({"key": key, "q": q, "outcome": "SOLVED", "inputs": dict(f["inputs"]),
                      "checks": checks})

    kinds = {name: {"dim": [str(x) for x in dim], "unit": unit,
                    "difference": name in V.DIFFERENCE_KINDS}
             for name, (dim, unit) in V.KINDS.items()}
    labels = {}
    for kind, phrases in V.LABELS.items():
        for entry in phrases:
            phrase, role = entry[0], (entry[1] if len(entry) > 1 else "plain")
            if phrase in labels:
                fail("label twice: " + phrase)
            labels[phrase] = [kind, role]
    terms = {
        "context": [{"phrase": ph, "tag": tag} for tag, phrases in V.CONTEXT for ph in phrases],
        "implied": [{"phrase": ph, "kind": k, "role": r, "value": v, "unit": u}
                    for ph, k, r, v, u in V.IMPLIED],
        "kind_tags": dict(V.KIND_TAGS),
        "refine": list(V.REFINE),
        "role_default_tags": list(V.ROLE_DEFAULT_TAGS),
        "sign": list(V.SIGN),
        "unsupported": list(V.UNSUPPORTED),
    }
    return {
        "distribution": "signal-processing-zentho",
        "forms": forms,
        "kinds": kinds,
        "labels": labels,
        "model": "signal_processing",
        "procedures": [build_procedure(p, questions[p["key"]], templates[p["key"]])
                       for p in PROCEDURES],
        "relations": [],
        "skipped": [],
        "terms": terms,
        "version": "1.0.3",
    }


def verify(doc, text):
    """Counts that the document promises, read back from its text."""
    back = json.loads(text)
    assert back == doc
    procs = back["procedures"]
    inputs = [i for p in procs for i in p["inputs"]]
    outputs = [o for p in procs for o in p["outputs"]]
    types = {}
    for i in inputs:
        types[i["type"]] = types.get(i["type"], 0) + 1
    forms = back["forms"]
    answerable = [f for f in forms if "key" in f]
    outcomes = {}
    for f in forms:
        if "key" not in f:
            outcomes[f["outcome"]] = outcomes.get(f["outcome"], 0) + 1
    expect = [
        (len(procs), 74), (all(p["native"] for p in procs), True),
        (len(inputs), 170), (types, {"number": 108, "vector": 38, "integer": 16, "choice": 8}),
        (sum(1 for i in inputs if not i["required"]), 13),
        (sum(1 for i in inputs if i["kind"] != "number"), 73),
        (sum(1 for i in inputs if i.get("words")), 170), (sum(len(i.get("words", [])) for i in inputs), 889),
        (len(outputs), 177), (sum(1 for o in outputs if o["kind"] == "number"), 136),
        (all(o["expr"] is None for o in outputs), True),
        (sum(len(p["assumptions"]) for p in procs), 147),
        (sum(len(p["questions"]) for p in procs), 197),
        (sum(len(p["templates"]) for p in procs), 97),
        (sum(1 for p in procs for t in p["templates"] if t in p["questions"]), 92),
        (len(back["kinds"]), 52), (len(back["labels"]), 317),
        (len({r for _, r in back["labels"].values()}), 72),
        (len({k for k, _ in back["labels"].values()}), 45),
        (sum(1 for _, r in back["labels"].values() if r == "plain"), 92),
        (len(back["terms"]["context"]), 442),
        (len({c["tag"] for c in back["terms"]["context"]}), 57),
        (len(back["terms"]["implied"]), 20), (len(back["terms"]["kind_tags"]), 6),
        (len(back["terms"]["refine"]), 46), (len(back["terms"]["role_default_tags"]), 16),
        (len(back["terms"]["sign"]), 7), (len(forms), 202), (len(answerable), 128),
        (sum(len(f["checks"]) for f in answerable), 382),
        (outcomes, {"NEEDS_INPUT": 41, "INVALID_INPUT": 31, "UNRECOGNIZED_FORMAT": 1, "SOLVED": 1}),
    ]
    for i, (got, want) in enumerate(expect):
        if got != want:
            fail("count %d: %r, expected %r" % (i, got, want))
    qs = [f["q"] for f in forms]
    for p in procs:
        if not 1 <= len(p["questions"]) <= 4 or not 1 <= len(p["templates"]) <= 2:
            fail("questions or templates of " + p["key"])
        for t in p["questions"] + p["templates"]:
            if qs.count(t) != 1:
                fail("not one form: " + t)
        for i in p["inputs"]:
            words = i.get("words", [])
            if len(set(words)) != len(words) or not all(w.strip() == w and w for w in words):
                fail("words of %s %s: each once, without outer spaces" % (p["key"], i["symbol"]))
        for x in p["inputs"] + p["outputs"]:
            if x["kind"] != "number" and x["kind"] not in back["kinds"]:
                fail("unknown kind " + x["kind"])


def main():
    doc = build()
    text = json.dumps(doc, ensure_ascii=False, sort_keys=True, separators=(", ", ": "))
    verify(doc, text)
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8", newline="") as fh:
        fh.write(text)
    print("wrote %s (%d bytes)" % (os.path.normpath(OUT), len(text.encode("utf-8"))))


if __name__ == "__main__":
    main()
