from tree import *  # noqa: F401,F403

TOPIC = "sampling and signal basics"

FS = sub("f", "s")
FMAX = sym("f", "max")
VP = sub("V", r("p"))

CAPS = [
    dict(
        key="period_from_frequency",
        purpose="The period T and the angular frequency ω of a periodic signal of frequency f.",
        math=g("T", o("="), f_(1, "f"), p(","), sep(), "ω", o("="), 2, "π", "f"),
        cond_math=[g("f", o(">"), 0)],
        check="1/f",
        short="A frequency of {in:f} repeats every {out:T}.",
        standard="The period is the reciprocal of the frequency: a signal at {in:f} completes one cycle every "
                 "{out:T}. Its angular frequency, 2π times the frequency, is {out:omega}. Angular frequency is "
                 "what appears inside sin(ωt) and in reactances such as ωL.",
    ),
    dict(
        key="frequency_from_period",
        purpose="The frequency f and the angular frequency ω of a periodic signal whose period is T.",
        math=g("f", o("="), f_(1, "T"), p(","), sep(), "ω", o("="), f_(g(2, "π"), "T")),
        cond_math=[g("T", o(">"), 0)],
        check="1/T",
        short="A signal with a period of {in:T} has a frequency of {out:f}.",
        standard="Frequency counts cycles per second, so it is the reciprocal of the period: one cycle every "
                 "{in:T} makes {out:f}. The angular frequency is 2π divided by the period, {out:omega}. Measure "
                 "the period between like points of the waveform, such as two successive rising zero crossings.",
    ),
    dict(
        key="sine_rms",
        purpose="The RMS value, the peak-to-peak value and the rectified average of a sine wave of peak Vp.",
        math=g(sym("V", "rms"), o("="), f_(VP, sqrt(2)), p(","), sep(), sym("V", "pp"), o("="), 2, VP, p(","),
               sep(), sym("V", "avg"), o("="), f_(g(2, VP), "π")),
        cond_math=[g(VP, o(">"), 0), None],
        check="Vp/sqrt(2)",
        cross="math.sqrt(scipy.integrate.quad(lambda t: (Vp*sin(2*pi*t))**2, 0, 1)[0])",
        short="A sine wave with a peak of {in:Vp} has an RMS value of {out:Vrms}.",
        standard="The RMS value of a sine is its peak divided by √2, so a peak of {in:Vp} gives {out:Vrms}: the "
                 "steady voltage that would heat a resistor equally. Peak to peak the wave spans {out:Vpp}, and "
                 "its full-wave rectified average is {out:Vavg}. Meters that measure the average and scale it "
                 "to read RMS are right only for pure sines.",
    ),
    dict(
        key="signal_statistics",
        purpose="The energy, average power, RMS value, mean and peak magnitude of a list of N samples.",
        math=g("E", o("="), big(SUM, "n"), sup(at("x", "n"), 2), p(","), sep(), "P", o("="), f_("E", "N"),
               p(","), sep(), sym("x", "rms"), o("="), sqrt("P"), p(","), sep(), "μ", o("="), f_(1, "N"),
               big(SUM, "n"), at("x", "n")),
        cond_math=[g("N", o(GE), 1)],
        check="sqrt(sum(v*v for v in x)/len(x))",
        cross="float(np.sqrt(np.mean(np.square(x))))",
        short="The signal has an RMS value of {out:rms}, a mean of {out:mean} and an energy of {out:energy}.",
        standard="The energy adds up the squared samples, {out:energy}, and dividing it by the number of "
                 "samples gives the average power {out:power}. The RMS value, the square root of that power, is "
                 "{out:rms}; the mean (the DC value) is {out:mean} and the largest magnitude {out:peak}. The "
                 "ratio of peak to RMS, the crest factor, tells how much headroom a signal needs.",
    ),
    dict(
        key="nyquist_rate",
        purpose="The lowest sampling rate that captures a baseband signal whose highest frequency is fmax, "
                "and the longest sampling interval that goes with it.",
        math=g(sub("f", g(i("s"), p(","), big("min"))), o("="), 2, FMAX, p(","), sep(),
               sub("T", g(i("s"), p(","), big("max"))), o("="), f_(1, g(2, FMAX))),
        cond_math=[g(FMAX, o(">"), 0), None],
        check="2*fmax",
        short="Sampling a signal that reaches {in:fmax} needs a rate of at least {out:fs_min}.",
        standard="The sampling theorem asks for more than two samples per period of the highest frequency, "
                 "so the least sampling rate is twice {in:fmax}, that is {out:fs_min}, and the samples may be "
                 "at most {out:Ts_max} apart. Real converters sample somewhat faster than this, leaving room "
                 "for the transition band of the anti-aliasing filter.",
    ),
    dict(
        key="alias_frequency",
        purpose="The frequency in [0, fs/2] at which a sinusoid of frequency f appears after sampling at rate fs.",
        math=g(sub("f", "a"), o("="), abs_("f", o(MINUS), FS, call("round", "f", r("/"), FS))),
        cond_math=[g("f", o(GE), 0), g(FS, o(">"), 0)],
        check="abs(f - fs*round(f/fs))",
        cross="min(math.fmod(f, fs), fs - math.fmod(f, fs))",
        short="{if:f_alias=f}The apparent frequency is the tone's own, {out:f_alias}, since it lies no higher "
              "than half the sampling rate {in:fs}.{else}The apparent frequency is {out:f_alias}, resulting from "
              "folding the input frequency of {in:f} about multiples of the sampling rate {in:fs}.{end}",
        standard="Sampled at {in:fs}, {if:f_alias=f}a tone at {in:f} lies no higher than half the sampling "
                 "rate, so it keeps its own frequency: no other tone in that band gives the same samples."
                 "{else}a tone at {in:f} gives exactly the same samples as a tone at {out:f_alias}, so after "
                 "sampling the two cannot be told apart.{end} The alias is the distance from "
                 "the tone to the nearest multiple of the sampling rate, which always lies between 0 and half "
                 "the sampling rate. Filter out everything above fs/2 before the converter to keep aliases away.",
    ),
    dict(
        key="quantization_snr",
        purpose="The signal-to-quantization-noise ratio and the dynamic range of an ideal N-bit converter "
                "driven by a full-scale sine.",
        math=g(sub(r("SQNR"), r("dB")), o("="), 10, log10(n("1.5")), o("+"), 20, "N", log10(2), o(APPROX),
               n("6.02"), "N", o("+"), n("1.76"), p(","), sep(), sub(r("DR"), r("dB")), o("="), 20, "N",
               log10(2)),
        check="10*log10(1.5) + 2*bits*10*log10(2)",
        cross="10*log10((1/2)/((2/2**bits)**2/12))",
        short="An ideal {in:bits}-bit converter reaches a signal-to-quantization-noise ratio of {out:sqnr_db} dB.",
        standard="A full-scale sine of amplitude A has the power A²/2, while rounding to steps of 2A/2^N adds "
                 "noise of a twelfth of the squared step; for {in:bits|bit|bits} their ratio is {out:sqnr_db} dB, "
                 "about 6.02 dB per bit plus 1.76 dB. The dynamic range, full scale over one step, is "
                 "{out:dynamic_range_db} dB. Real converters fall short of this through their own noise and "
                 "nonlinearity, which the effective number of bits measures.",
    ),
]
