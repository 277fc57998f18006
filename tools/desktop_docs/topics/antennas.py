from tree import *  # noqa: F401,F403

TOPIC = "antennas"

CAPS = [
    dict(
        key="dish_antenna_gain",
        purpose="The gain and effective area of a parabolic dish of diameter D and aperture efficiency η at "
                "frequency f.",
        math=g("G", o("="), "η", sup(paren(f_(g("π", "D"), "λ")), 2), p(","), sep(),
               sub("A", "e"), o("="), "η", f_(g("π", sup("D", 2)), 4), p(","), sep(),
               "λ", o("="), f_("c", "f")),
        cond_math=[g(0, o("<"), "η", o(LE), 1), g("D", o(GE), "λ")],
        check="10*log10(eta*(pi*D*f/c0)**2)",
        cross="10*log10(4*pi*(eta*pi*D*D/4)/(c0/f)**2)",
        short="A {in:D} dish at {in:f} with an efficiency of {in:eta} has a gain of {out:G_dbi} dBi.",
        standard="A dish collects power over its effective area η·πD²/4, here {out:Ae}, and its gain is "
                 "4π times that area over λ²: {out:G} times an isotropic antenna, or {out:G_dbi} dBi at {in:f}. "
                 "Doubling the diameter or the frequency adds 6 dB. The beam narrows as the gain grows, so large "
                 "dishes must be pointed precisely.",
    ),
]
