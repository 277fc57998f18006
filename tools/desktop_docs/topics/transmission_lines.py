from tree import *  # noqa: F401,F403

TOPIC = "transmission lines"

ZL = sub("Z", "L")
Z0 = sub("Z", 0)
RL = sub("R", "L")
GAMMA = abs_("Γ")
VSWR = r("VSWR")
VF = sub("v", r("f"))
ER = sub("ε", r("r"))
RETURN_LOSS = (sym(r("RL"), "dB"), o("="), o(MINUS), 20, log10(GAMMA))
VSWR_OF_GAMMA = (VSWR, o("="), f_(g(1, o("+"), GAMMA), g(1, o(MINUS), GAMMA)))

CAPS = [
    dict(
        key="reflection_coefficient",
        purpose="The reflection coefficient of a load ZL = RL + jXL on a line of impedance Z0, with the VSWR, "
                "the return loss and the mismatch loss that follow from it.",
        math=g("Γ", o("="), f_(g(ZL, o(MINUS), Z0), g(ZL, o("+"), Z0)), p(","), sep(),
               ZL, o("="), RL, o("+"), "j", sub("X", "L"), p(","), sep(), *VSWR_OF_GAMMA),
        cond_math=[g(RL, o(">"), 0), g(Z0, t(" real (lossless line)"))],
        check="abs(((RL + 1j*XL) - Z0)/((RL + 1j*XL) + Z0))",
        short="The load reflects {if:gamma_mag=0}none{else}{if:gamma_mag=1}all{else}{out:gamma_mag}{end}{end} "
              "of the incident amplitude, a VSWR of {out:vswr}.",
        standard="A load that differs from the line's impedance reflects part of the incident wave, "
                 "Γ = (ZL − Z0)/(ZL + Z0): {if:gamma_mag=0}here the load equals Z0, so Γ = 0 and nothing comes "
                 "back. Without a reflected wave there is no standing wave: the VSWR is {out:vswr}; the return "
                 "loss is {out:return_loss_db} dB and the mismatch loss {out:mismatch_loss_db} dB.{else}here of "
                 "magnitude {out:gamma_mag} at {out:gamma_angle_deg|degree|degrees}. The incident and reflected "
                 "waves form a standing wave with a VSWR of {out:vswr}; the return loss is {out:return_loss_db} "
                 "dB and the mismatch loss {out:mismatch_loss_db} dB. A load equal to Z0 reflects nothing.{end}",
    ),
    dict(
        key="vswr_from_reflection",
        purpose="The VSWR, return loss and mismatch loss that a reflection coefficient magnitude |Γ| gives.",
        math=g(*VSWR_OF_GAMMA, p(","), sep(), *RETURN_LOSS, p(","), sep(),
               sym(r("ML"), "dB"), o("="), o(MINUS), 10, log10(1, o(MINUS), sup(GAMMA, 2))),
        cond_math=[g(0, o(LE), GAMMA, o("<"), 1)],
        check="(1 + gamma)/(1 - gamma)",
        short="A reflection coefficient of {in:gamma} means a VSWR of {out:vswr}.",
        standard="The standing wave swings between 1 − |Γ| and 1 + |Γ| times the incident amplitude, so "
                 "|Γ| = {in:gamma} gives a VSWR of {out:vswr}. The reflected power is |Γ|² of the incident "
                 "power, a return loss of {out:return_loss_db} dB, and the load receives {out:mismatch_loss_db} "
                 "dB less than a matched one would. Antennas are commonly specified for a VSWR below 2.",
    ),
    dict(
        key="reflection_from_vswr",
        purpose="The reflection coefficient magnitude, return loss and mismatch loss that go with a VSWR.",
        math=g(GAMMA, o("="), f_(g(VSWR, o(MINUS), 1), g(VSWR, o("+"), 1)), p(","), sep(), *RETURN_LOSS),
        cond_math=[g(VSWR, o(GE), 1)],
        check="(vswr - 1)/(vswr + 1)",
        short="A VSWR of {in:vswr} means a reflection coefficient of {out:gamma}.",
        standard="Solving VSWR = (1 + |Γ|)/(1 − |Γ|) for |Γ| gives (VSWR − 1)/(VSWR + 1), so {in:vswr} means "
                 "|Γ| = {out:gamma}. The return loss is then {out:return_loss_db} dB and the mismatch loss "
                 "{out:mismatch_loss_db} dB. A VSWR of 1 is a perfect match; an open or a short circuit makes "
                 "it infinite.",
    ),
    dict(
        key="input_impedance",
        purpose="The impedance at the input of a lossless line of impedance Z0 and electrical length ℓ/λ that "
                "ends in the load ZL = RL + jXL.",
        math=g(sym("Z", "in"), o("="), Z0, f_(g(ZL, o("+"), "j", Z0, r("tan"), "β", "ℓ"),
                                              g(Z0, o("+"), "j", ZL, r("tan"), "β", "ℓ")), p(","), sep(),
               "β", "ℓ", o("="), 2, "π", f_("ℓ", "λ")),
        cond_math=[None, g(RL, o(">"), 0), g("ℓ", r("/"), "λ", o(GE), 0)],
        check="(Z0*(RL + 1j*Z0*tan(2*pi*length))/(Z0 + 1j*RL*tan(2*pi*length))).real",
        short="A {in:length}-wavelength line of {in:Z0} ending in {cx:RL,XL} presents Rin = {out:Rin} and "
              "Xin = {out:Xin}.",
        standard="Along a lossless line the load's reflection turns by twice the electrical length, so the "
                 "impedance at the input repeats every half wavelength. A {in:length}-wavelength line of "
                 "{in:Z0} ending in {cx:RL,XL} shows a resistance of {out:Rin} and a reactance of {out:Xin}, "
                 "{out:abs_zin} in magnitude. A quarter-wave line inverts the load, Zin = Z0²/ZL, which the "
                 "quarter-wave transformer uses.",
    ),
    dict(
        key="quarter_wave_transformer",
        purpose="The impedance of a quarter-wave line section that matches a resistive load RL to a line of "
                "impedance Z0, and its length at the design frequency.",
        math=g(sub("Z", "t"), o("="), sqrt(g(RL, Z0)), p(","), sep(), "ℓ", o("="), f_("λ", 4), o("="),
               f_(g(VF, "c"), g(4, "f"))),
        check="sqrt(RL*Z0)",
        short="A quarter-wave section of {out:Zt} matches {in:RL} to {in:Z0}.",
        standard="A quarter-wave line of impedance Zt turns a load RL into Zt²/RL, so making Zt the geometric "
                 "mean of the two, {out:Zt}, makes {in:RL} look like {in:Z0}. At {in:f} the section is "
                 "{out:length} long, a quarter of the free-space wavelength times the velocity factor "
                 "{in:vf?1}. The match is exact only at that frequency, and the usable bandwidth shrinks as the "
                 "impedance ratio grows.",
    ),
    dict(
        key="coax_impedance",
        purpose="The characteristic impedance and velocity factor of a coaxial line from its conductor "
                "diameters and the relative permittivity of its dielectric.",
        math=g(Z0, o("="), f_(sub("η", 0), g(2, "π", sqrt(ER))), r("ln"), f_("D", "d"), p(","), sep(),
               sub("η", 0), o("="), sqrt(f_(sub("μ", 0), sub("ε", 0))), p(","), sep(),
               VF, o("="), f_(1, sqrt(ER))),
        cond_math=[g("d", o("<"), "D"), g(ER, o(GE), 1), None],
        check="sqrt(mu0/eps0)/(2*pi*sqrt(er))*log(D/d)",
        cross="sqrt((mu0*log(D/d)/(2*pi))/(2*pi*eps0*er/log(D/d)))",
        short="A coaxial line with diameters {in:D} and {in:d} and εr = {in:er?1} has an impedance of {out:Z0}.",
        standard="The impedance of a coaxial line follows from its inductance and capacitance per length, Z0 = "
                 "√(L′/C′) = η0·ln(D/d)/(2π√εr). An outer diameter of {in:D}, an inner one of {in:d} and εr = "
                 "{in:er?1} give {out:Z0}, and waves travel at {if:vf=1}the speed of light{else}{out:vf} of "
                 "the speed of light{end}. Only the ratio D/d matters, not the size; most cables are made for 50 "
                 "or 75 ohm.",
    ),
]
