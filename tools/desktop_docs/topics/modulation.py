from tree import *  # noqa: F401,F403

TOPIC = "modulation"

VMAX = sym("V", "max")
VMIN = sym("V", "min")
PC = sub("P", "c")
M2 = sup("m", 2)
DF = (r("Δ"), "f")
FM = sub("f", "m")

CAPS = [
    dict(
        key="am_modulation_index",
        purpose="The modulation index and the carrier amplitude of an AM signal read from the maximum and "
                "minimum of its envelope.",
        math=g("m", o("="), f_(g(VMAX, o(MINUS), VMIN), g(VMAX, o("+"), VMIN)), p(","), sep(),
               sub("A", "c"), o("="), f_(g(VMAX, o("+"), VMIN), 2)),
        cond_math=[g(0, o(LE), VMIN, o("<"), VMAX), None],
        check="(Vmax - Vmin)/(Vmax + Vmin)",
        short="An envelope between {in:Vmin} and {in:Vmax} means a modulation index of {out:m}.",
        standard="The envelope of an AM signal swings between Ac(1 − m) and Ac(1 + m), so the index is the "
                 "swing over the sum of the extremes: {in:Vmax} and {in:Vmin} give m = {out:m}, with a carrier "
                 "amplitude of {out:Ac}. At an index of 1 the envelope just touches zero. Beyond that it "
                 "distorts, which is overmodulation.",
    ),
    dict(
        key="am_power",
        purpose="The total power of a full-carrier AM signal with carrier power Pc and modulation index m, the "
                "power in its sidebands and the share of the power that carries the message.",
        math=g(sub("P", "t"), o("="), PC, paren(1, o("+"), f_(M2, 2)), p(","), sep(),
               sym("P", "SB"), o("="), f_(g(PC, M2), 2), p(","), sep(),
               sym("P", "USB"), o("="), f_(g(PC, M2), 4), p(","), sep(),
               "η", o("="), f_(M2, g(2, o("+"), M2))),
        cond_math=[g(0, o("<"), "m", o(LE), 1), None],
        check="Pc*(1 + m*m/2)",
        short="A {in:Pc} carrier modulated to m = {in:m} makes {out:Pt} in total.",
        standard="Each sideband of a full-carrier AM signal carries Pc·m²/4, so the total is Pc(1 + m²/2): "
                 "{out:Pt} for a {in:Pc} carrier at m = {in:m}, of which the two sidebands hold {out:Psb}. Only "
                 "the sidebands carry the message, so the efficiency is {out:efficiency}. Even at m = 1 two "
                 "thirds of the power go into the carrier, which suppressed-carrier schemes save.",
    ),
    dict(
        key="fm_spectrum",
        purpose="The bandwidth of a tone-modulated FM signal by Carson's rule, its modulation index, and the "
                "Bessel amplitudes of the carrier and of the n-th sideband pair.",
        math=g(sym("B", "C"), o("="), 2, paren(*DF, o("+"), FM), p(","), sep(), "β", o("="), f_(g(*DF), FM),
               p(","), sep(), sub("A", "n"), o("="), sub("J", "n"), paren("β")),
        cond_math=[None, g("β", o(LE), 100)],
        check="2*(df + fm)",
        short="The FM signal takes about {out:carson_bandwidth} (Carson's rule), with the modulation index "
              "{out:beta}.",
        standard="A tone of {in:fm} that swings the carrier by {in:df} gives the modulation index β = {out:beta}. "
                 "The spectrum has sidebands at every multiple of the tone with amplitudes given by Bessel "
                 "functions: {if:n=0}the carrier, sideband 0, has the relative amplitude {out:carrier}{else}the "
                 "carrier's relative amplitude is {out:carrier} and that of sideband {in:n?1} is {out:Jn}{end}. "
                 "Carson's rule 2(Δf + fm) = {out:carson_bandwidth} holds {if:power_in_carson=1}all{else}"
                 "{out:power_in_carson}{end} of the power.",
    ),
]
