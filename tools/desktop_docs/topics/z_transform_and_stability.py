from tree import *  # noqa: F401,F403

TOPIC = "z-transform and stability"

CAPS = [
    dict(
        key="poles_zeros",
        purpose="The zeros and poles of a digital filter H(z) = B(z)/A(z) given by its coefficients, the "
                "largest pole radius and whether the filter is stable.",
        math=g("H", r("("), "z", r(")"), o("="),
               f_(g(big(SUM, g("k", o("="), 0)), sub("b", "k"), sup("z", g(o(MINUS), "k"))),
                  g(big(SUM, g("k", o("="), 0)), sub("a", "k"), sup("z", g(o(MINUS), "k")))), p(","), sep(),
               sym("r", "max"), o("="), big("max", "i"), abs_(sub("p", "i")), p(","), sep(),
               t("stable if "), sym("r", "max"), o("<"), 1),
        cond_math=[g(sub("a", 0), o(NE), 0), None,
                   g(t("both polynomials in powers of "), sup("z", g(o(MINUS), 1)),
                     t(" (padded to equal length)"))],
        check="max(abs(np.roots(a)))",
        closed=False,
        short="The largest pole radius is {out:max_pole_radius}, so the filter is {out:stability}.",
        standard="Multiplying H(z) above and below by a power of z turns both coefficient lists into "
                 "polynomials; their roots are the zeros {out:zeros} and the poles {out:poles}. A causal filter "
                 "is stable when every pole lies inside the unit circle; the largest radius here is "
                 "{out:max_pole_radius}, so the filter is {out:stability}. Poles close to the circle make sharp "
                 "resonances and long ringing.",
    ),
    dict(
        key="second_order_poles",
        purpose="The two poles of the all-pole system 1/(1 + a1 z⁻¹ + a2 z⁻²), their largest radius and "
                "whether the system is stable.",
        math=g("H", r("("), "z", r(")"), o("="),
               f_(1, g(1, o("+"), sub("a", 1), sup("z", g(o(MINUS), 1)), o("+"), sub("a", 2),
                       sup("z", g(o(MINUS), 2)))), p(","), sep(),
               sub("p", g(1, p(","), 2)), o("="),
               f_(g(o(MINUS), sub("a", 1), o(PM), sqrt(g(subsup("a", 1, 2), o(MINUS), 4, sub("a", 2)))), 2)),
        cond_math=[g(sub("a", 2), o(NE), 0),
                   g(t("a causal system (stable iff "), abs_("p"), o("<"), 1, t(" for every pole)"))],
        check="max(abs(np.roots([1.0, a1, a2])))",
        cross="max(abs((-a1 + sgn*np.sqrt(complex(a1*a1 - 4*a2)))/2) for sgn in (1, -1))",
        closed=False,
        short="The poles lie at radius {out:radius}, so the system is {out:stability}.",
        standard="The poles are the roots of z² + a1·z + a2, here {if:p1=p2}the double "
                 "root {out:p1}{else}{out:p1} and {out:p2}{end}. The system is stable "
                 "when both lie inside the unit circle; the larger radius is {out:radius}, so it is "
                 "{out:stability}. Complex poles make the response oscillate, at a frequency set by their angle "
                 "and with a decay set by their radius.",
    ),
]
