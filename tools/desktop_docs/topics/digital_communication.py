from tree import *  # noqa: F401,F403

TOPIC = "digital communication"

EB = sub("E", "b")
ES = sub("E", "s")
N0 = sub("N", 0)
PB = sub("P", "b")
PS = sub("P", "s")
PL = sub("P", r("L"))


def _q(*arg):
    """Q of a square root: Q(√(...))."""
    return ("Q", d("(", ")", g(sqrt(g(*arg)))))


G_DB = "10**(ebn0_db/10)"

CAPS = [
    dict(
        key="bpsk_ber",
        purpose="The bit error rate of coherent BPSK, and of coherent BFSK, in additive white Gaussian noise "
                "at a given Eb/N0.",
        math=g(PB, o("="), *_q(f_(g(2, EB), N0)), o("="), f_(1, 2), r("erfc"),
               d("(", ")", g(sqrt(f_(EB, N0)))), p(","), sep(), sym("P", "BFSK"), o("="), *_q(f_(EB, N0))),
        check="0.5*erfc(sqrt(%s))" % G_DB,
        cross="q_function(sqrt(2*%s))" % G_DB,
        short="At Eb/N0 = {in:ebn0_db} dB, BPSK gets a bit wrong with probability {out:ber}.",
        standard="BPSK sends each bit as one of two opposite phases, and noise causes an error when it pushes "
                 "the received value across zero: Pb = Q(√(2Eb/N0)), which is {out:ber} at {in:ebn0_db} dB. "
                 "Coherent BFSK, whose two signals are orthogonal rather than opposite, needs 3 dB more and has "
                 "{out:ber_bfsk} here. At high SNR each further dB lowers the error rate steeply.",
    ),
    dict(
        key="qpsk_error_rates",
        purpose="The bit and symbol error rates of coherent, Gray-coded QPSK in additive white Gaussian noise "
                "at a given Eb/N0.",
        math=g(PB, o("="), *_q(f_(g(2, EB), N0)), p(","), sep(),
               PS, o("="), 1, o(MINUS), sup(paren(1, o(MINUS), PB), 2)),
        check="(lambda q: 1 - (1 - q)**2)(q_function(sqrt(2*%s)))" % G_DB,
        short="At Eb/N0 = {in:ebn0_db} dB, QPSK has the bit error rate {out:ber} and the symbol error rate "
              "{out:ser}.",
        standard="QPSK is two BPSK signals on carriers 90° apart, so each bit sees the BPSK error rate, {out:ber} "
                 "at {in:ebn0_db} dB. A symbol is right only when both its bits are, so the symbol error rate "
                 "is 1 − (1 − Pb)² = {out:ser}. QPSK thus sends twice the bits of BPSK in the same bandwidth at "
                 "the same bit error rate.",
    ),
    dict(
        key="noncoherent_ber",
        purpose="The bit error rates of DPSK and of noncoherent orthogonal BFSK in additive white Gaussian "
                "noise at a given Eb/N0.",
        math=g(sym("P", "DPSK"), o("="), f_(1, 2), sup("e", g(o(MINUS), EB, r("/"), N0)), p(","), sep(),
               sym("P", "FSK"), o("="), f_(1, 2), sup("e", g(o(MINUS), EB, r("/"), paren(2, N0)))),
        check="0.5*exp(-%s)" % G_DB,
        short="At Eb/N0 = {in:ebn0_db} dB, DPSK errs with probability {out:ber_dpsk} and noncoherent FSK with "
              "{out:ber_ncfsk}.",
        standard="Noncoherent receivers need no carrier phase: DPSK compares each symbol's phase with the one "
                 "before, and noncoherent FSK compares the energy in two tones. Their error rates have simple "
                 "closed forms, ½·e^(−Eb/N0) = {out:ber_dpsk} and ½·e^(−Eb/2N0) = {out:ber_ncfsk} at "
                 "{in:ebn0_db} dB. The simpler receivers cost about 1 dB (DPSK) to 4 dB (FSK) against coherent "
                 "BPSK at low error rates.",
    ),
    dict(
        key="mpsk_symbol_error",
        purpose="The symbol error rate of coherent M-PSK in additive white Gaussian noise by Craig's integral, "
                "and the bit error rate it implies with Gray coding.",
        math=g(PS, o("="), f_(1, "π"), big(INT, 0, f_(g(paren("M", o(MINUS), 1), "π"), "M")), r("exp"),
               d("(", ")", g(o(MINUS), f_(g(ES, s(0.17), sup(r("sin"), 2), paren("π", r("/"), "M")),
                                          g(N0, s(0.17), sup(r("sin"), 2), "θ")))), s(0.17), r("d"), "θ", p(","), sep(),
               ES, o("="), EB, *logb(2), s(0.17), "M"),
        check="scipy.integrate.quad(lambda th: exp(-(%s*log2(int(M)))*sin(pi/int(M))**2/sin(th)**2), "
              "0, (int(M) - 1)*pi/int(M), limit=200)[0]/pi" % G_DB,
        closed=False,
        short="At Eb/N0 = {in:ebn0_db} dB, {in:M}-PSK has the symbol error rate {out:ser}.",
        standard="M-PSK puts M phases evenly on a circle, and noise causes a symbol error when it pushes the "
                 "received point out of its wedge of 2π/M. Craig's integral gives that probability exactly: "
                 "{out:ser} for {in:M}-PSK at {in:ebn0_db} dB, or about {out:ber_approx} per bit with Gray "
                 "coding. Each doubling of M packs the phases closer and costs several dB.",
    ),
    dict(
        key="mqam_symbol_error",
        purpose="The symbol error rate of coherent square M-QAM in additive white Gaussian noise, and the bit "
                "error rate it implies with Gray coding.",
        math=g(PS, o("="), 1, o(MINUS), sup(paren(1, o(MINUS), PL), 2), p(","), sep(),
               PL, o("="), 2, paren(1, o(MINUS), f_(1, sqrt("M"))),
               *_q(f_(g(3, ES), g(paren("M", o(MINUS), 1), N0))), p(","), sep(),
               ES, o("="), EB, *logb(2), s(0.17), "M"),
        check="(lambda M: (lambda pl: 1 - (1 - pl)**2)(2*(1 - 1/sqrt(M))*q_function(sqrt(3*%s*log2(M)/(M - 1)))))"
              "(int(M))" % G_DB,
        short="At Eb/N0 = {in:ebn0_db} dB, {in:M}-QAM has the symbol error rate {out:ser}.",
        standard="Square M-QAM is two √M-level amplitude signals on carriers 90° apart; each rail errs with "
                 "probability PL, and a symbol is right only when both rails are, so Ps = 1 − (1 − PL)². For "
                 "{in:M}-QAM at {in:ebn0_db} dB this is {out:ser}, about {out:ber_approx} per bit with Gray "
                 "coding. Each fourfold increase of M adds two bits per symbol and needs roughly 6 dB more.",
    ),
]
