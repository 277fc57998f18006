from tree import *  # noqa: F401,F403

TOPIC = "windows and spectral analysis"

FS = sub("f", "s")

CAPS = [
    dict(
        key="window_coefficients",
        purpose="The N samples of a rectangular, Hann, Hamming or Blackman window, symmetric or periodic, "
                "written as a sum of cosines, and the window's coherent gain.",
        math=g(at("w", "n"), o("="), big(SUM, "k"), sup(paren(o(MINUS), 1), "k"), sub("a", "k"),
               call_tall("cos", f_(g(2, "π", "k", "n"), "M")), p(","), sep(),
               "M", o("="), m([[g("N", o(MINUS), 1), t("symmetric")], ["N", t("periodic")]], "{", "", "l")),
        cond_math=[g("N", o(GE), 2)],
        check="scipy.signal.get_window('boxcar' if window == 'rectangular' else window, N, "
              "fftbins=(form == 'periodic'))",
        closed=False,
        short="The {in:N}-point {in:form?symmetric} {in:window} window is {out:w}.",
        standard="Each of these windows is a short sum of cosines: Hann is 0.5 − 0.5 cos, Hamming 0.54 − 0.46 "
                 "cos, and Blackman adds a third term. The {in:form?symmetric} {in:window} window of {in:N} "
                 "points has the samples {out:w} and a coherent gain of {out:coherent_gain}, the factor by "
                 "which it scales a tone's amplitude. Use the periodic form for spectral analysis and the "
                 "symmetric form for filter design.",
    ),
    dict(
        key="window_mainlobe_width",
        purpose="The null-to-null width of a window's main spectral lobe in DFT bins, and in hertz when the "
                "sampling rate is given.",
        math=g(sym("W", "bins"), o("="), m([[2, t("rectangular")], [4, t("Hann, Hamming")], [6, t("Blackman")]],
                                           "{", "", "l"), p(","), sep(),
               sym("W", "Hz"), o("="), sym("W", "bins"), f_(FS, "N")),
        cond_math=[g("N", o(GE), 8), None],
        check="mainlobe_bins(window, N)",
        closed=False,
        short="The main lobe of the {in:window} window is {out:width_bins} bins wide.",
        standard="The main lobe of a window's spectrum spans from the first zero on one side to the first zero "
                 "on the other: {out:width_bins} bins for the {in:window} window. With {in:N} points at {in:fs} "
                 "a bin is fs/N wide, so the lobe covers {out:width_hz}. Wider lobes blur close tones together "
                 "but come with lower side lobes, which hide weak tones less.",
    ),
    dict(
        key="periodogram",
        purpose="The one-sided power spectral density of N samples after removing their mean (no window), "
                "and the frequency of its peak.",
        math=g(at("P", "k"), o("="), f_(sub("c", "k"), g(FS, "N")),
               sup(abs_(big(SUM, "n"), paren(at("x", "n"), o(MINUS), "μ"),
                        sup("e", g(o(MINUS), "j", f_(g(2, "π", "k", "n"), "N")))), 2), p(","), sep(),
               sub("c", "k"), o("="), m([[1, t("at DC and fs/2")], [2, t("otherwise")]], "{", "", "l"), p(","),
               sep(), sym("f", "peak"), o("="), f_(g(sym("k", "peak"), FS), "N")),
        check="(lambda fr, psd: float(fr[int(np.argmax(psd))]))(*scipy.signal.periodogram(x, fs, "
              "detrend='constant', scaling='density'))",
        closed=False,
        short="The periodogram of x = {in:x} {all:psd=0}is 0 at every frequency, since the signal is zero "
              "once its mean is removed{else}peaks at {out:peak_frequency}{end}.",
        standard="The periodogram spreads the signal's power over frequency: it removes the mean, takes the DFT "
                 "and scales |X[k]|² by 1/(fs·N), doubling the bins that stand for a positive and a negative "
                 "frequency at once. {all:psd=0}Once its mean is removed the signal is zero (its samples are "
                 "all equal), so sampled at {in:fs} its density is 0 at each of the frequencies {out:freqs}: "
                 "none stands out, and the peak at {out:peak_frequency} is merely the first.{else}Sampled at "
                 "{in:fs}, the density {out:psd} at the frequencies {out:freqs} is largest at "
                 "{out:peak_frequency}.{end} A single periodogram is noisy; averaging several steadies it.",
    ),
]
