from tree import *  # noqa: F401,F403

TOPIC = "filter design"

FS = sub("f", "s")
FC = sub("f", "c")
WC = sub("Ω", "c")
Z_INV = sup("z", g(o(MINUS), 1))
Z_INV2 = sup("z", g(o(MINUS), 2))
COS_W0 = call("cos", sub("ω", 0))

# The notch's closing sentence: mains hum only for a notch at 50 or 60 Hz,
# or at their second or third harmonic, and narrow (Q above 4, so at most a
# quarter of f0 wide); any other notch, a broad one or one elsewhere, is told
# what its Q does. A Q or f0 the comparisons cannot read gets the general
# sentence.
NOTCH_GENERAL = "The higher the Q, the narrower the notch and the less it takes from the frequencies beside {in:f0}."
NOTCH_HUM = [("50", "", "50"), ("60", "", "60"), ("100", "the second harmonic of ", "50"),
             ("120", "the second harmonic of ", "60"), ("150", "the third harmonic of ", "50"),
             ("180", "the third harmonic of ", "60")]


def _notch_closing():
    text = NOTCH_GENERAL
    for f0, harmonic, mains in reversed(NOTCH_HUM):
        hum = ("A notch this narrow at {in:f0} removes %sthe hum of %s Hz mains while taking little from the "
               "rest of the band." % (harmonic, mains))
        text = "{if:f0=%s}%s{else}%s{end}" % (f0, hum, text)
    return "{if:Q>4}%s{else}%s{end}" % (text, NOTCH_GENERAL)


NOTCH_CLOSING = _notch_closing()

CAPS = [
    dict(
        key="butterworth_design",
        purpose="The coefficients b and a of a digital Butterworth low-pass or high-pass filter of order N: "
                "the analog prototype with a pre-warped cutoff, mapped by the bilinear transform (high-pass "
                "through s → Ωc²/s).",
        math=g("H", r("("), "s", r(")"), o("="),
               f_(sup(WC, "N"), g(big(PROD, g("k", o("="), 1), "N"), paren("s", o(MINUS), sub("p", "k")))),
               p(","), sep(),
               sub("p", "k"), o("="), WC, sup("e", g("j", "π", paren(2, "k", o("+"), "N", o(MINUS), 1), r("/"),
                                                    paren(2, "N"))), p(","), sep(),
               "s", o("="), 2, FS, f_(g(1, o(MINUS), Z_INV), g(1, o("+"), Z_INV)), p(","), sep(),
               WC, o("="), 2, FS, call("tan", "π", FC, r("/"), FS)),
        cond_math=[g(0, o("<"), FC, o("<"), FS, r("/"), 2), g(1, o(LE), "N", o(LE), 8)],
        check="scipy.signal.butter(N, fc, btype=btype, fs=fs)[0]",
        closed=False,
        short="The order-{in:N} Butterworth {in:btype} filter for {in:fc} at {in:fs} has b = {out:b} and "
              "a = {out:a}.",
        standard="The analog Butterworth prototype spaces its N poles evenly on a half circle, which makes its "
                 "passband as flat as possible. The cutoff {in:fc} is pre-warped to 2fs·tan(πfc/fs), so that "
                 "after the bilinear transform at {in:fs} the digital filter's −3 dB point falls exactly on it: "
                 "b = {out:b} and a = {out:a}. High orders make the coefficients sensitive to rounding, so such "
                 "filters are built as cascades of second-order sections.",
    ),
    dict(
        key="fir_window_design",
        purpose="The N taps of a linear-phase FIR low-pass filter with cutoff fc: the ideal sinc response "
                "centred on the filter's middle, tapered by a symmetric window and scaled to unit gain at DC.",
        math=g(at("h", "n"), o("∝"), "c", call("sinc", "c", paren("n", o(MINUS), f_(g("N", o(MINUS), 1), 2))),
               at("w", "n"), p(","), sep(), "c", o("="), f_(g(2, FC), FS), p(","), sep(),
               big(SUM, "n"), at("h", "n"), o("="), 1, p(","), sep(),
               r("sinc"), "x", o("="), f_(g(call("sin", "π", "x")), g("π", "x"))),
        cond_math=[g(0, o("<"), FC, o("<"), FS, r("/"), 2), None, None],
        check="scipy.signal.firwin(N, fc, window=('boxcar' if window == 'rectangular' else window), fs=fs)",
        closed=False,
        short="The {in:N}-tap low-pass filter for a cutoff of {in:fc} at {in:fs} with a {in:window} window has "
              "the taps {out:h}.",
        standard="The ideal low-pass filter's impulse response is a sinc without end; the window method cuts "
                 "it to {in:N|tap|taps} centred on the filter's middle and tapers it with the {in:window} window, "
                 "here for a cutoff of {in:fc} at {in:fs}. Scaled to sum to 1 for unit gain at DC, the taps are "
                 "{out:h}. More taps sharpen the transition, and the window trades ripple against transition "
                 "width.",
    ),
    dict(
        key="notch_filter_design",
        purpose="The coefficients of a second-order IIR notch filter that removes the frequency f0 with "
                "quality factor Q.",
        math=g("H", r("("), "z", r(")"), o("="), "g",
               f_(g(1, o(MINUS), 2, COS_W0, Z_INV, o("+"), Z_INV2),
                  g(1, o(MINUS), 2, "g", COS_W0, Z_INV, o("+"), paren(2, "g", o(MINUS), 1), Z_INV2)), p(","),
               sep(), "g", o("="), f_(1, g(1, o("+"), call("tan", sub("ω", 0), r("/"), paren(2, "Q")))), p(","),
               sep(), sub("ω", 0), o("="), f_(g(2, "π", sub("f", 0)), FS)),
        cond_math=[g(0, o("<"), sub("f", 0), o("<"), FS, r("/"), 2), g("Q", o(">"), 0),
                   g(sub("f", 0), r("/"), "Q", o("<"), FS, r("/"), 2)],
        check="scipy.signal.iirnotch(f0, Q, fs)[0]",
        cross="(lambda w0: (lambda gg: [gg, -2*gg*cos(w0), gg])(1/(1 + tan(w0/(2*Q)))))(2*pi*f0/fs)",
        closed=False,
        short="The notch at {in:f0} with Q = {in:Q}, sampled at {in:fs}, has b = {out:b} and a = {out:a}.",
        standard="Two zeros on the unit circle at the angle ω0 = 2π·f0/fs remove that frequency completely, and "
                 "two poles, the roots of z² + a1·z + a2, restore the gain elsewhere. The poles are a complex "
                 "pair when a1² < 4a2 (for the exact coefficients, when tan(ω0/2Q) < sin ω0) and real otherwise, "
                 "one double pole when a1² = 4a2; a narrow notch has them close to the zeros, while a broad one, "
                 "or one close to fs/2, can have real poles. The quality factor {in:Q} makes the notch f0/Q wide "
                 "at −3 dB, less than fs/2 as every notch of this design is; for {in:f0} at {in:fs} the "
                 "coefficients are b = {out:b} and a = {out:a}. " + NOTCH_CLOSING,
    ),
]
