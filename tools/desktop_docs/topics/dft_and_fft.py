from tree import *  # noqa: F401,F403

TOPIC = "DFT and FFT"

FS = sub("f", "s")
SUM_N = big(SUM, g("n", o("="), 0), g("N", o(MINUS), 1))
SUM_K = big(SUM, g("k", o("="), 0), g("N", o(MINUS), 1))
KERNEL_FWD = sup("e", g(o(MINUS), "j", f_(g(2, "π", "k", "n"), "N")))
KERNEL_INV = sup("e", g("j", f_(g(2, "π", "k", "n"), "N")))

CAPS = [
    dict(
        key="frequency_resolution",
        purpose="The spacing of the bins of an N-point DFT at sampling rate fs, and the duration of the record.",
        math=g(r("Δ"), "f", o("="), f_(FS, "N"), p(","), sep(), "T", o("="), f_("N", FS)),
        cond_math=[g(FS, o(">"), 0), g("N", o(GE), 2)],
        check="fs/N",
        short="A {in:N}-point DFT at {in:fs} resolves {out:df}.",
        standard="The bins of an N-point DFT lie the sampling rate divided by N apart, here {out:df}. That "
                 "spacing is the reciprocal of the record's duration, {out:duration}: a finer resolution needs a "
                 "longer record, not more zero padding. Two tones closer than a bin or two (more with a window) "
                 "merge into one peak.",
    ),
    dict(
        key="bin_frequency",
        purpose="The frequency that bin k of an N-point DFT stands for at sampling rate fs.",
        math=g(sub("f", "k"), o("="), f_(g("k", FS), "N")),
        cond_math=[g(0, o(LE), "k", o(LE), "N", r("/"), 2), g(FS, o(">"), 0)],
        check="k*fs/N",
        short="Bin {in:k} of a {in:N}-point DFT at {in:fs} lies at {out:f_k}.",
        standard="Bin k of an N-point DFT sits k steps of the resolution fs/N above zero, so bin {in:k} of "
                 "{in:N} at {in:fs} stands for {out:f_k}. For a real signal the bins above N/2 repeat the "
                 "negative frequencies. A tone that falls exactly on a bin shows up in that bin alone.",
    ),
    dict(
        key="dft_bin",
        purpose="One bin X[k] of the discrete Fourier transform of N samples, as magnitude, phase and real and "
                "imaginary parts.",
        math=g(at("X", "k"), o("="), SUM_N, at("x", "n"), KERNEL_FWD),
        cond_math=[g(0, o(LE), "k", o("<"), "N")],
        check="abs(np.fft.fft(x)[k])",
        cross="abs(sum(x[j]*np.exp(-2j*pi*k*j/len(x)) for j in range(len(x))))",
        closed=False,
        short="Bin {in:k} of the DFT of x = {in:x} has the magnitude {out:magnitude} and the phase {out:phase}.",
        standard="The DFT correlates the samples with a complex sinusoid that makes k cycles over the record; "
                 "for bin {in:k} this gives {cx:re,im}, of magnitude {out:magnitude} and phase "
                 "{out:phase}. The bin's frequency is k times the sampling rate divided by the number of "
                 "samples. A single bin is cheaper to compute directly than a whole FFT.",
    ),
    dict(
        key="dft_spectrum",
        purpose="The discrete Fourier transform of N real samples (by FFT) with the largest magnitude up to "
                "half the sampling rate.",
        math=g(at("X", "k"), o("="), SUM_N, at("x", "n"), KERNEL_FWD, p(","), sep(),
               sub(abs_("X"), r("peak")), o("="), big("max", g(0, o(LE), "k", o(LE), "N", r("/"), 2)),
               abs_(at("X", "k"))),
        check="max(np.abs(np.fft.fft(x))[:len(x)//2+1])",
        closed=False,
        short="{all:magnitude=0}The DFT of x = {in:x} is 0 in every bin, since the signal is zero."
              "{else}{all:magnitude=peak_magnitude}The DFT of x = {in:x} has the magnitude {out:peak_magnitude} "
              "in every bin, so no bin stands out.{else}The largest DFT magnitude of x = {in:x} up to half the "
              "sampling rate is {out:peak_magnitude}, in bin {out:peak_bin}.{end}{end}",
        standard="The DFT turns N samples into N complex bins, bin k at k/N of the sampling rate; here their "
                 "magnitudes are {out:magnitude}. {all:magnitude=0}The signal is zero, so every bin is 0: none "
                 "stands out, and the bin {out:peak_bin} is merely the first.{else}{all:magnitude=peak_magnitude}"
                 "Every bin has the magnitude {out:peak_magnitude}, so none stands out: the spectrum is flat, as "
                 "an impulse's is, and the bin {out:peak_bin} is merely the first.{else}The strongest bin up to "
                 "half the sampling rate is bin {out:peak_bin}, of magnitude {out:peak_magnitude}; for real "
                 "samples the upper half mirrors the lower.{end}{end} A tone between two bins leaks into its "
                 "neighbours, which a window reduces.",
    ),
    dict(
        key="inverse_dft",
        purpose="The N samples whose discrete Fourier transform is the given list of bins (real and "
                "imaginary parts).",
        math=g(at("x", "n"), o("="), f_(1, "N"), SUM_K, at("X", "k"), KERNEL_INV),
        check="np.fft.ifft(np.array(re_) + 1j*np.array(im)).real",
        closed=False,
        short="The inverse DFT of the given bins has the real parts {out:real} and the imaginary parts "
              "{out:imag}.",
        standard="The inverse DFT adds up N complex sinusoids, one per bin, and divides by N: the bins with real "
                 "parts {in:re_} and imaginary parts {in:im} give samples whose real parts are {out:real}. Their "
                 "imaginary parts, {out:imag}, vanish when the bins are conjugate-symmetric, as the spectrum of "
                 "every real signal is. The forward DFT of the result gives the bins back.",
    ),
]
