from tree import *  # noqa: F401,F403

TOPIC = "analog filters"

FC = sub("f", "c")
FP = sub("f", "p")
FSTOP = sym("f", "stop")
RATIO_2N = sup(paren("f", r("/"), FC), g(2, "N"))
ATTENUATION = f_(g(sup(10, g(sub("A", "s"), r("/"), 10)), o(MINUS), 1),
                 g(sup(10, g(sub("R", "p"), r("/"), 10)), o(MINUS), 1))
ORDER_CONDITIONS = [g(0, o("<"), sub("R", "p"), o("<"), sub("A", "s")), g(FP, o(NE), FSTOP)]
ARCOSH = sup(r("cosh"), g(o(MINUS), 1))

CAPS = [
    dict(
        key="butterworth_magnitude",
        purpose="The magnitude and the attenuation at frequency f of an analog Butterworth low-pass filter of "
                "order N with cutoff fc.",
        math=g(abs_("H", r("("), "f", r(")")), o("="), f_(1, sqrt(g(1, o("+"), RATIO_2N))), p(","), sep(),
               sym("A", "dB"), o("="), 10, log10(1, o("+"), RATIO_2N)),
        cond_math=[g("N", o(GE), 1), g(FC, o(">"), 0), g("f", o(GE), 0)],
        check="1/sqrt(1 + (f/fc)**(2*N))",
        cross="abs(scipy.signal.freqs(*scipy.signal.butter(N, 2*pi*fc, analog=True), worN=[2*pi*f])[1][0])",
        short="At {in:f} the order-{in:N} Butterworth response with its cutoff at {in:fc} is {out:magnitude}, "
              "{out:attenuation_db} dB down.",
        standard="A Butterworth low-pass of order N has |H|² = 1/(1 + (f/fc)^(2N)): flat at low frequencies and "
                 "3 dB down at the cutoff {in:fc}. At {in:f} the order-{in:N} filter has the magnitude "
                 "{out:magnitude}, an attenuation of {out:attenuation_db} dB. Far above the cutoff the response "
                 "falls by 20 dB per decade for each order.",
    ),
    dict(
        key="butterworth_order_analog",
        purpose="The least order of an analog Butterworth filter that loses at most Rp dB at the passband edge "
                "and at least As dB at the stopband edge (edges swapped for a high-pass).",
        math=g("N", o("="), d("\u2308", "\u2309", g(f_(g(log10_tall(ATTENUATION)),
                                                      g(2, log10(FSTOP, r("/"), FP)))))),
        cond_math=ORDER_CONDITIONS,
        check="ceil(log10((10**(As/10)-1)/(10**(Rp/10)-1))/(2*log10(fstop/fp)))",
        cross="scipy.signal.buttord(2*pi*fp, 2*pi*fstop, Rp, As, analog=True)[0]",
        short="An analog Butterworth {out:type} filter that meets these edges needs the order {out:order}.",
        standard="The response may lose at most {in:Rp} dB at the passband edge {in:fp} and must lose at least "
                 "{in:As} dB at the stopband edge {in:fstop}. Solving the Butterworth magnitude for N and "
                 "rounding up gives the order {out:order}. Halving the transition band roughly doubles the "
                 "order needed.",
    ),
    dict(
        key="chebyshev1_order_analog",
        purpose="The least order of an analog Chebyshev type I filter that meets a passband ripple of Rp dB and "
                "a stopband attenuation of As dB (edges swapped for a high-pass).",
        math=g("N", o("="), d("\u2308", "\u2309", g(f_(g(ARCOSH, sqrt(ATTENUATION)),
                                                      g(ARCOSH, paren(FSTOP, r("/"), FP)))))),
        cond_math=ORDER_CONDITIONS,
        check="ceil(acosh(sqrt((10**(As/10)-1)/(10**(Rp/10)-1)))/acosh(fstop/fp))",
        cross="scipy.signal.cheb1ord(2*pi*fp, 2*pi*fstop, Rp, As, analog=True)[0]",
        short="An analog Chebyshev type I {out:type} filter that meets these edges needs the order {out:order}.",
        standard="A Chebyshev type I filter lets its passband ripple by up to {in:Rp} dB and in return falls "
                 "faster than a Butterworth filter of the same order. To lose at least {in:As} dB at {in:fstop} "
                 "with the passband edge at {in:fp} it needs the order {out:order}, found with the inverse "
                 "hyperbolic cosine and rounded up. The steeper skirt costs ripple and more phase distortion.",
    ),
]
