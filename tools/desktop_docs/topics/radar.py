from tree import *  # noqa: F401,F403

TOPIC = "radar"

PT = sub("P", "t")
NUMERATOR = g(PT, sup("G", 2), sup("λ", 2), "σ")
FOUR_PI_CUBED = sup(paren(4, "π"), 3)
GAIN = ("G", o("="), sup(10, g(sym("G", "dB"), r("/"), 10)))

CAPS = [
    dict(
        key="radar_received_power",
        purpose="The echo power that a monostatic radar receives from a target of radar cross-section σ at "
                "range R (the radar range equation).",
        math=g(sub("P", "r"), o("="), f_(NUMERATOR, g(FOUR_PI_CUBED, sup("R", 4))), p(","), sep(), *GAIN, p(","),
               sep(), "λ", o("="), f_("c", "f")),
        check="(lambda G, lam: Pt*G*G*lam*lam*sigma/((4*pi)**3*R**4))(10**(G_db/10), c0/f)",
    ),
    dict(
        key="radar_max_range",
        purpose="The greatest range at which a monostatic radar still receives the minimum detectable power "
                "from a target of radar cross-section σ.",
        math=g(sym("R", "max"), o("="), sqrt(f_(NUMERATOR, g(FOUR_PI_CUBED, sym("P", "min"))), 4), p(","), sep(),
               *GAIN),
        check="((Pt*(10**(G_db/10))**2*(c0/f)**2*sigma)/((4*pi)**3*Pmin))**0.25",
        short="The radar detects the target out to {out:Rmax}.",
        standard="The echo weakens with the fourth power of the range, so the range at which it just reaches "
                 "the smallest detectable power {in:Pmin} is the fourth root of the radar equation's other "
                 "terms: {out:Rmax} for a peak power of {in:Pt}, an antenna gain of {in:G_db} dBi at {in:f} and "
                 "a target of {in:sigma}. Sixteen times the power only doubles the range.",
    ),
    dict(
        key="radar_doppler",
        purpose="The Doppler shift of the echo from a target approaching a monostatic radar at radial speed v.",
        math=g(sub("f", "d"), o("="), f_(g(2, "v", "f"), g("c", o(MINUS), "v")), o(APPROX), f_(g(2, "v"), "λ")),
        cond_math=[None, g(abs_("v"), o("\u226a"), "c")],
        check="2*v*f/(c0 - v)",
        short="A target moving at {in:v} shifts the echo at {in:f} by {out:fd}.",
        standard="The echo from a moving target is compressed twice, on the way out and on the way back, so its "
                 "frequency shifts by about 2v/λ: {out:fd} for {in:v} at {in:f}, where the wavelength is "
                 "{out:wavelength}. A positive shift means the target approaches. Pulse-Doppler radars use the "
                 "shift to tell moving targets from fixed clutter.",
    ),
]
