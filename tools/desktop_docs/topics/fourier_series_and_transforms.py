from tree import *  # noqa: F401,F403

TOPIC = "Fourier series and transforms"

X_OF_F = ("X", r("("), "f", r(")"))
TWO_PI_F_TAU = (2, "π", "f", "τ")

CAPS = [
    dict(
        key="fourier_series_harmonic",
        purpose="The amplitude of the n-th harmonic of a zero-mean square, triangle or sawtooth wave of peak A, "
                "its size relative to the fundamental and its RMS value (even harmonics of the square and "
                "triangle waves are zero).",
        math=g(sub("A", "n"), o("="), m([
            [f_(g(4, "A"), g("n", "π")), t("square, odd n")],
            [f_(g(8, "A"), g(sup("π", 2), sup("n", 2))), t("triangle, odd n")],
            [f_(g(2, "A"), g("n", "π")), t("sawtooth")],
        ], "{", "", "l"), p(","), sep(), sym("A", "rms"), o("="), f_(sub("A", "n"), sqrt(2))),
        check="{'square': (4*A/(n*pi) if n % 2 else 0.0), 'triangle': (8*A/(pi**2*n*n) if n % 2 else 0.0), "
              "'sawtooth': 2*A/(n*pi)}[waveform]",
        cross="harmonic_amplitude(waveform, A, n)",
        short="Harmonic {in:n} of a {in:waveform} wave of peak {in:A} has the amplitude {out:amplitude}.",
        standard="The Fourier series of a {in:waveform} wave of peak {in:A} gives {if:n=1}the fundamental, "
                 "harmonic 1, the amplitude {out:amplitude}; its RMS value is {out:rms}{else}{if:amplitude=0}"
                 "harmonic {in:n} no amplitude at all{else}harmonic {in:n} the amplitude {out:amplitude}, "
                 "{out:relative} times the fundamental's; its RMS value is {out:rms}{end}{end}. Square "
                 "and triangle waves hold only odd harmonics, falling as 1/n and 1/n², while a sawtooth holds "
                 "every harmonic. The faster the harmonics fall, the smoother the waveform.",
    ),
    dict(
        key="thd",
        purpose="The total harmonic distortion of a signal: the RMS sum of its harmonics relative to the "
                "fundamental, given the amplitudes with the fundamental first.",
        math=g(r("THD"), o("="), f_(sqrt(g(big(SUM, g("n", o(GE), 2)), subsup("V", "n", 2))), sub("V", 1)),
               p(","), sep(), sub(r("THD"), r("dB")), o("="), 20, log10(r("THD"))),
        cond_math=[g(sub("V", 1), o(">"), 0), g(sub("V", "n"), o(GE), 0, t(" (RMS or peak, all alike)"))],
        check="sqrt(sum(v*v for v in V[1:]))/V[0]",
        short="The amplitudes {in:V}, fundamental first, give a total harmonic distortion of {out:percent} %.",
        standard="THD compares the combined RMS value of the harmonics with the fundamental: the amplitudes "
                 "{in:V}, fundamental first, give {out:thd}, that is {out:percent} % or {out:db} dB. All "
                 "amplitudes must be measured alike, all RMS or all peak. Good audio amplifiers stay well below "
                 "0.1 %.",
    ),
    dict(
        key="rect_pulse_spectrum",
        purpose="The Fourier transform at frequency f of a rectangular pulse of height A and width τ centred "
                "at t = 0, and the first zero of that spectrum.",
        math=g(*X_OF_F, o("="), "A", "τ", f_(g(call("sin", "π", "f", "τ")), g("π", "f", "τ")), p(","), sep(),
               sym("f", "null"), o("="), f_(1, "τ")),
        cond_math=[g("A", o(NE), 0), g("τ", o(">"), 0), g(t("the pulse centred at "), "t", o("="), 0)],
        check="A*tau*np.sinc(f*tau)",
        cross="scipy.integrate.quad(lambda t: A*cos(2*pi*f*t), -tau/2, tau/2)[0]",
        short="At {in:f}, a rectangular pulse of height {in:A} and width {in:tau} has the spectrum value "
              "{out:X~A/first_null}.",
        standard="The Fourier transform of a rectangular pulse is a sinc: the pulse's area Aτ at zero "
                 "frequency, shaped by sin(πfτ)/(πfτ). For a pulse of height {in:A} and width {in:tau}, at "
                 "{in:f} it is {out:X~A/first_null}, and the spectrum first reaches zero at {out:first_null}, "
                 "the reciprocal of the width. The shorter the pulse, the wider the band it occupies.",
    ),
    dict(
        key="exponential_pulse_spectrum",
        purpose="The Fourier transform at frequency f of the one-sided decaying exponential A·e^(−t/τ), "
                "as magnitude, phase and real and imaginary parts.",
        math=g(*X_OF_F, o("="), f_(g("A", "τ"), g(1, o("+"), "j", *TWO_PI_F_TAU)), p(","), sep(),
               abs_(*X_OF_F), o("="), f_(g("A", "τ"), sqrt(g(1, o("+"), sup(paren(*TWO_PI_F_TAU), 2)))), p(","),
               sep(), "φ", o("="), o(MINUS), call("arctan", *TWO_PI_F_TAU)),
        cond_math=[g("A", o(">"), 0), g("τ", o(">"), 0),
                   g("x", r("("), "t", r(")"), o("="), 0, t(" for "), "t", o("<"), 0)],
        check="A*tau/sqrt(1+(2*pi*f*tau)**2)",
        cross="abs(complex(scipy.integrate.quad(lambda t: A*exp(-t/tau)*cos(2*pi*f*t), 0, 60*tau, limit=400)[0], "
              "-scipy.integrate.quad(lambda t: A*exp(-t/tau)*sin(2*pi*f*t), 0, 60*tau, limit=400)[0]))",
        short="At {in:f} the spectrum of a decaying exponential of amplitude {in:A} and time constant "
              "{in:tau} has the magnitude {out:magnitude} and the phase {out:phase}.",
        standard="A pulse A·e^(−t/τ) that starts at t = 0 has the transform Aτ/(1 + j2πfτ), the shape of a "
                 "first-order low-pass filter. With A = {in:A} and τ = {in:tau}, at {in:f} its magnitude is "
                 "{out:magnitude} and its phase {out:phase}. The magnitude is √2 below its peak Aτ at the corner "
                 "frequency 1/(2πτ), where the phase reaches −45°.",
    ),
    dict(
        key="analytic_envelope",
        purpose="The analytic signal of a sequence, taken over one period with the DFT, whose imaginary part "
                "is the Hilbert transform and whose magnitude is the envelope.",
        math=g(sub("x", "a"), r("["), "n", r("]"), o("="), f_(1, "N"),
               big(SUM, g("k", o("="), 0), g("N", o(MINUS), 1)), at("h", "k"), at("X", "k"),
               sup("e", g("j", f_(g(2, "π", "k", "n"), "N"))), p(","), sep(),
               at("A", "n"), o("="), abs_(sub("x", "a"), r("["), "n", r("]")), p(","), sep(),
               "h", o("="), paren(1, p(","), 2, p(","), r("…"), p(","), 2, p(","), 1, p(","), 0, p(","), r("…"),
                                  p(","), 0)),
        check="np.abs(scipy.signal.hilbert(x))",
        closed=False,
        short="The envelope of the signal is {out:envelope}.",
        standard="The analytic signal keeps the positive-frequency half of the spectrum, doubled, and drops the "
                 "negative half; its imaginary part is the Hilbert transform of the samples, {out:hilbert}. Its "
                 "magnitude is the envelope, {out:envelope}: the smooth curve that touches the peaks of an "
                 "oscillation. The transform treats the samples as one period, so a record that is not "
                 "periodic shows ripples at its ends.",
    ),
]
