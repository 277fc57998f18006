from tree import *  # noqa: F401,F403

TOPIC = "convolution and correlation"

FROM_ZERO = g(t("finite sequences starting at "), "n", o("="), 0)

# What the explanations of a cross-correlation say of its peak.
PEAK_LAG = "peaks at lag {out:peak_lag}"
# Only a positive peak says that x looks like y there: where no lag gives a
# positive value, x resembles y at no shift.
LARGEST_AT_LAG = ("The largest value, {out:peak_value}, comes at lag {out:peak_lag}, {if:peak_value>0}so x looks most "
                  "like y delayed by that many samples.{else}yet no lag gives a positive value: x resembles y at no "
                  "shift, and is least unlike y delayed by that many samples.{end}")


def tied_lags(tied, peak):
    """The text `tied` where every lag gives the peak value, so that no lag
    stands out, else `peak`; a single lag (one sample each of x and y) is
    its own peak."""
    return "{all:lags=peak_lag}%s{else}{all:r=peak_value}%s{else}%s{end}{end}" % (peak, tied, peak)

CAPS = [
    dict(
        key="linear_convolution",
        purpose="The linear convolution of two finite sequences, Nx + Nh − 1 samples long.",
        math=g(at("y", "n"), o("="), big(SUM, "k"), at("x", "k"), at("h", g("n", o(MINUS), "k")), p(","), sep(),
               "n", o("="), 0, p(","), r("…"), p(","), sub("N", "x"), o("+"), sub("N", "h"), o(MINUS), 2),
        cond_math=[FROM_ZERO],
        check="np.convolve(x, h)",
        closed=False,
        short="The convolution of x = {in:x} with h = {in:h} is {out:y}.",
        standard="Convolution slides the reversed second sequence along the first and adds up the products at "
                 "each shift, giving {out:y}. Its length is the sum of the two lengths minus one, {out:length}. "
                 "Filtering a signal with an FIR filter is exactly this convolution with the filter's impulse "
                 "response.",
    ),
    dict(
        key="circular_convolution",
        purpose="The circular (cyclic) convolution of two sequences of the same length N, with indices taken "
                "modulo N.",
        math=g(at("y", "n"), o("="), big(SUM, g("k", o("="), 0), g("N", o(MINUS), 1)), at("x", "k"),
               at("h", g(paren("n", o(MINUS), "k"), r("mod"), "N"))),
        cond_math=[g(t("both sequences have length "), "N")],
        check="np.real(np.fft.ifft(np.fft.fft(x)*np.fft.fft(h)))",
        closed=False,
        short="The circular convolution of x = {in:x} with h = {in:h} is {out:y}.",
        standard="Circular convolution treats both sequences as one period of a periodic signal, so products "
                 "that run past the end wrap around to the start; here the result is {out:y}. It is what "
                 "multiplying two DFTs gives in the time domain. Pad both sequences with zeros to the sum of "
                 "their lengths minus one to get the linear convolution instead.",
    ),
    dict(
        key="cross_correlation",
        purpose="The cross-correlation of two sequences at every lag ℓ, and the lag where it is largest.",
        math=g(at("r", "ℓ"), o("="), big(SUM, "n"), at("x", g("n", o("+"), "ℓ")), at("y", "n"), p(","), sep(),
               sym("ℓ", "peak"), o("="), big("argmax", "ℓ"), at("r", "ℓ")),
        cond_math=[FROM_ZERO],
        check="int(np.arange(-(len(y)-1), len(x))[int(np.argmax(np.correlate(x, y, 'full')))])",
        closed=False,
        short="The cross-correlation of x = {in:x} and y = {in:y} {all:r=0}is 0 at every lag, so no lag stands "
              "out{else}" + tied_lags("is {out:peak_value} at every lag, so no lag stands out", PEAK_LAG) +
              "{end}.",
        standard="Cross-correlation measures how well x matches y shifted by each lag ℓ, adding up the products "
                 "x[n + ℓ]·y[n]. {all:r=0}Here every lag gives 0, as when x or y is all zeros: no lag stands "
                 "out, and the lag {out:peak_lag} is merely the first.{else}" +
                 tied_lags("Here every lag gives {out:peak_value}: x matches y equally well at every shift, so "
                           "no lag stands out, and the lag {out:peak_lag} is merely the first.", LARGEST_AT_LAG) +
                 "{end} Radar, sonar and satellite navigation receivers find delays this way.",
    ),
]
