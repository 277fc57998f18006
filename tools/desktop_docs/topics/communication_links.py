from tree import *  # noqa: F401,F403

TOPIC = "communication links"

SNR = r("SNR")
SNR_MIN = sym(r("SNR"), "min")

CAPS = [
    dict(
        key="shannon_capacity",
        purpose="The largest data rate that a channel of bandwidth B with additive white Gaussian noise can "
                "carry without errors, from its SNR in dB.",
        math=g("C", o("="), "B", *logb(2), paren(1, o("+"), SNR), p(","), sep(),
               SNR, o("="), sup(10, g(sub(r("SNR"), r("dB")), r("/"), 10))),
        check="B*log2(1 + 10**(snr_db/10))",
        short="A {in:B} channel at an SNR of {in:snr_db} dB carries at most {out:C} bit/s.",
        standard="Shannon's theorem bounds the error-free data rate of a channel with white Gaussian noise by "
                 "B·log2(1 + SNR): {out:C} bit/s for {in:B} at {in:snr_db} dB, or {out:efficiency} bit/s per "
                 "hertz. No coding scheme beats this limit, and modern codes come within a fraction of a dB of "
                 "it. Capacity grows in proportion to bandwidth but only with the logarithm of power.",
    ),
    dict(
        key="shannon_min_snr",
        purpose="The least SNR, and the least Eb/N0, at which a channel of bandwidth B can carry the data "
                "rate C, by the Shannon-Hartley theorem.",
        math=g(SNR_MIN, o("="), sup(2, g("C", r("/"), "B")), o(MINUS), 1, p(","), sep(),
               sub(paren(sub("E", "b"), r("/"), sub("N", 0)), r("min")), o("="), f_(SNR_MIN, g("C", r("/"), "B"))),
        cond_math=[None, g("C", r("/"), "B", o(LE), 200)],
        check="10*log10(2**(C/B) - 1)",
        short="Sending {in:C} bit/s through {in:B} needs an SNR of at least {out:snr_db} dB.",
        standard="Turning Shannon's formula around, a rate C in a bandwidth B needs SNR ≥ 2^(C/B) − 1: "
                 "{out:snr} for {in:C} bit/s in {in:B}, that is {out:snr_db} dB. Per bit this is an Eb/N0 of at "
                 "least {out:ebn0_min_db} dB. As C/B falls toward zero the bound on Eb/N0 approaches −1.59 dB, "
                 "the Shannon limit.",
    ),
]
