from tree import *  # noqa: F401,F403

TOPIC = "decibels and levels"

LDB = sym("L", "dB")
P_RATIO = (sub("P", 2), r("/"), sub("P", 1))
V_RATIO = (sub("V", 2), r("/"), sub("V", 1))
MW = (n(1), r("mW"))
PDBM = sym("P", "dBm")

CAPS = [
    dict(
        key="power_ratio_to_db",
        purpose="The level in decibels of a power ratio P2/P1.",
        math=g(LDB, o("="), 10, log10(*P_RATIO)),
        cond_math=[g(*P_RATIO, o(">"), 0)],
        check="10*log10(ratio)",
        short="A power ratio of {in:ratio} is {out:dB} dB.",
        standard="Decibels express a power ratio as ten times its base-10 logarithm, so {in:ratio} becomes "
                 "{out:dB} dB. Every factor of 10 adds 10 dB and every doubling about 3 dB. Gains and losses in "
                 "dB simply add along a chain of stages.",
    ),
    dict(
        key="db_to_power_ratio",
        purpose="The power ratio P2/P1 that a level in decibels stands for.",
        math=g(*P_RATIO, o("="), sup(10, g(LDB, r("/"), 10))),
        check="10**(dB/10)",
        short="A level of {in:dB} dB is a power ratio of {out:ratio}.",
        standard="Undoing the logarithm, the power ratio is 10 raised to a tenth of the level: {in:dB} dB gives "
                 "{out:ratio}. Positive levels are gains, negative ones losses. Remember that 3 dB is about a "
                 "factor of 2 and 10 dB exactly a factor of 10.",
    ),
    dict(
        key="amplitude_ratio_to_db",
        purpose="The level in decibels of a voltage (amplitude) ratio V2/V1.",
        math=g(LDB, o("="), 20, log10(*V_RATIO)),
        cond_math=[g(*V_RATIO, o(">"), 0), None],
        check="20*log10(ratio)",
        short="An amplitude ratio of {in:ratio} is {out:dB} dB.",
        standard="Power goes with the square of an amplitude, so an amplitude ratio counts twenty times its "
                 "logarithm: {in:ratio} becomes {out:dB} dB. Doubling a voltage adds about 6 dB. The rule "
                 "assumes both voltages appear across equal impedances; otherwise compare the powers.",
    ),
    dict(
        key="db_to_amplitude_ratio",
        purpose="The voltage (amplitude) ratio V2/V1 that a level in decibels stands for.",
        math=g(*V_RATIO, o("="), sup(10, g(LDB, r("/"), 20))),
        check="10**(dB/20)",
        short="A level of {in:dB} dB is an amplitude ratio of {out:ratio}.",
        standard="An amplitude ratio is 10 raised to a twentieth of the level, so {in:dB} dB gives {out:ratio}. "
                 "The same level as a power ratio is the square of this number. Voltage gains of amplifiers "
                 "and the attenuation of cables are often quoted this way.",
    ),
    dict(
        key="watts_to_dbm",
        purpose="The level of a power P in dBm (referred to 1 mW) and in dBW (referred to 1 W).",
        math=g(PDBM, o("="), 10, log10("P", r("/"), *MW), p(","), sep(), sym("P", "dBW"), o("="), 10,
               log10("P", r("/"), n(1), s(0.2), r("W"))),
        cond_math=[g("P", o(">"), 0)],
        check="10*log10(P/1e-3)",
        short="A power of {in:P} is {out:dBm} dBm, or {out:dBW} dBW.",
        standard="dBm compares a power with one milliwatt on a logarithmic scale: {in:P} is {out:dBm} dBm. "
                 "Referred to one watt instead it is {out:dBW} dBW, always 30 dB less. Levels in dBm let you "
                 "add gains and subtract losses along a link.",
    ),
    dict(
        key="dbm_to_watts",
        purpose="The power in watts of a level given in dBm, and the same level in dBW.",
        math=g("P", o("="), *MW, o(CDOT), sup(10, g(PDBM, r("/"), 10)), p(","), sep(), sym("P", "dBW"), o("="),
               PDBM, o(MINUS), 30),
        check="1e-3*10**(dBm/10)",
        short="A level of {in:dBm} dBm is a power of {out:P}.",
        standard="A level in dBm is ten times the logarithm of the power in milliwatts, so the power is 1 mW "
                 "times 10 raised to a tenth of the level: {in:dBm} dBm gives {out:P}. The same power is "
                 "{out:dBW} dBW. Each step of 10 dB is a factor of ten in power.",
    ),
    dict(
        key="snr_from_powers",
        purpose="The signal-to-noise ratio of a signal power Ps over a noise power Pn, as a plain ratio and "
                "in decibels.",
        math=g(r("SNR"), o("="), f_(sub("P", "s"), sub("P", "n")), p(","), sep(), sub(r("SNR"), r("dB")), o("="),
               10, log10(sub("P", "s"), r("/"), sub("P", "n"))),
        cond_math=[g(sub("P", "s"), o(">"), 0), g(sub("P", "n"), o(">"), 0)],
        check="10*log10(Ps/Pn)",
        short="A signal of {in:Ps} over noise of {in:Pn} gives an SNR of {out:snr_db} dB.",
        standard="The signal-to-noise ratio divides the signal power by the noise power, {out:snr} here, which "
                 "is {out:snr_db} dB. Both powers must be measured in the same bandwidth and at the same point "
                 "of the system. Every added dB of SNR lowers the error rate of a digital link markedly.",
    ),
    dict(
        key="dbm_power_sum",
        purpose="The total power of several uncorrelated signals whose levels are given in dBm.",
        math=g(sym("P", "tot"), o("="), big(SUM, "i"), sup(10, g(sub("L", "i"), r("/"), 10)), s(0.17), r("mW"),
               p(","), sep(), sym("L", "tot"), o("="), 10, log10(sym("P", "tot"), r("/"), *MW)),
        check="10*log10(sum(10**(L/10) for L in levels))",
        short="Together the signals carry {out:total_dBm} dBm ({out:total_W}).",
        standard="Levels in dBm cannot be added directly: each is turned back into milliwatts, the powers are "
                 "summed and the total is turned into a level again. Signals at {in:levels} dBm sum to "
                 "{out:total_W}, which is {out:total_dBm} dBm. Two equal signals make 3 dB more than one, while "
                 "a signal 10 dB below another adds only about 0.4 dB.",
    ),
]
