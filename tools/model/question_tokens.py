"""A small reader of question tokens, enough to verify the written checks.

It follows the question tokenizer of the engine for the texts of this model
(ASCII only): numbers with sign and exponent, words, bracketed groups, number
tuples and single marks, and the cut of lead-in phrases and end marks.
"""

LEAD_INS = [
    ["please"], ["can", "you"], ["could", "you"], ["what", "is"], ["what", "are"],
    ["what's"], ["whats"], ["find"], ["compute"], ["calculate"], ["determine"],
    ["evaluate"], ["give"], ["get"], ["obtain"], ["tell", "me"], ["work", "out"],
    ["me"], ["the"],
]


def _is_number(text):
    try:
        float(text)
        return True
    except ValueError:
        return False


def tokenize(text):
    """List of (kind, text) with kind in "word", "number", "group", "mark"."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if c.isspace():
            i += 1
            continue
        if c == "(":
            j = i + 1
            while j < n and text[j] not in "()":
                j += 1
            if j < n and text[j] == ")":
                pieces = [p.strip() for p in text[i + 1:j].split(",")]
                if 2 <= len(pieces) <= 2000 and all(
                        p and any(ch.isdigit() for ch in p)
                        and all(ch.isdigit() or ch in "+-.eE" for ch in p)
                        and _is_number(p) for p in pieces):
                    out.append(("group", "(" + ", ".join(pieces) + ")"))
                    i = j + 1
                    continue
        if c == "[":
            depth, j = 0, i
            while j < n:
                if text[j] == "[":
                    depth += 1
                elif text[j] == "]":
                    depth -= 1
                    if depth == 0:
                        break
                j += 1
            if j < n:
                out.append(("group", text[i:j + 1]))
                i = j + 1
                continue
            out.append(("mark", c))
            i += 1
            continue
        nxt = text[i + 1] if i + 1 < n else ""
        nxt2 = text[i + 2] if i + 2 < n else ""
        signed = (c in "+-" and (nxt.isdigit() or (nxt == "." and nxt2.isdigit()))
                  and (i == 0 or text[i - 1].isspace() or text[i - 1] in "([{,=:;<>"))
        if signed or c.isdigit() or (c == "." and nxt.isdigit()):
            j = i + 1 if signed else i
            while j < n and text[j].isdigit():
                j += 1
            if j + 1 < n and text[j] == "." and text[j + 1].isdigit():
                j += 1
                while j < n and text[j].isdigit():
                    j += 1
            if j < n and text[j] in "eE":
                k = j + 1
                if k < n and text[k] in "+-":
                    k += 1
                if k < n and text[k].isdigit():
                    while k < n and text[k].isdigit():
                        k += 1
                    if not (k < n and text[k].isalpha()):
                        j = k
            out.append(("number", text[i:j]))
            i = j
            continue
        if c.isalpha() or c == "_":
            j = i + 1
            while j < n:
                if text[j].isalnum() or text[j] == "_":
                    j += 1
                elif text[j] in "-'" and j + 1 < n and text[j + 1].isalpha():
                    j += 1
                else:
                    break
            out.append(("word", text[i:j]))
            i = j
            continue
        out.append(("mark", c))
        i += 1
    return out


def core(tokens):
    start, n = 0, len(tokens)
    while start < n:
        for phrase in LEAD_INS:
            k = len(phrase)
            if k < n - start and all(
                    tokens[start + j][0] == "word" and tokens[start + j][1].lower() == phrase[j]
                    for j in range(k)):
                start += k
                break
        else:
            break
    end = n
    while end > start and tokens[end - 1][0] == "mark" and tokens[end - 1][1] in ".?!":
        end -= 1
    return tokens[start:end]


def number_values(tokens):
    """Every number the tokens state, list items included."""
    vals = []
    for kind, text in tokens:
        if kind == "number":
            vals.append(float(text))
        elif kind == "group":
            for p in text.strip("[]()").split(","):
                p = p.strip()
                if _is_number(p):
                    vals.append(float(p))
    return vals
