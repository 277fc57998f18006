from tree import *  # noqa: F401,F403

TOPIC = "noise and link budgets"

FSPL = f_(g(4, "π", "d", "f"), "c")

CAPS = [
    dict(
        key="free_space_path_loss",
        purpose="The loss between two isotropic antennas a distance d apart in free space at frequency f.",
        math=g("L", o("="), sup(paren(FSPL), 2), p(","), sep(), sym("L", "dB"), o("="), 20, log10_tall(FSPL)),
        cond_math=[None, g(t("far field ("), "d", o(GE), "λ", t(")")), None],
        check="20*log10(4*pi*d*f/c0)",
        short="Over {in:d} at {in:f}, free space costs {out:loss_db} dB.",
        standard="Between isotropic antennas the received power falls with the square of the distance counted "
                 "in wavelengths, L = (4πd/λ)²: {out:loss_db} dB for {in:d} at {in:f}, where a wavelength is "
                 "{out:wavelength}. Doubling the distance adds 6 dB, and so does doubling the frequency. Real "
                 "antennas win part of it back through their gain, as the Friis equation adds up.",
    ),
    dict(
        key="friis_received_power",
        purpose="The power received over a free-space radio link from the transmit power, the two antenna "
                "gains, the frequency and the distance.",
        math=g(sym("P", "r,dBm"), o("="), sym("P", "t,dBm"), o("+"), sub("G", "t"), o("+"), sub("G", "r"),
               o(MINUS), 20, log10_tall(FSPL), p(","), sep(),
               sym("P", "t,dBm"), o("="), 10, log10(sub("P", "t"), r("/"), 1, r("mW"))),
        check="10*log10(Pt/1e-3) + Gt_db + Gr_db - 20*log10(4*pi*d*f/c0)",
        cross="10*log10(Pt*10**(Gt_db/10)*10**(Gr_db/10)*(c0/f/(4*pi*d))**2/1e-3)",
        short="The receiver gets {out:Pr_dbm} dBm ({out:Pr}).",
        standard="The Friis equation adds up a link's gains and losses in decibels: the transmit power {in:Pt} "
                 "as dBm, plus the antenna gains of {in:Gt_db} dBi and {in:Gr_db} dBi, minus the free-space "
                 "loss over {in:d} at {in:f}. That leaves {out:Pr_dbm} dBm, or {out:Pr}. Compared with the "
                 "receiver's sensitivity it gives the link margin.",
    ),
    dict(
        key="noise_figure_cascade",
        purpose="The noise figure of a chain of stages from their noise figures and gains (Friis's formula for "
                "noise), with the equivalent noise temperature and the total gain.",
        math=g("F", o("="), sub("F", 1), o("+"), f_(g(sub("F", 2), o(MINUS), 1), sub("G", 1)), o("+"),
               f_(g(sub("F", 3), o(MINUS), 1), g(sub("G", 1), sub("G", 2))), o("+"), r("…"), p(","), sep(),
               r("NF"), o("="), 10, log10("F"), p(","), sep(),
               sub("T", "e"), o("="), sub("T", 0), paren("F", o(MINUS), 1)),
        cond_math=[None, g(t("noise figures referred to "), sub("T", 0), o("="), 290, s(0.17), r("K")), None],
        check="(lambda F, G: 10*log10(F[0] + sum((F[k] - 1)/np.prod(G[:k]) for k in range(1, len(F)))))"
              "([10**(v/10) for v in nf_db], [10**(v/10) for v in gain_db])",
        short="The cascade has a noise figure of {out:nf_db} dB.",
        standard="Friis's formula divides the excess noise of each stage by the gain in front of it, so the "
                 "first stage counts most: noise figures of {in:nf_db} dB with gains of {in:gain_db} dB give a "
                 "total of {out:nf_db} dB, a noise factor of {out:F}. That is an equivalent noise temperature of "
                 "{out:Te} at the input. Put a low-noise amplifier with plenty of gain first.",
    ),
]
