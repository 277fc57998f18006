from tree import *  # noqa: F401,F403

TOPIC = "wavelets"


def _coef(letter, level, *index):
    return at(sub(letter, level), *index)


J1 = g("j", o("+"), 1)
EVEN = g(2, "k")
ODD = g(2, "k", o("+"), 1)

CAPS = [
    dict(
        key="haar_dwt",
        purpose="The Haar wavelet transform over a number of levels: each level halves the approximation into "
                "pairwise scaled sums and differences.",
        math=g(_coef("a", J1, "k"), o("="), f_(g(_coef("a", "j", EVEN), o("+"), _coef("a", "j", ODD)), sqrt(2)),
               p(","), sep(),
               _coef("d", J1, "k"), o("="), f_(g(_coef("a", "j", EVEN), o(MINUS), _coef("a", "j", ODD)), sqrt(2)),
               p(","), sep(), sub("a", 0), o("="), "x"),
        cond_math=[g(t("length "), "N", o("="), sup(2, "m")), g(r("levels"), o(LE), sub(r("log"), 2), s(0.17), "N")],
        check="haar_levels(x, levels)[0]",
        closed=False,
        short="The approximation coefficients are {out:approximation}.",
        standard="Each level of the Haar transform replaces pairs of samples by their scaled sum, a smoother "
                 "approximation half as long, and their scaled difference, the detail that smoothing loses. "
                 "After {in:levels?1|level|levels} the approximation is {out:approximation} and the details, "
                 "coarsest first, are {out:details}. The scaling by 1/√2 keeps the energy unchanged, and "
                 "dropping small details compresses or denoises the signal.",
    ),
    dict(
        key="haar_idwt",
        purpose="One level of the inverse Haar wavelet transform: the signal rebuilt from its approximation and "
                "detail coefficients.",
        math=g(at("x", EVEN), o("="), f_(g(at("a", "k"), o("+"), at("d", "k")), sqrt(2)), p(","), sep(),
               at("x", ODD), o("="), f_(g(at("a", "k"), o(MINUS), at("d", "k")), sqrt(2))),
        check="np.column_stack(((np.array(cA) + np.array(cD))/sqrt(2), (np.array(cA) - np.array(cD))/sqrt(2)))",
        closed=False,
        short="The rebuilt samples are {out:x}.",
        standard="One inverse Haar step rebuilds each pair of samples from one approximation and one detail "
                 "coefficient, as their sum and difference divided by √2. From cA = {in:cA} and cD = {in:cD} it gives "
                 "{out:x}, twice as many samples. Applied to the output of one forward level it returns the "
                 "original samples, up to rounding.",
    ),
]
