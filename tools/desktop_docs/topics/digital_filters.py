from tree import *  # noqa: F401,F403

TOPIC = "digital filters"

FS = sub("f", "s")
A0_NONZERO = g(sub("a", 0), o(NE), 0)
IN_BAND = g(0, o(LE), "f", o(LE), FS, r("/"), 2)
N_MINUS_K = g("n", o(MINUS), "k")
EJWK = sup("e", g(o(MINUS), "j", "ω", "k"))
Z_INV = sup("z", g(o(MINUS), 1))


def _order_tree(ratio):
    """The Butterworth order with the attenuation ratio over twice the log of
    the edge ratio, rounded up."""
    return g("N", o("="), d("\u2308", "\u2309", g(f_(
        g(log10_tall(f_(g(sup(10, g(sub("A", "s"), r("/"), 10)), o(MINUS), 1),
                        g(sup(10, g(sub("R", "p"), r("/"), 10)), o(MINUS), 1)))),
        g(2, log10(*ratio))))))


CAPS = [
    dict(
        key="fir_filter_output",
        purpose="The output of an FIR filter with coefficients b for an input sequence x, starting from rest.",
        math=g(at("y", "n"), o("="), big(SUM, g("k", o("="), 0), "M"), sub("b", "k"), at("x", N_MINUS_K)),
        check="scipy.signal.lfilter(b, [1.0], x)",
        closed=False,
        short="The FIR filter b = {in:b} turns x = {in:x} into {out:y}.",
        standard="Each output sample of an FIR filter is a weighted sum of the current and the earlier inputs, "
                 "with the coefficients b as weights; for the input x = {in:x} the output is {out:y}. Inputs before "
                 "the first sample count as zero. An FIR filter has no feedback, so it is always stable, and "
                 "symmetric coefficients give it a linear phase.",
    ),
    dict(
        key="iir_filter_output",
        purpose="The output of the difference equation with numerator b and denominator a for an input "
                "sequence x, starting from rest.",
        math=g(sub("a", 0), at("y", "n"), o("="), big(SUM, g("k", o("="), 0), "M"), sub("b", "k"),
               at("x", N_MINUS_K), o(MINUS), big(SUM, g("k", o("="), 1), "N"), sub("a", "k"), at("y", N_MINUS_K)),
        cond_math=[A0_NONZERO, None],
        check="scipy.signal.lfilter(b, a, x)",
        closed=False,
        short="The filter with b = {in:b} and a = {in:a} turns x = {in:x} into {out:y}.",
        standard="An IIR filter feeds its past outputs back: each new sample is the weighted sum of the inputs "
                 "minus the weighted sum of earlier outputs, divided by a[0]. For the input x = {in:x} the output "
                 "is {out:y}, starting from rest. Feedback lets a few coefficients make a long response, but "
                 "poles outside the unit circle make it grow without bound.",
    ),
    dict(
        key="impulse_response",
        purpose="The first n samples of a filter's response to a unit impulse (b_n counts as 0 beyond the "
                "last coefficient).",
        math=g(sub("a", 0), at("h", "n"), o("="), sub("b", "n"), o(MINUS), big(SUM, g("k", o("="), 1), "N"),
               sub("a", "k"), at("h", N_MINUS_K)),
        cond_math=[A0_NONZERO],
        check="scipy.signal.lfilter(b, a, [1.0] + [0.0]*(n-1))",
        closed=False,
        short="The impulse response over {in:n|sample|samples} is {out:h}.",
        standard="The impulse response is the output for an input of a single 1 followed by zeros, and it "
                 "describes the filter completely. For b = {in:b} and a = {in:a} it begins {out:h} "
                 "({in:n|sample|samples}). A response that dies away means a stable filter; samples that keep "
                 "growing mean a pole outside the unit circle.",
    ),
    dict(
        key="step_response",
        purpose="The first n samples of a filter's response to a unit step: the running sum of its impulse "
                "response.",
        math=g(at("s", "n"), o("="), big(SUM, g("m", o("="), 0), "n"), at("h", "m")),
        cond_math=[A0_NONZERO],
        check="scipy.signal.lfilter(b, a, [1.0]*n)",
        cross="np.cumsum(scipy.signal.lfilter(b, a, [1.0] + [0.0]*(n-1)))",
        closed=False,
        short="The step response over {in:n|sample|samples} is {out:s}.",
        standard="The step response is the output when the input switches from 0 to 1 and stays there: the "
                 "running sum of the impulse response. For b = {in:b} and a = {in:a} it begins {out:s}. If the "
                 "filter is stable it settles at the DC gain, and the way it gets there (rise time, overshoot, "
                 "ringing) describes the filter in time.",
    ),
    dict(
        key="moving_average",
        purpose="The output of an M-point moving-average filter, counting samples before the start as zero.",
        math=g(at("y", "n"), o("="), f_(1, "M"), big(SUM, g("j", o("="), 0), g("M", o(MINUS), 1)),
               at("x", g("n", o(MINUS), "j"))),
        cond_math=[g("M", o(GE), 1), None],
        check="np.convolve(x, np.ones(M)/M)[:len(x)]",
        closed=False,
        short="The {in:M}-point moving average of x = {in:x} is {out:y}.",
        standard="Each output is the mean of the last {in:M|input|inputs}, with samples before the start "
                 "counted as zero, which gives {out:y}. Averaging lowers white noise by the square root of the "
                 "window length but also blurs fast changes. It is the simplest FIR low-pass filter.",
    ),
    dict(
        key="dc_gain",
        purpose="The gain of a digital filter at zero frequency, where z = 1.",
        math=g("H", r("("), 1, r(")"), o("="), f_(g(big(SUM, "k"), sub("b", "k")), g(big(SUM, "k"), sub("a", "k"))),
               p(","), sep(), sym("G", "dB"), o("="), 20, log10(abs_("H", r("("), 1, r(")")))),
        cond_math=[g(big(SUM, "k"), sub("a", "k"), o(NE), 0, t(" (no pole at "), "z", o("="), 1, t(")"))],
        check="sum(b)/sum(a)",
        cross="scipy.signal.freqz(b, a, worN=[0.0])[1][0].real",
        short="The filter's DC gain is {out:gain} ({out:gain_db} dB).",
        standard="At zero frequency z = 1, so H(z) reduces to the sum of the numerator coefficients over the "
                 "sum of the denominator coefficients: {out:gain} here, or {out:gain_db} dB. Through a stable "
                 "filter a constant input settles at that many times its value. A low-pass filter designed for "
                 "unit gain at DC gives 1.",
    ),
    dict(
        key="frequency_response",
        purpose="The magnitude and phase of a digital filter's response at one frequency f, at sampling rate fs.",
        math=g("H", r("("), sup("e", g("j", "ω")), r(")"), o("="),
               f_(g(big(SUM, "k"), sub("b", "k"), EJWK), g(big(SUM, "k"), sub("a", "k"), EJWK)), p(","), sep(),
               "ω", o("="), f_(g(2, "π", "f"), FS)),
        cond_math=[IN_BAND, None],
        check="abs(scipy.signal.freqz(b, [1.0], worN=[f], fs=fs)[1][0])",
        cross="abs(sum(b[k]*np.exp(-2j*pi*f/fs*k) for k in range(len(b))))",
        closed=False,
        short="At {in:f}, sampled at {in:fs}, the filter has the gain {out:magnitude} ({out:magnitude_db} dB).",
        standard="Setting z = e^(jω) with ω = 2πf/fs evaluates the transfer function on the unit circle: at "
                 "{in:f}, sampled at {in:fs}, it has the magnitude {out:magnitude} ({out:magnitude_db} dB) and "
                 "the phase {out:phase}. The magnitude says how much a sinusoid at that frequency is amplified, "
                 "the phase how far it is shifted. Repeating this over many frequencies draws the filter's "
                 "frequency response.",
    ),
    dict(
        key="group_delay",
        purpose="The group delay of a digital filter at one frequency, in samples and in seconds.",
        math=g(sub("τ", "g"), o("="), o(MINUS), f_(g(r("d"), "φ"), g(r("d"), "ω")), sep(), o("="), r("Re"),
               d("(", ")", g(f_(g(big(SUM, "k"), "k", sub("b", "k"), EJWK), g(big(SUM, "k"), sub("b", "k"), EJWK)))),
               o(MINUS), r("Re"),
               d("(", ")", g(f_(g(big(SUM, "k"), "k", sub("a", "k"), EJWK), g(big(SUM, "k"), sub("a", "k"), EJWK))))),
        cond_math=[IN_BAND, None],
        check="scipy.signal.group_delay((b, [1.0]), w=[f], fs=fs)[1][0]",
        closed=False,
        short="At {in:f}, sampled at {in:fs}, the filter delays signals by "
              "{out:samples|sample|samples} ({out:seconds}).",
        standard="The group delay, minus the slope of the phase, is how long the envelope of a narrow-band "
                 "signal near a frequency takes to pass through the filter. At {in:f} the filter delays by "
                 "{out:samples|sample|samples}, that is {out:seconds} at a sampling rate of {in:fs}. A "
                 "symmetric FIR filter of N taps delays every frequency alike, by (N − 1)/2 samples, so it keeps waveforms "
                 "undistorted.",
    ),
    dict(
        key="bilinear_rc_lowpass",
        purpose="The digital filter that the bilinear transform makes of the analog first-order low-pass "
                "ωc/(s + ωc), without pre-warping.",
        math=g(sub("H", "a"), r("("), "s", r(")"), o("="), f_(sub("ω", "c"), g("s", o("+"), sub("ω", "c"))),
               p(","), sep(), "s", o("="), 2, FS, f_(g(1, o(MINUS), Z_INV), g(1, o("+"), Z_INV)), p(","), sep(),
               sub("b", 0), o("="), sub("b", 1), o("="), f_(sub("ω", "c"), g(sub("ω", "c"), o("+"), 2, FS)),
               p(","), sep(), sub("a", 1), o("="), f_(g(sub("ω", "c"), o(MINUS), 2, FS), g(sub("ω", "c"), o("+"), 2, FS)),
               p(","), sep(), sub("ω", "c"), o("="), 2, "π", sub("f", "c")),
        cond_math=[g(sub("f", "c"), o(">"), 0), g(FS, o(">"), 0), None],
        check="(2*pi*fc - 2*fs)/(2*pi*fc + 2*fs)",
        cross="scipy.signal.bilinear([2*pi*fc], [1.0, 2*pi*fc], fs)[1][1]",
        short="The digital low-pass has b0 = b1 = {out:b0} and a1 = {out:a1}.",
        standard="The analog RC low-pass ωc/(s + ωc) becomes a digital filter when s is replaced by "
                 "2fs(1 − z⁻¹)/(1 + z⁻¹); for {in:fc} at {in:fs} this gives b0 = b1 = {out:b0} and "
                 "a1 = {out:a1}. The bilinear transform squeezes the whole analog frequency axis onto the unit "
                 "circle, so without pre-warping the digital cutoff lands a little below {in:fc}. Pre-warp the "
                 "cutoff when it lies close to fs/2.",
    ),
    dict(
        key="butterworth_order_digital",
        purpose="The least order of a digital Butterworth filter, designed by the bilinear transform, that "
                "loses at most Rp dB at the passband edge and at least As dB at the stopband edge (edges "
                "swapped for a high-pass).",
        math=g(_order_tree((sub("ω", "s"), r("/"), sub("ω", "p"))), p(","), sep(), sub("ω", "p"), o("="),
               call("tan", "π", sub("f", "p"), r("/"), FS), p(","), sep(), sub("ω", "s"), o("="),
               call("tan", "π", sym("f", "stop"), r("/"), FS)),
        cond_math=[g(0, o("<"), sub("R", "p"), o("<"), sub("A", "s")), g(sub("f", "p"), o(NE), sym("f", "stop")),
                   g(t("both edges below "), FS, r("/"), 2)],
        check="ceil(log10((10**(As/10)-1)/(10**(Rp/10)-1))/(2*log10(tan(pi*fstop/fs)/tan(pi*fp/fs))))",
        cross="scipy.signal.buttord(fp, fstop, Rp, As, fs=fs)[0]",
        short="A digital Butterworth {out:type} filter that meets these edges needs the order {out:order}.",
        # A lowpass where fp < fstop, a highpass where fp > fstop; edges that
        # read the same with six digits (or that the comparison cannot read)
        # are named without a direction.
        standard="{if:fp<fstop}The lowpass response may lose at most {in:Rp} dB from 0 up to {in:fp} and must lose "
                 "at least {in:As} dB from {in:fstop} up to fs/2{else}{if:fp>fstop}The highpass response may lose "
                 "at most {in:Rp} dB from {in:fp} up to fs/2 and must lose at least {in:As} dB from 0 up to "
                 "{in:fstop}{else}The response may lose at most {in:Rp} dB at the passband edge {in:fp} and must "
                 "lose at least {in:As} dB at the stopband edge {in:fstop}{end}{end}. The bilinear transform "
                 "warps frequencies, so both edges are first pre-warped "
                 "with tan(πf/fs) at the sampling rate {in:fs}; the Butterworth formula then asks for the order "
                 "{out:order}, rounded up. Each added order steepens the roll-off by 6 dB per octave.",
    ),
]
