"""The 74 procedures of the signal-processing model, in key order.

Each input is (symbol, type, kind, meaning, options); options holds "optional",
bounds (min/max for integers, min_length/max_length for vectors), "choices" and
"words": the other names people give the input in questions ("sample rate",
"corner frequency", "B(z)"), which question reading takes beside the meaning.
Each output is (symbol, kind, meaning). The kind "number" is a plain number.
"""

# The names people give the inputs that several procedures share.
SAMPLING_RATE_WORDS = ["sampling frequency", "sample rate", "sample frequency", "sampling clock", "sample clock",
                       "clock rate", "f_s"]
# A filter's -3 dB frequency, its order, and the frequency a response is
# evaluated at.
CUTOFF_WORDS = ["corner", "corner frequency", "cut-off", "half-power frequency", "break frequency", "f_c"]
FILTER_ORDER_WORDS = ["order", "number of poles", "poles"]
RESPONSE_FREQUENCY_WORDS = ["evaluation frequency", "test frequency", "input frequency", "signal frequency", "tone",
                            "frequency of interest"]
# The coefficients of a transfer function B(z)/A(z) or of a difference equation.
NUMERATOR_WORDS = ["num", "B(z)", "feedforward", "forward coefficients"]
DENOMINATOR_WORDS = ["den", "denom", "A(z)", "feedback", "recursive", "recursive coefficients"]
# The number of output samples of a difference-equation response.
OUTPUT_COUNT_WORDS = ["sample count", "samples", "length", "points", "output length", "terms"]
# The band edges, ripple and attenuation a filter must meet, from which its
# order is estimated.
PASSBAND_EDGE_WORDS = ["passband", "passband edge", "passband corner", "passband frequency", "passband cutoff",
                       "edge of the passband", "f_p", "fpass", "Wp"]
STOPBAND_EDGE_WORDS = ["stopband", "stop band", "stopband corner", "stopband frequency", "start of the stopband",
                       "f_stop", "Ws"]
PASSBAND_RIPPLE_WORDS = ["ripple", "passband ripple", "allowed ripple", "max ripple", "Apass", "A_p"]
STOPBAND_ATTENUATION_WORDS = ["stopband attenuation", "stopband rejection", "rejection", "minimum attenuation",
                              "Astop", "A_s", "Rs"]
# Sequences: a signal, and the second sequence of a convolution.
SEQUENCE_WORDS = ["signal", "sequence", "input", "x[n]"]
CONVOLVED_SIGNAL_WORDS = ["x[n]", "signal", "input", "input signal"]
KERNEL_WORDS = ["h[n]", "kernel", "impulse response", "filter"]
# The size of a DFT, and a window's type and length.
DFT_SIZE_WORDS = ["FFT size", "FFT length", "DFT size", "DFT length", "transform length", "N-point", "points"]
WINDOW_TYPE_WORDS = ["window function", "taper", "window shape"]
WINDOW_LENGTH_WORDS = ["size", "window size", "points", "number of points"]
# Digital communication.
EBN0_WORDS = ["Eb/N0", "Eb/No", "EbN0", "SNR per bit", "bit energy to noise density", "energy per bit"]
BANDWIDTH_WORDS = ["channel bandwidth", "BW", "band"]
# Lines and their loads.
LOAD_WORDS = ["load", "load impedance", "termination", "terminating resistance", "Z_L", "ZL", "R_L"]
LOAD_REACTANCE_WORDS = ["reactance", "X_L"]
# Radio links and radar.
CARRIER_FREQUENCY_WORDS = ["carrier", "carrier frequency", "operating frequency"]
LINK_DISTANCE_WORDS = ["range", "path length", "link distance", "separation", "link length", "hop length"]
RADAR_POWER_WORDS = ["transmit power", "peak power", "transmitter power", "Tx power", "P_t"]
RADAR_FREQUENCY_WORDS = ["carrier", "carrier frequency", "radar frequency", "operating frequency"]
RCS_WORDS = ["RCS", "cross section", "\u03c3"]

# The inputs of an analog filter's order estimate: its band edges, ripple and
# attenuation; without a sampling rate, "fs" is the stopband edge, as
# textbooks write it.
ANALOG_ORDER_INPUTS = [
    ("fp", "number", "frequency", "passband edge frequency", dict(words=PASSBAND_EDGE_WORDS)),
    ("fstop", "number", "frequency", "stopband edge frequency", dict(words=[*STOPBAND_EDGE_WORDS, "fs", "f_s"])),
    ("Rp", "number", "number", "maximum passband attenuation (ripple) in dB", dict(words=PASSBAND_RIPPLE_WORDS)),
    ("As", "number", "number", "minimum stopband attenuation in dB", dict(words=STOPBAND_ATTENUATION_WORDS)),
]
# The inputs of a digital filter's response at one frequency.
FILTER_AT_FREQUENCY_INPUTS = [
    ("b", "vector", "number", "numerator coefficients b", dict(min_length=1, max_length=10000, words=NUMERATOR_WORDS)),
    ("f", "number", "frequency", "frequency", dict(words=RESPONSE_FREQUENCY_WORDS)),
    ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
    ("a", "vector", "number", "denominator coefficients a (1 if not given)",
     dict(optional=True, min_length=1, max_length=10000, words=DENOMINATOR_WORDS)),
]

PROCEDURES = [
    dict(
        key="alias_frequency",
        topic="sampling and signal basics",
        name="Alias (apparent) frequency after sampling",
        method="fold f about multiples of fs: |f - fs*round(f/fs)|",
        inputs=[
            ("f", "number", "frequency", "frequency of the sampled sinusoid", dict(words=["signal frequency",
                "input frequency", "tone", "tone frequency", "sine", "sine wave", "analog frequency",
                "original frequency"])),
            ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
        ],
        outputs=[
            ("f_alias", "frequency", "apparent (principal alias) frequency"),
        ],
        primary="f_alias",
        assumptions=["f >= 0", "fs > 0"],
        example="solve('alias_frequency', f='7000 Hz', fs='10000 Hz')",
    ),
    dict(
        key="am_modulation_index",
        topic="modulation",
        name="AM modulation index from the envelope",
        method="m = (Vmax - Vmin)/(Vmax + Vmin)",
        inputs=[
            ("Vmax", "number", "voltage", "maximum of the envelope", dict(words=["V_max", "Emax", "E_max", "max",
                "maximum voltage", "maximum amplitude", "peak", "envelope peak", "crest"])),
            ("Vmin", "number", "voltage", "minimum of the envelope", dict(words=["V_min", "Emin", "E_min", "min",
                "minimum voltage", "minimum amplitude", "trough", "envelope trough", "valley", "dip"])),
        ],
        outputs=[
            ("m", "number", "modulation index"),
            ("Ac", "voltage", "carrier amplitude (Vmax + Vmin)/2"),
        ],
        primary="m",
        assumptions=["0 <= Vmin < Vmax", "sinusoidal message"],
        example="solve('am_modulation_index', Vmax='10 V', Vmin='2 V')",
    ),
    dict(
        key="am_power",
        topic="modulation",
        name="Power in an AM (DSB full-carrier) signal",
        method="Pt = Pc (1 + m^2/2); each sideband Pc m^2/4",
        inputs=[
            ("Pc", "number", "power", "carrier power", dict(words=["carrier", "unmodulated carrier",
                "unmodulated power", "P_c", "carrier level"])),
            ("m", "number", "number", "modulation index (0 < m <= 1)", dict(words=["modulation depth",
                "depth of modulation", "mod index", "modulation factor", "AM index", "m_a", "\u03bc"])),
        ],
        outputs=[
            ("Pt", "power", "total transmitted power"),
            ("Psb", "power", "power in both sidebands"),
            ("Pusb", "power", "power in one sideband"),
            ("efficiency", "number", "fraction of the power in the sidebands"),
        ],
        primary="Pt",
        assumptions=["0 < m <= 1", "a single sinusoidal message"],
        example="solve('am_power', Pc='1000 W', m=0.8)",
    ),
    dict(
        key="amplitude_ratio_to_db",
        topic="decibels and levels",
        name="Amplitude (voltage) ratio to decibels",
        method="20 log10(ratio)",
        inputs=[
            ("ratio", "number", "number", "amplitude ratio V2/V1 (a positive number)", dict(words=["voltage ratio",
                "voltage gain", "current ratio", "magnitude ratio", "linear gain", "Vout/Vin"])),
        ],
        outputs=[
            ("dB", "number", "level in decibels (dB)"),
        ],
        primary="dB",
        assumptions=["ratio > 0", "both amplitudes across equal impedances"],
        example="solve('amplitude_ratio_to_db', ratio=50)",
    ),
    dict(
        key="analytic_envelope",
        topic="Fourier series and transforms",
        name="Analytic signal, Hilbert transform and envelope",
        method="FFT, multiply by h[k] = 1, 2, ..., 2, (1), 0, ..., 0, inverse FFT",
        inputs=[
            ("x", "vector", "number", "real samples", dict(min_length=1, max_length=65536, words=["signal",
                "sequence", "input", "input signal", "x[n]"])),
        ],
        outputs=[
            ("envelope", "number", "envelope |x_a[n]|"),
            ("hilbert", "number", "Hilbert transform (imaginary part of the analytic signal)"),
        ],
        primary="envelope",
        assumptions=["the sequence treated as one period (DFT-based transform)"],
        example="solve('analytic_envelope', x='1, 0, -1, 0')",
    ),
    dict(
        key="bilinear_rc_lowpass",
        topic="digital filters",
        name="Bilinear transform of a first-order low-pass filter",
        method="substitute s = 2 fs (1 - z^-1)/(1 + z^-1) and normalize a0 = 1",
        inputs=[
            ("fc", "number", "frequency", "analog cutoff frequency", dict(words=["corner", "corner frequency",
                "cut-off", "3 dB frequency", "half-power frequency", "break frequency", "f_c"])),
            ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
        ],
        outputs=[
            ("b0", "number", "numerator coefficient b0"),
            ("b1", "number", "numerator coefficient b1"),
            ("a1", "number", "denominator coefficient a1 (a0 = 1)"),
        ],
        primary="a1",
        assumptions=["fc > 0", "fs > 0", "no frequency pre-warping"],
        example="solve('bilinear_rc_lowpass', fc='1000 Hz', fs='8000 Hz')",
    ),
    dict(
        key="bin_frequency",
        topic="DFT and FFT",
        name="Frequency of a DFT bin",
        method="f_k = k fs / N",
        inputs=[
            ("k", "integer", "number", "bin index", dict(min=0, words=["bin", "bin number", "kth bin"])),
            ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
            ("N", "integer", "number", "number of DFT points", dict(min=2, words=DFT_SIZE_WORDS)),
        ],
        outputs=[
            ("f_k", "frequency", "frequency of bin k"),
        ],
        primary="f_k",
        assumptions=["0 <= k <= N/2", "fs > 0"],
        example="solve('bin_frequency', k=100, fs='48000 Hz', N=1024)",
    ),
    dict(
        key="bpsk_ber",
        topic="digital communication",
        name="Bit error rate of BPSK (and coherent BFSK) in AWGN",
        method="P_b = Q(sqrt(2 Eb/N0)) = erfc(sqrt(Eb/N0))/2",
        inputs=[
            ("ebn0_db", "number", "number", "Eb/N0 in dB", dict(words=EBN0_WORDS)),
        ],
        outputs=[
            ("ber", "number", "BPSK bit error rate"),
            ("ber_bfsk", "number", "coherent BFSK bit error rate"),
        ],
        primary="ber",
        assumptions=["coherent detection", "AWGN channel", "Eb/N0 stated in dB"],
        example="solve('bpsk_ber', ebn0_db=8)",
    ),
    dict(
        key="butterworth_design",
        topic="filter design",
        name="Digital Butterworth filter design (bilinear transform)",
        method="analog prototype poles, frequency scaling with the pre-warped cutoff 2 fs tan(pi fc / fs), bilinear transform, polynomial expansion",
        inputs=[
            ("N", "integer", "number", "filter order (1..8)", dict(min=1, max=8, words=FILTER_ORDER_WORDS)),
            ("fc", "number", "frequency", "cutoff (-3 dB) frequency", dict(words=["corner", "corner frequency",
                "cut-off", "edge", "edge frequency", "band edge", "3 dB point", "half-power frequency",
                "break frequency", "f_c"])),
            ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
            ("btype", "choice", "number", "lowpass or highpass", dict(choices=["lowpass", "highpass"], words=[
                    "filter type", "type", "response type", "band type"])),
        ],
        outputs=[
            ("b", "number", "numerator coefficients b[0..N]"),
            ("a", "number", "denominator coefficients a[0..N] (a[0] = 1)"),
        ],
        primary="b",
        assumptions=["0 < fc < fs/2", "1 <= N <= 8"],
        example="solve('butterworth_design', N=2, fc='1000 Hz', fs='8000 Hz', btype='lowpass')",
    ),
    dict(
        key="butterworth_magnitude",
        topic="analog filters",
        name="Magnitude of an analog Butterworth low-pass response",
        method="the Butterworth magnitude-squared function",
        inputs=[
            ("N", "integer", "number", "filter order", dict(min=1, max=30, words=FILTER_ORDER_WORDS)),
            ("fc", "number", "frequency", "cutoff (-3 dB) frequency", dict(words=["corner", "corner frequency",
                "cut-off", "3 dB frequency", "3 dB point", "half-power frequency", "break frequency", "f_c"])),
            ("f", "number", "frequency", "frequency", dict(words=RESPONSE_FREQUENCY_WORDS)),
        ],
        outputs=[
            ("magnitude", "number", "|H(f)|"),
            ("attenuation_db", "number", "attenuation in dB (positive)"),
        ],
        primary="magnitude",
        assumptions=["N >= 1", "fc > 0", "f >= 0"],
        example="solve('butterworth_magnitude', N=4, fc='1000 Hz', f='2000 Hz')",
    ),
    dict(
        key="butterworth_order_analog",
        topic="analog filters",
        name="Minimum order of a analog Butterworth filter",
        method="N = ceil( log10((10^(As/10)-1)/(10^(Rp/10)-1)) / (2 log10(ws/wp)) )",
        inputs=ANALOG_ORDER_INPUTS,
        outputs=[
            ("order", "number", "minimum filter order"),
            ("type", "number", "lowpass (fp < fstop) or highpass (fp > fstop)"),
        ],
        primary="order",
        assumptions=["0 < Rp < As", "fp != fstop"],
        example="solve('butterworth_order_analog', fp='1000 Hz', fstop='2000 Hz', Rp=1, As=40)",
    ),
    dict(
        key="butterworth_order_digital",
        topic="digital filters",
        name="Minimum order of a digital (bilinear) Butterworth filter",
        method="N = ceil( log10((10^(As/10)-1)/(10^(Rp/10)-1)) / (2 log10(ws/wp)) ), with wp = tan(pi fp/fs), ws = tan(pi fstop/fs)",
        inputs=[
            ("fp", "number", "frequency", "passband edge frequency", dict(words=PASSBAND_EDGE_WORDS)),
            ("fstop", "number", "frequency", "stopband edge frequency", dict(words=STOPBAND_EDGE_WORDS)),
            ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
            ("Rp", "number", "number", "maximum passband attenuation (ripple) in dB",
             dict(words=PASSBAND_RIPPLE_WORDS)),
            ("As", "number", "number", "minimum stopband attenuation in dB", dict(words=STOPBAND_ATTENUATION_WORDS)),
        ],
        outputs=[
            ("order", "number", "minimum filter order"),
            ("type", "number", "lowpass (fp < fstop) or highpass (fp > fstop)"),
        ],
        primary="order",
        assumptions=["0 < Rp < As", "fp != fstop", "both edges below fs/2"],
        example="solve('butterworth_order_digital', fp='1000 Hz', fstop='2000 Hz', Rp=1, As=40, fs='10000 Hz')",
    ),
    dict(
        key="chebyshev1_order_analog",
        topic="analog filters",
        name="Minimum order of a analog Chebyshev type I filter",
        method="N = ceil( acosh(sqrt((10^(As/10)-1)/(10^(Rp/10)-1))) / acosh(ws/wp) )",
        inputs=ANALOG_ORDER_INPUTS,
        outputs=[
            ("order", "number", "minimum filter order"),
            ("type", "number", "lowpass (fp < fstop) or highpass (fp > fstop)"),
        ],
        primary="order",
        assumptions=["0 < Rp < As", "fp != fstop"],
        example="solve('chebyshev1_order_analog', fp='1000 Hz', fstop='2000 Hz', Rp=1, As=40)",
    ),
    dict(
        key="circular_convolution",
        topic="convolution and correlation",
        name="Circular (cyclic) convolution",
        method="direct cyclic sum (indices modulo N)",
        inputs=[
            ("x", "vector", "number", "first sequence (length N)", dict(min_length=1, max_length=20000,
                words=CONVOLVED_SIGNAL_WORDS)),
            ("h", "vector", "number", "second sequence (length N)", dict(min_length=1, max_length=20000,
                words=KERNEL_WORDS)),
        ],
        outputs=[
            ("y", "number", "circular convolution y[0..N-1]"),
        ],
        primary="y",
        assumptions=["both sequences have length N"],
        example="solve('circular_convolution', x='1, 2, 3, 4', h='1, 0, 0, 1')",
    ),
    dict(
        key="coax_impedance",
        topic="transmission lines",
        name="Characteristic impedance of a coaxial line",
        method="Z0 = sqrt(L'/C') with L' = mu ln(D/d)/(2 pi), C' = 2 pi eps / ln(D/d)",
        inputs=[
            ("D", "number", "length", "inner diameter of the outer conductor", dict(words=["outer diameter",
                "shield", "shield diameter", "braid", "screen"])),
            ("d", "number", "length", "diameter of the inner conductor", dict(words=["inner", "inner conductor",
                "center conductor", "centre conductor", "center", "centre", "core", "wire", "pin"])),
            ("er", "number", "number", "relative permittivity of the dielectric (1 if not given)", dict(optional=True,
                words=[
                    "dielectric constant", "permittivity", "\u03b5r", "\u03b5_r", "epsilon_r", "Dk"])),
        ],
        outputs=[
            ("Z0", "impedance", "characteristic impedance"),
            ("vf", "number", "velocity factor"),
        ],
        primary="Z0",
        assumptions=["d < D", "er >= 1", "lossless conductors and dielectric"],
        example="solve('coax_impedance', D='0.0035 m', d='0.001 m', er=2.25)",
    ),
    dict(
        key="cross_correlation",
        topic="convolution and correlation",
        name="Cross-correlation and the lag of its peak",
        method="direct correlation sum over every lag (first lag on ties)",
        inputs=[
            ("x", "vector", "number", "first sequence x[n]", dict(min_length=1, max_length=20000, words=["signal",
                "received signal", "measured signal", "input"])),
            ("y", "vector", "number", "second (reference) sequence y[n]", dict(min_length=1, max_length=20000, words=[
                    "reference", "template", "known sequence", "pattern", "replica"])),
        ],
        outputs=[
            ("peak_lag", "number", "lag of the largest correlation (positive: x lags y)"),
            ("peak_value", "number", "largest correlation value"),
            ("r", "number", "correlation at every lag"),
            ("lags", "number", "the lags, -(Ny-1) .. Nx-1"),
        ],
        primary="peak_lag",
        assumptions=["finite sequences starting at n = 0"],
        example="solve('cross_correlation', x='0, 0, 1, 2, 1', y='1, 2, 1')",
    ),
    dict(
        key="db_to_amplitude_ratio",
        topic="decibels and levels",
        name="Decibels to amplitude (voltage) ratio",
        method="10^(L/20)",
        inputs=[
            ("dB", "number", "number", "level in decibels", dict(words=["gain", "gain in dB", "dB value"])),
        ],
        outputs=[
            ("ratio", "number", "amplitude ratio V2/V1"),
        ],
        primary="ratio",
        assumptions=["finite level"],
        example="solve('db_to_amplitude_ratio', dB=6)",
    ),
    dict(
        key="db_to_power_ratio",
        topic="decibels and levels",
        name="Decibels to power ratio",
        method="10^(L/10)",
        inputs=[
            ("dB", "number", "number", "level in decibels", dict(words=["gain", "power gain", "dB value"])),
        ],
        outputs=[
            ("ratio", "number", "power ratio P2/P1"),
        ],
        primary="ratio",
        assumptions=["finite level"],
        example="solve('db_to_power_ratio', dB=23)",
    ),
    dict(
        key="dbm_power_sum",
        topic="decibels and levels",
        name="Total power of several signals given in dBm",
        method="convert to milliwatts, add, convert back",
        inputs=[
            ("levels", "vector", "number", "power levels in dBm", dict(min_length=1, max_length=10000, words=[
                    "powers", "signals", "signal levels", "tones", "carriers", "dBm values"])),
        ],
        outputs=[
            ("total_dBm", "number", "total power level in dBm"),
            ("total_W", "power", "total power"),
        ],
        primary="total_dBm",
        assumptions=["uncorrelated signals (their powers add)"],
        example="solve('dbm_power_sum', levels='10, 10')",
    ),
    dict(
        key="dbm_to_watts",
        topic="decibels and levels",
        name="Power level in dBm to watts",
        method="P = 1 mW * 10^(L/10)",
        inputs=[
            ("dBm", "number", "number", "power level in dBm", dict(words=["power", "level", "signal level",
                "dBm value"])),
        ],
        outputs=[
            ("P", "power", "power"),
            ("dBW", "number", "power level in dBW"),
        ],
        primary="P",
        assumptions=["finite level"],
        example="solve('dbm_to_watts', dBm=30)",
    ),
    dict(
        key="dc_gain",
        topic="digital filters",
        name="DC gain of a digital filter",
        method="H(1) = sum b_k / sum a_k",
        inputs=[
            ("b", "vector", "number", "numerator coefficients b", dict(min_length=1, max_length=10000,
                words=NUMERATOR_WORDS)),
            ("a", "vector", "number", "denominator coefficients a (1 if not given)", dict(optional=True, min_length=1, max_length=10000,
                words=DENOMINATOR_WORDS)),
        ],
        outputs=[
            ("gain", "number", "DC gain H(z = 1) (signed)"),
            ("gain_db", "number", "20 log10 |H(1)| in dB"),
        ],
        primary="gain",
        assumptions=["sum of a != 0 (no pole at z = 1)"],
        example="solve('dc_gain', b='1, 2, 1', a='1, -0.5, 0.25')",
    ),
    dict(
        key="dft_bin",
        topic="DFT and FFT",
        name="One bin of the discrete Fourier transform",
        method="direct evaluation of the DFT sum (compensated sums, exact twiddles at quarter turns)",
        inputs=[
            ("x", "vector", "number", "samples x[0..N-1]", dict(min_length=1, max_length=65536,
                words=SEQUENCE_WORDS)),
            ("k", "integer", "number", "bin index (0 <= k < N)", dict(min=0, words=["bin", "bin number", "kth bin",
                "frequency index"])),
        ],
        outputs=[
            ("magnitude", "number", "|X[k]|"),
            ("phase", "angle", "phase of X[k] in radians (-pi, pi]"),
            ("re", "number", "real part of X[k]"),
            ("im", "number", "imaginary part of X[k]"),
        ],
        primary="magnitude",
        assumptions=["0 <= k < N"],
        example="solve('dft_bin', x='1, 2, 3, 4', k=1)",
    ),
    dict(
        key="dft_spectrum",
        topic="DFT and FFT",
        name="DFT spectrum of a sequence (FFT)",
        method="radix-2 decimation-in-time FFT (N a power of two) or the direct DFT sum",
        inputs=[
            ("x", "vector", "number", "samples x[0..N-1]", dict(min_length=1, max_length=65536,
                words=SEQUENCE_WORDS)),
        ],
        outputs=[
            ("peak_magnitude", "number", "largest |X[k]| for 0 <= k <= N/2"),
            ("peak_bin", "number", "bin of the largest magnitude"),
            ("magnitude", "number", "|X[k]| for every bin"),
            ("phase", "number", "phase of X[k] in radians for every bin"),
            ("real", "number", "real parts"),
            ("imag", "number", "imaginary parts"),
        ],
        primary="peak_magnitude",
        assumptions=["real samples"],
        example="solve('dft_spectrum', x='1, 2, 3, 4')",
    ),
    dict(
        key="dish_antenna_gain",
        topic="antennas",
        name="Gain of a parabolic dish (aperture) antenna",
        method="G = eta (pi D / lambda)^2 = 4 pi Ae / lambda^2",
        inputs=[
            ("D", "number", "length", "dish diameter", dict(words=["diameter", "dish size", "reflector diameter",
                "antenna diameter", "size"])),
            ("f", "number", "frequency", "frequency", dict(words=CARRIER_FREQUENCY_WORDS)),
            ("eta", "number", "number", "aperture efficiency (0 < eta <= 1)", dict(words=["efficiency",
                "antenna efficiency", "illumination efficiency", "\u03b7"])),
        ],
        outputs=[
            ("G_dbi", "number", "gain in dBi"),
            ("G", "number", "gain as a ratio"),
            ("Ae", "area", "effective aperture"),
        ],
        primary="G_dbi",
        assumptions=["0 < eta <= 1", "D >= one wavelength"],
        example="solve('dish_antenna_gain', D='3 m', f='1e+10 Hz', eta=0.55)",
    ),
    dict(
        key="exponential_pulse_spectrum",
        topic="Fourier series and transforms",
        name="Fourier transform of a decaying exponential",
        method="X(f) = integral_0^inf A e^{-t/tau} e^{-j 2 pi f t} dt in closed form",
        inputs=[
            ("A", "number", "number", "initial amplitude", dict(words=["amplitude", "height", "peak",
                "peak amplitude"])),
            ("tau", "number", "time", "time constant", dict(words=["decay constant", "decay time", "\u03c4"])),
            ("f", "number", "frequency", "frequency", dict(words=["evaluation frequency", "analysis frequency"])),
        ],
        outputs=[
            ("magnitude", "number", "|X(f)|"),
            ("phase", "angle", "phase of X(f) in radians"),
            ("re", "number", "real part"),
            ("im", "number", "imaginary part"),
        ],
        primary="magnitude",
        assumptions=["A > 0", "tau > 0", "x(t) = 0 for t < 0"],
        example="solve('exponential_pulse_spectrum', A=1, tau='0.001 s', f='159.155 Hz')",
    ),
    dict(
        key="fir_filter_output",
        topic="digital filters",
        name="FIR filter output",
        method="direct-form FIR difference equation",
        inputs=[
            ("b", "vector", "number", "filter coefficients (taps) b[0..M]", dict(min_length=1, max_length=10000,
                words=[
                    "impulse response", "h[n]", "h", "kernel", "weights", "filter"])),
            ("x", "vector", "number", "input samples", dict(min_length=1, max_length=100000, words=["input",
                "signal", "input signal", "x[n]", "sequence"])),
        ],
        outputs=[
            ("y", "number", "output samples"),
        ],
        primary="y",
        assumptions=["zero initial conditions"],
        example="solve('fir_filter_output', b='0.5, 0.5', x='1, 2, 3, 4')",
    ),
    dict(
        key="fir_window_design",
        topic="filter design",
        name="FIR low-pass filter design by the window method",
        method="windowed ideal low-pass: h[n] = (2fc/fs) sinc(2fc/fs (n - (N-1)/2)) w[n], normalized to sum 1",
        inputs=[
            ("N", "integer", "number", "number of taps", dict(min=1, words=["length", "filter length", "tap count",
                "number of coefficients"])),
            ("fc", "number", "frequency", "cutoff frequency", dict(words=["corner", "corner frequency", "cut-off",
                "edge", "band edge", "passband edge", "f_c"])),
            ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
            ("window", "choice", "number", "window type", dict(choices=["rectangular", "hann", "hamming", "blackman"],
                words=WINDOW_TYPE_WORDS)),
        ],
        outputs=[
            ("h", "number", "filter taps h[0..N-1]"),
        ],
        primary="h",
        assumptions=["0 < fc < fs/2", "symmetric window", "taps scaled so that the DC gain is 1"],
        example="solve('fir_window_design', N=5, fc='1000 Hz', fs='8000 Hz', window='hamming')",
    ),
    dict(
        key="fm_spectrum",
        topic="modulation",
        name="FM spectrum: Carson bandwidth and Bessel sideband amplitudes",
        method="Bessel functions of the first kind (30-digit evaluation); Carson's rule",
        inputs=[
            ("df", "number", "frequency", "peak frequency deviation", dict(words=["deviation", "\u0394f",
                "frequency swing", "swing", "f_d", "fd", "max deviation"])),
            ("fm", "number", "frequency", "modulating (message) frequency", dict(words=["modulating tone",
                "message tone", "audio frequency", "baseband frequency", "modulation frequency", "f_m"])),
            ("n", "integer", "number", "sideband number (default 1)", dict(optional=True, min=0, max=100, words=[
                    "sideband order", "Bessel order", "order", "sideband index"])),
        ],
        outputs=[
            ("carson_bandwidth", "frequency", "Carson's rule bandwidth 2(df + fm)"),
            ("beta", "number", "modulation index df/fm"),
            ("carrier", "number", "carrier amplitude J0(beta)"),
            ("Jn", "number", "amplitude of each n-th sideband Jn(beta)"),
            ("pair_power", "number", "power fraction in the pair of n-th sidebands"),
            ("power_in_carson", "number", "power fraction within Carson's bandwidth"),
        ],
        primary="carson_bandwidth",
        assumptions=["sinusoidal message", "beta <= 100"],
        example="solve('fm_spectrum', df='75000 Hz', fm='15000 Hz')",
    ),
    dict(
        key="fourier_series_harmonic",
        topic="Fourier series and transforms",
        name="Harmonic amplitude of a square, triangle or sawtooth wave",
        method="Fourier coefficients: square 4A/(n pi) (odd n), triangle 8A/(pi^2 n^2) (odd n), sawtooth 2A/(n pi)",
        inputs=[
            ("waveform", "choice", "number", "waveform", dict(choices=["square", "triangle", "sawtooth"], words=[
                    "wave", "wave shape", "shape", "signal type", "wave type"])),
            ("A", "number", "number", "peak amplitude of the wave", dict(words=["amplitude", "peak", "height",
                "peak value", "level"])),
            ("n", "integer", "number", "harmonic number (1 = fundamental)", dict(min=1, max=1000, words=[
                    "harmonic order", "harmonic index", "order"])),
        ],
        outputs=[
            ("amplitude", "number", "amplitude of the n-th harmonic"),
            ("relative", "number", "amplitude relative to the fundamental"),
            ("rms", "number", "RMS value of the n-th harmonic"),
        ],
        primary="amplitude",
        assumptions=["zero-mean waveform with peak A", "50 % duty square wave", "symmetric triangle", "linear sawtooth"],
        example="solve('fourier_series_harmonic', waveform='square', A=2, n=3)",
    ),
    dict(
        key="free_space_path_loss",
        topic="noise and link budgets",
        name="Free-space path loss",
        method="FSPL = (4 pi d / lambda)^2",
        inputs=[
            ("d", "number", "length", "distance", dict(words=LINK_DISTANCE_WORDS)),
            ("f", "number", "frequency", "frequency", dict(words=CARRIER_FREQUENCY_WORDS)),
        ],
        outputs=[
            ("loss_db", "number", "free-space path loss in dB"),
            ("loss", "number", "path loss as a power ratio"),
            ("wavelength", "length", "wavelength"),
        ],
        primary="loss_db",
        assumptions=["free space, line of sight", "far field (d >= one wavelength)", "isotropic antennas"],
        example="solve('free_space_path_loss', d='100 m', f='2.4e+09 Hz')",
    ),
    dict(
        key="frequency_from_period",
        topic="sampling and signal basics",
        name="Frequency and angular frequency from period",
        method="f = 1/T, omega = 2 pi / T",
        inputs=[
            ("T", "number", "time", "period of the signal", dict(words=["period", "cycle time", "time period",
                "periodic time"])),
        ],
        outputs=[
            ("f", "frequency", "frequency"),
            ("omega", "angular_frequency", "angular frequency"),
        ],
        primary="f",
        assumptions=["T > 0"],
        example="solve('frequency_from_period', T='0.002 s')",
    ),
    dict(
        key="frequency_resolution",
        topic="DFT and FFT",
        name="Frequency resolution of an N-point DFT",
        method="delta f = fs / N",
        inputs=[
            ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
            ("N", "integer", "number", "number of DFT points", dict(min=2, words=[*DFT_SIZE_WORDS, "samples"])),
        ],
        outputs=[
            ("df", "frequency", "frequency resolution (bin spacing)"),
            ("duration", "time", "record length N/fs"),
        ],
        primary="df",
        assumptions=["fs > 0", "N >= 2"],
        example="solve('frequency_resolution', fs='48000 Hz', N=1024)",
    ),
    dict(
        key="frequency_response",
        topic="digital filters",
        name="Frequency response of a digital filter at one frequency",
        method="evaluation of the numerator and denominator polynomials in z^-1 on the unit circle",
        inputs=FILTER_AT_FREQUENCY_INPUTS,
        outputs=[
            ("magnitude", "number", "|H|"),
            ("magnitude_db", "number", "20 log10 |H| in dB"),
            ("phase", "angle", "phase of H in radians"),
        ],
        primary="magnitude",
        assumptions=["0 <= f <= fs/2", "no pole on the unit circle at f"],
        example="solve('frequency_response', b='1, 1', f='1000 Hz', fs='8000 Hz')",
    ),
    dict(
        key="friis_received_power",
        topic="noise and link budgets",
        name="Received power of a radio link (Friis transmission equation)",
        method="link budget in dB: Pt + Gt + Gr - FSPL",
        inputs=[
            ("Pt", "number", "power", "transmit power", dict(words=["Tx power", "transmitter power",
                "transmitted power", "P_t"])),
            ("Gt_db", "number", "number", "transmit antenna gain in dBi", dict(words=["Tx gain", "Tx antenna gain",
                "transmitter gain", "transmit gain", "G_t"])),
            ("Gr_db", "number", "number", "receive antenna gain in dBi", dict(words=["Rx gain", "Rx antenna gain",
                "receiver gain", "receive gain", "G_r"])),
            ("f", "number", "frequency", "frequency", dict(words=CARRIER_FREQUENCY_WORDS)),
            ("d", "number", "length", "distance", dict(words=LINK_DISTANCE_WORDS)),
        ],
        outputs=[
            ("Pr_dbm", "number", "received power in dBm"),
            ("Pr", "power", "received power"),
        ],
        primary="Pr_dbm",
        assumptions=["free space, line of sight", "far field", "matched, co-polarized antennas"],
        example="solve('friis_received_power', Pt='1 W', Gt_db=10, Gr_db=5, f='2.4e+09 Hz', d='1000 m')",
    ),
    dict(
        key="group_delay",
        topic="digital filters",
        name="Group delay of a digital filter",
        method="tau = Re[sum k b_k z^-k / sum b_k z^-k] - Re[the same for a] on the unit circle",
        inputs=FILTER_AT_FREQUENCY_INPUTS,
        outputs=[
            ("samples", "number", "group delay in samples"),
            ("seconds", "time", "group delay in seconds"),
        ],
        primary="samples",
        assumptions=["0 <= f <= fs/2", "no zero or pole of H on the unit circle at f"],
        example="solve('group_delay', b='1, 2, 3, 2, 1', f='500 Hz', fs='8000 Hz')",
    ),
    dict(
        key="haar_dwt",
        topic="wavelets",
        name="Haar discrete wavelet transform",
        method="repeated pairwise (a + b)/sqrt 2 and (a - b)/sqrt 2",
        inputs=[
            ("x", "vector", "number", "samples (length a power of two)", dict(min_length=2, max_length=65536,
                words=SEQUENCE_WORDS)),
            ("levels", "integer", "number", "number of levels (default 1)", dict(optional=True, min=1, words=["level",
                "depth", "decomposition levels", "scales", "stages"])),
        ],
        outputs=[
            ("approximation", "number", "approximation coefficients after the last level"),
            ("details", "number", "detail coefficients per level, coarsest first"),
        ],
        primary="approximation",
        assumptions=["length a power of two", "levels <= log2 N"],
        example="solve('haar_dwt', x='4, 6, 10, 12, 8, 6, 5, 5', levels=2)",
    ),
    dict(
        key="haar_idwt",
        topic="wavelets",
        name="Inverse Haar wavelet transform (one level)",
        method="x[2k] = (a + d)/sqrt 2, x[2k+1] = (a - d)/sqrt 2",
        inputs=[
            ("cA", "vector", "number", "approximation coefficients", dict(min_length=1, max_length=32768, words=[
                    "approximation", "averages", "lowpass", "low-pass", "lowpass coefficients",
                    "scaling coefficients", "smooth coefficients", "trend"])),
            ("cD", "vector", "number", "detail coefficients", dict(min_length=1, max_length=32768, words=["details",
                "differences", "highpass", "high-pass", "highpass coefficients", "wavelet coefficients"])),
        ],
        outputs=[
            ("x", "number", "reconstructed samples"),
        ],
        primary="x",
        assumptions=["equal lengths"],
        example="solve('haar_idwt', cA='16, 12', cD='-6, 2')",
    ),
    dict(
        key="iir_filter_output",
        topic="digital filters",
        name="IIR filter output (difference equation)",
        method="direct-form I difference equation",
        inputs=[
            ("b", "vector", "number", "feed-forward coefficients b", dict(min_length=1, max_length=1000, words=[
                    "numerator", *NUMERATOR_WORDS])),
            ("a", "vector", "number", "feedback coefficients a (a[0] != 0)", dict(min_length=1, max_length=1000,
                words=[
                    "denominator", *DENOMINATOR_WORDS])),
            ("x", "vector", "number", "input samples", dict(min_length=1, max_length=100000, words=["input",
                "signal", "input signal", "x[n]", "excitation"])),
        ],
        outputs=[
            ("y", "number", "output samples"),
        ],
        primary="y",
        assumptions=["a[0] != 0", "zero initial conditions"],
        example="solve('iir_filter_output', b='1', a='1, -0.5', x='1, 0, 0, 0')",
    ),
    dict(
        key="impulse_response",
        topic="digital filters",
        name="Impulse response of a digital filter",
        method="the difference equation driven by a unit impulse",
        inputs=[
            ("b", "vector", "number", "numerator coefficients b", dict(min_length=1, max_length=1000,
                words=NUMERATOR_WORDS)),
            ("a", "vector", "number", "denominator coefficients a (a[0] != 0)", dict(min_length=1, max_length=1000,
                words=DENOMINATOR_WORDS)),
            ("n", "integer", "number", "number of samples", dict(min=1, words=OUTPUT_COUNT_WORDS)),
        ],
        outputs=[
            ("h", "number", "impulse response h[0..n-1]"),
        ],
        primary="h",
        assumptions=["a[0] != 0"],
        example="solve('impulse_response', b='1', a='1, -0.5', n=5)",
    ),
    dict(
        key="input_impedance",
        topic="transmission lines",
        name="Input impedance of a terminated lossless line",
        method="Gamma moved along the line: Gamma_in = Gamma_L e^{-j 4 pi l / lambda}, Zin = Z0 (1 + Gamma_in)/(1 - Gamma_in)",
        inputs=[
            ("RL", "number", "impedance", "load resistance", dict(words=LOAD_WORDS)),
            ("Z0", "number", "impedance", "characteristic impedance", dict(words=["Zo", "Z_0", "cable impedance"])),
            ("length", "number", "number", "line length in wavelengths", dict(words=["electrical length"])),
            ("XL", "number", "impedance", "load reactance (0 if not given)", dict(optional=True,
                words=LOAD_REACTANCE_WORDS)),
        ],
        outputs=[
            ("Rin", "impedance", "input resistance"),
            ("Xin", "impedance", "input reactance"),
            ("abs_zin", "impedance", "|Zin|"),
        ],
        primary="Rin",
        assumptions=["lossless line", "RL > 0", "length >= 0 in wavelengths"],
        example="solve('input_impedance', RL='100 ohm', Z0='50 ohm', length=0.25)",
    ),
    dict(
        key="inverse_dft",
        topic="DFT and FFT",
        name="Inverse discrete Fourier transform",
        method="inverse FFT (conjugate twiddles) divided by N",
        inputs=[
            ("re_", "vector", "number", "real parts of X[0..N-1]", dict(min_length=1, max_length=65536, words=["real",
                "real part", "Re{X}", "spectrum", "Re"])),
            ("im", "vector", "number", "imaginary parts of X[0..N-1] (zeros if not given)", dict(optional=True, min_length=1, max_length=65536,
                words=[
                    "imaginary", "imag", "imaginary part", "Im{X}", "Im"])),
        ],
        outputs=[
            ("real", "number", "real parts of x[n]"),
            ("imag", "number", "imaginary parts of x[n]"),
        ],
        primary="real",
        assumptions=["both lists have the same length"],
        example="solve('inverse_dft', re_='10, -2, -2, -2', im='0, 2, 0, -2')",
    ),
    dict(
        key="linear_convolution",
        topic="convolution and correlation",
        name="Linear convolution of two sequences",
        method="direct convolution sum (compensated)",
        inputs=[
            ("x", "vector", "number", "first sequence x[n]", dict(min_length=1, max_length=20000,
                words=CONVOLVED_SIGNAL_WORDS)),
            ("h", "vector", "number", "second sequence h[n]", dict(min_length=1, max_length=20000,
                words=KERNEL_WORDS)),
        ],
        outputs=[
            ("y", "number", "convolution y[n], n = 0 .. Nx+Nh-2"),
            ("length", "number", "number of output samples"),
        ],
        primary="y",
        assumptions=["finite sequences starting at n = 0"],
        example="solve('linear_convolution', x='1, 2, 3', h='1, -1')",
    ),
    dict(
        key="moving_average",
        topic="digital filters",
        name="Moving-average filter output",
        method="direct sum of the last M samples divided by M",
        inputs=[
            ("x", "vector", "number", "input samples", dict(min_length=1, max_length=100000, words=["input",
                "signal", "data", "x[n]", "sequence", "series"])),
            ("M", "integer", "number", "window length (points averaged)", dict(min=1, words=["window size", "span",
                "taps", "averaging length", "filter length", "size"])),
        ],
        outputs=[
            ("y", "number", "output samples (same length as x)"),
        ],
        primary="y",
        assumptions=["M >= 1", "zero initial conditions"],
        example="solve('moving_average', x='3, 6, 9, 12', M=3)",
    ),
    dict(
        key="mpsk_symbol_error",
        topic="digital communication",
        name="Symbol error rate of M-PSK in AWGN",
        method="Craig's integral evaluated to 30 digits",
        inputs=[
            ("M", "choice", "number", "number of phases", dict(choices=["2", "4", "8", "16", "32", "64"], words=[
                    "order", "modulation order", "constellation size", "constellation points", "alphabet size",
                    "M-ary"])),
            ("ebn0_db", "number", "number", "Eb/N0 in dB", dict(words=EBN0_WORDS)),
        ],
        outputs=[
            ("ser", "number", "symbol error rate"),
            ("ber_approx", "number", "bit error rate approximation SER/log2 M"),
        ],
        primary="ser",
        assumptions=["coherent detection", "AWGN channel"],
        example="solve('mpsk_symbol_error', M='2', ebn0_db=4)",
    ),
    dict(
        key="mqam_symbol_error",
        topic="digital communication",
        name="Symbol error rate of square M-QAM in AWGN",
        method="P_s = 1 - (1 - P_L)^2 with P_L = 2(1 - 1/sqrt(M)) Q(sqrt(3 Es / ((M-1) N0)))",
        inputs=[
            ("M", "choice", "number", "constellation size", dict(choices=["4", "16", "64", "256", "1024"], words=[
                    "order", "modulation order", "constellation points", "alphabet size", "M-ary", "points"])),
            ("ebn0_db", "number", "number", "Eb/N0 in dB", dict(words=EBN0_WORDS)),
        ],
        outputs=[
            ("ser", "number", "symbol error rate"),
            ("ber_approx", "number", "bit error rate approximation (Gray coding)"),
        ],
        primary="ser",
        assumptions=["square constellation", "coherent detection", "AWGN channel"],
        example="solve('mqam_symbol_error', M='16', ebn0_db=10)",
    ),
    dict(
        key="noise_figure_cascade",
        topic="noise and link budgets",
        name="Noise figure of cascaded stages (Friis formula)",
        method="Friis: F = F1 + (F2 - 1)/G1 + (F3 - 1)/(G1 G2) + ...",
        inputs=[
            ("nf_db", "vector", "number", "noise figure of each stage in dB, input first", dict(min_length=1, max_length=100,
                words=[
                    "NF", "NFs", "noise figures", "F", "stage noise figures"])),
            ("gain_db", "vector", "number", "available gain of each stage in dB", dict(min_length=1, max_length=100,
                words=[
                    "gains", "G", "Gs", "stage gains", "gains per stage"])),
        ],
        outputs=[
            ("nf_db", "number", "overall noise figure in dB"),
            ("F", "number", "overall noise factor"),
            ("Te", "temperature", "equivalent input noise temperature"),
            ("gain_db", "number", "overall gain in dB"),
        ],
        primary="nf_db",
        assumptions=["impedance-matched stages", "noise figures referred to T0 = 290 K", "one gain per stage"],
        example="solve('noise_figure_cascade', nf_db='2, 6, 10', gain_db='15, 20, 10')",
    ),
    dict(
        key="noncoherent_ber",
        topic="digital communication",
        name="Bit error rates of DPSK and noncoherent BFSK",
        method="closed forms of noncoherent detection",
        inputs=[
            ("ebn0_db", "number", "number", "Eb/N0 in dB", dict(words=EBN0_WORDS)),
        ],
        outputs=[
            ("ber_dpsk", "number", "DPSK bit error rate"),
            ("ber_ncfsk", "number", "noncoherent BFSK bit error rate"),
        ],
        primary="ber_dpsk",
        assumptions=["AWGN channel", "slow phase variation (DPSK)", "orthogonal tones (FSK)"],
        example="solve('noncoherent_ber', ebn0_db=3.0103)",
    ),
    dict(
        key="notch_filter_design",
        topic="filter design",
        name="Second-order IIR notch filter design",
        method="zeros on the unit circle at f0; poles at the same angle, radius set by tan(w0 / 2Q)",
        inputs=[
            ("f0", "number", "frequency", "frequency to remove", dict(words=["notch frequency", "notch",
                "center frequency", "centre frequency", "null frequency", "hum", "mains frequency",
                "interference frequency", "f_0", "fo"])),
            ("Q", "number", "number", "quality factor f0 / bandwidth", dict(words=["sharpness", "selectivity",
                "Q factor", "quality"])),
            ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
        ],
        outputs=[
            ("b", "number", "numerator coefficients b0, b1, b2"),
            ("a", "number", "denominator coefficients 1, a1, a2"),
        ],
        primary="b",
        assumptions=["0 < f0 < fs/2", "Q > 0", "f0/Q < fs/2"],
        example="solve('notch_filter_design', f0='60 Hz', Q=30, fs='1000 Hz')",
    ),
    dict(
        key="nyquist_rate",
        topic="sampling and signal basics",
        name="Nyquist rate",
        method="sampling theorem: fs >= 2 fmax",
        inputs=[
            ("fmax", "number", "frequency", "highest frequency in the signal", dict(words=["maximum frequency",
                "max frequency", "bandwidth", "signal bandwidth", "message bandwidth", "highest component",
                "top frequency", "band limit", "upper frequency", "f_max"])),
        ],
        outputs=[
            ("fs_min", "frequency", "Nyquist rate (minimum sampling rate)"),
            ("Ts_max", "time", "longest sampling interval"),
        ],
        primary="fs_min",
        assumptions=["fmax > 0", "a baseband (lowpass) signal"],
        example="solve('nyquist_rate', fmax='4000 Hz')",
    ),
    dict(
        key="period_from_frequency",
        topic="sampling and signal basics",
        name="Period and angular frequency from frequency",
        method="T = 1/f, omega = 2 pi f",
        inputs=[
            ("f", "number", "frequency", "frequency of the signal", dict(words=["tone", "signal frequency", "clock",
                "clock frequency", "repetition rate"])),
        ],
        outputs=[
            ("T", "time", "period"),
            ("omega", "angular_frequency", "angular frequency"),
        ],
        primary="T",
        assumptions=["f > 0"],
        example="solve('period_from_frequency', f='50 Hz')",
    ),
    dict(
        key="periodogram",
        topic="windows and spectral analysis",
        name="Periodogram (power spectral density estimate)",
        method="FFT of the mean-removed samples; |X[k]|^2 / (fs N), doubled except at DC and Nyquist",
        inputs=[
            ("x", "vector", "number", "samples", dict(min_length=2, max_length=65536, words=["signal", "sequence",
                "data", "x[n]"])),
            ("fs", "number", "frequency", "sampling rate", dict(words=SAMPLING_RATE_WORDS)),
        ],
        outputs=[
            ("peak_frequency", "frequency", "frequency of the largest PSD value"),
            ("freqs", "number", "frequencies k fs / N, k = 0 .. N/2"),
            ("psd", "number", "one-sided power spectral density (power per hertz)"),
        ],
        primary="peak_frequency",
        assumptions=["mean removed first", "rectangular window", "one-sided density scaling"],
        example="solve('periodogram', x='1, 0, -1, 0, 1, 0, -1, 0', fs='8 Hz')",
    ),
    dict(
        key="poles_zeros",
        topic="z-transform and stability",
        name="Poles, zeros and stability of a digital filter",
        method="polynomial roots (closed form up to degree 2; Durand-Kerner iteration with Newton polishing above)",
        inputs=[
            ("b", "vector", "number", "numerator coefficients b (up to 5)", dict(min_length=1, max_length=5,
                words=NUMERATOR_WORDS)),
            ("a", "vector", "number", "denominator coefficients a (up to 5, a[0] != 0)", dict(min_length=1, max_length=5,
                words=DENOMINATOR_WORDS)),
        ],
        outputs=[
            ("max_pole_radius", "number", "largest pole radius"),
            ("zeros", "number", "zeros (real ascending, then complex)"),
            ("poles", "number", "poles (real ascending, then complex)"),
            ("stability", "number", "stable if every pole lies inside the unit circle"),
        ],
        primary="max_pole_radius",
        assumptions=["a[0] != 0", "orders up to 4", "both polynomials in powers of z^-1 (padded to equal length)"],
        example="solve('poles_zeros', b='1, -1', a='1, -0.9')",
    ),
    dict(
        key="power_ratio_to_db",
        topic="decibels and levels",
        name="Power ratio to decibels",
        method="10 log10(ratio)",
        inputs=[
            ("ratio", "number", "number", "power ratio P2/P1 (a positive number)", dict(words=["power gain", "gain",
                "Pout/Pin", "linear ratio"])),
        ],
        outputs=[
            ("dB", "number", "level in decibels (dB)"),
        ],
        primary="dB",
        assumptions=["ratio > 0"],
        example="solve('power_ratio_to_db', ratio=200)",
    ),
    dict(
        key="qpsk_error_rates",
        topic="digital communication",
        name="Bit and symbol error rates of QPSK in AWGN",
        method="independent BPSK on I and Q: P_s = 1 - (1 - Q)^2",
        inputs=[
            ("ebn0_db", "number", "number", "Eb/N0 in dB", dict(words=EBN0_WORDS)),
        ],
        outputs=[
            ("ber", "number", "bit error rate (Gray coding)"),
            ("ser", "number", "symbol error rate"),
        ],
        primary="ser",
        assumptions=["coherent detection", "Gray coding", "AWGN channel"],
        example="solve('qpsk_error_rates', ebn0_db=6)",
    ),
    dict(
        key="quantization_snr",
        topic="sampling and signal basics",
        name="Signal-to-quantization-noise ratio of an ideal ADC",
        method="ratio of the sine's power A^2/2 to the quantization noise power Delta^2/12 with Delta = 2A/2^N",
        inputs=[
            ("bits", "integer", "number", "resolution in bits", dict(min=1, max=64, words=["bit depth",
                "word length", "number of bits", "ADC bits", "wordlength"])),
        ],
        outputs=[
            ("sqnr_db", "number", "signal-to-quantization-noise ratio in dB"),
            ("dynamic_range_db", "number", "ideal dynamic range 20 log10(2^N) in dB"),
        ],
        primary="sqnr_db",
        assumptions=["ideal uniform quantizer", "full-scale sinusoidal input", "noise uniformly distributed"],
        example="solve('quantization_snr', bits=12)",
    ),
    dict(
        key="quarter_wave_transformer",
        topic="transmission lines",
        name="Quarter-wave impedance transformer",
        method="Zin of a quarter-wave line is Zt^2 / RL; set it equal to Z0",
        inputs=[
            ("RL", "number", "impedance", "load resistance", dict(words=["load", "load impedance", "antenna",
                "termination", "Z_L", "R_L"])),
            ("Z0", "number", "impedance", "impedance to match to", dict(words=["line impedance", "source impedance",
                "feedline", "feed line", "line", "system impedance", "Z_0", "Zo"])),
            ("f", "number", "frequency", "design frequency", dict(optional=True, words=["operating frequency",
                "center frequency", "centre frequency"])),
            ("vf", "number", "number", "velocity factor of the section (default 1)", dict(optional=True, words=["VF",
                "velocity of propagation"])),
        ],
        outputs=[
            ("Zt", "impedance", "characteristic impedance of the transformer"),
            ("length", "length", "physical length of the section (f given)"),
        ],
        primary="Zt",
        assumptions=["resistive load", "lossless lines", "exact match at the design frequency only"],
        example="solve('quarter_wave_transformer', RL='100 ohm', Z0='50 ohm', f='1e+09 Hz')",
    ),
    dict(
        key="radar_doppler",
        topic="radar",
        name="Doppler shift of a radar echo",
        method="two-way Doppler of a reflector: f_r = f (c + v)/(c - v)",
        inputs=[
            ("v", "number", "speed", "radial velocity, positive when approaching", dict(words=["speed", "velocity",
                "target speed", "closing speed", "radial speed", "target velocity"])),
            ("f", "number", "frequency", "transmitted frequency", dict(words=["carrier", "carrier frequency",
                "radar frequency", "transmit frequency", "operating frequency"])),
        ],
        outputs=[
            ("fd", "frequency", "Doppler shift of the echo"),
            ("wavelength", "length", "wavelength"),
        ],
        primary="fd",
        assumptions=["monostatic radar", "|v| much smaller than c"],
        example="solve('radar_doppler', v='30 m/s', f='1e+10 Hz')",
    ),
    dict(
        key="radar_max_range",
        topic="radar",
        name="Maximum detection range of a radar",
        method="radar range equation solved for R",
        inputs=[
            ("Pt", "number", "power", "peak transmit power", dict(words=RADAR_POWER_WORDS)),
            ("G_db", "number", "number", "antenna gain in dBi", dict(words=["gain", "G"])),
            ("f", "number", "frequency", "frequency", dict(words=RADAR_FREQUENCY_WORDS)),
            ("sigma", "number", "area", "radar cross-section", dict(words=RCS_WORDS)),
            ("Pmin", "number", "power", "minimum detectable signal power", dict(words=["Smin", "S_min", "MDS",
                "sensitivity", "receiver sensitivity", "detection threshold", "minimum received power", "P_min"])),
        ],
        outputs=[
            ("Rmax", "length", "maximum detection range"),
        ],
        primary="Rmax",
        assumptions=["monostatic radar", "free space, no losses"],
        example="solve('radar_max_range', Pt='1e+06 W', G_db=40, f='3e+09 Hz', sigma='1 m^2', Pmin='1e-13 W')",
    ),
    dict(
        key="radar_received_power",
        topic="radar",
        name="Received echo power (radar range equation)",
        method="radar range equation",
        inputs=[
            ("Pt", "number", "power", "peak transmit power", dict(words=RADAR_POWER_WORDS)),
            ("G_db", "number", "number", "antenna gain in dBi (transmit and receive)", dict(words=["gain", "G"])),
            ("f", "number", "frequency", "frequency", dict(words=RADAR_FREQUENCY_WORDS)),
            ("sigma", "number", "area", "radar cross-section", dict(words=RCS_WORDS)),
            ("R", "number", "length", "range to the target", dict(words=["distance", "target range",
                "target distance", "slant range"])),
        ],
        outputs=[
            ("Pr", "power", "received echo power"),
            ("Pr_dbm", "number", "received echo power in dBm"),
        ],
        primary="Pr",
        assumptions=["monostatic radar, one antenna", "free space, no losses", "far field"],
        example="solve('radar_received_power', Pt='1e+06 W', G_db=40, f='3e+09 Hz', sigma='1 m^2', R='100000 m')",
    ),
    dict(
        key="rect_pulse_spectrum",
        topic="Fourier series and transforms",
        name="Fourier transform of a rectangular pulse",
        method="X(f) = A tau sin(pi f tau)/(pi f tau)",
        inputs=[
            ("A", "number", "number", "pulse amplitude", dict(words=["amplitude", "height", "pulse height", "level",
                "peak"])),
            ("tau", "number", "time", "pulse width", dict(words=["width", "duration", "pulse duration",
                "pulse length", "T", "\u03c4"])),
            ("f", "number", "frequency", "frequency", dict(words=["evaluation frequency", "analysis frequency"])),
        ],
        outputs=[
            ("X", "number", "X(f) (real, in amplitude-seconds)"),
            ("magnitude", "number", "|X(f)|"),
            ("first_null", "frequency", "first zero of the spectrum, 1/tau"),
        ],
        primary="X",
        assumptions=["A != 0", "tau > 0", "the pulse centred at t = 0"],
        example="solve('rect_pulse_spectrum', A=2, tau='0.001 s', f='250 Hz')",
    ),
    dict(
        key="reflection_coefficient",
        topic="transmission lines",
        name="Reflection coefficient, VSWR and return loss of a load",
        method="Gamma = (ZL - Z0)/(ZL + Z0); VSWR = (1 + |Gamma|)/(1 - |Gamma|)",
        inputs=[
            ("RL", "number", "impedance", "load resistance", dict(words=LOAD_WORDS)),
            ("Z0", "number", "impedance", "characteristic impedance of the line", dict(words=["line impedance", "Zo",
                "Z_0", "cable impedance", "system impedance", "reference impedance"])),
            ("XL", "number", "impedance", "load reactance (0 if not given)", dict(optional=True,
                words=LOAD_REACTANCE_WORDS)),
        ],
        outputs=[
            ("gamma_mag", "number", "|Gamma|"),
            ("gamma_angle_deg", "number", "angle of Gamma in degrees"),
            ("gamma_re", "number", "real part of Gamma"),
            ("gamma_im", "number", "imaginary part of Gamma"),
            ("vswr", "number", "voltage standing wave ratio"),
            ("return_loss_db", "number", "return loss in dB"),
            ("mismatch_loss_db", "number", "mismatch loss in dB"),
        ],
        primary="gamma_mag",
        assumptions=["RL > 0", "Z0 real (lossless line)"],
        example="solve('reflection_coefficient', RL='75 ohm', XL='25 ohm', Z0='50 ohm')",
    ),
    dict(
        key="reflection_from_vswr",
        topic="transmission lines",
        name="Reflection coefficient and return loss from the VSWR",
        method="|Gamma| = (VSWR - 1)/(VSWR + 1)",
        inputs=[
            ("vswr", "number", "number", "voltage standing wave ratio (>= 1)", dict(words=["SWR",
                "standing wave ratio"])),
        ],
        outputs=[
            ("gamma", "number", "|Gamma|"),
            ("return_loss_db", "number", "return loss in dB"),
            ("mismatch_loss_db", "number", "mismatch loss in dB"),
        ],
        primary="gamma",
        assumptions=["VSWR >= 1"],
        example="solve('reflection_from_vswr', vswr=2)",
    ),
    dict(
        key="second_order_poles",
        topic="z-transform and stability",
        name="Poles and stability of a second-order all-pole system",
        method="roots of z^2 + a1 z + a2 by the numerically stable quadratic formula",
        inputs=[
            ("a1", "number", "number", "coefficient of z^-1 in the denominator", dict(words=["a_1"])),
            ("a2", "number", "number", "coefficient of z^-2 in the denominator", dict(words=["a_2"])),
        ],
        outputs=[
            ("radius", "number", "largest pole radius |p|"),
            ("p1", "number", "first pole (smaller real, or positive imaginary part)"),
            ("p2", "number", "second pole"),
            ("stability", "number", "stable if every pole lies inside the unit circle"),
        ],
        primary="radius",
        assumptions=["a2 != 0", "a causal system (stable iff |p| < 1 for every pole)"],
        example="solve('second_order_poles', a1=-1.2, a2=0.5)",
    ),
    dict(
        key="shannon_capacity",
        topic="communication links",
        name="Shannon capacity of an AWGN channel",
        method="Shannon-Hartley theorem",
        inputs=[
            ("B", "number", "frequency", "bandwidth", dict(words=BANDWIDTH_WORDS)),
            ("snr_db", "number", "number", "signal-to-noise ratio in dB", dict(words=["SNR", "signal-to-noise ratio",
                "signal to noise", "CNR", "carrier-to-noise ratio"])),
        ],
        outputs=[
            ("C", "number", "capacity in bit/s"),
            ("efficiency", "number", "spectral efficiency in bit/s per Hz"),
        ],
        primary="C",
        assumptions=["additive white Gaussian noise", "SNR stated in dB"],
        example="solve('shannon_capacity', B='3000 Hz', snr_db=30)",
    ),
    dict(
        key="shannon_min_snr",
        topic="communication links",
        name="Minimum SNR for a data rate (Shannon limit)",
        method="invert C = B log2(1 + SNR)",
        inputs=[
            ("C", "number", "number", "data rate in bit/s", dict(words=["bit rate", "throughput", "capacity", "rate",
                "R_b"])),
            ("B", "number", "frequency", "bandwidth", dict(words=BANDWIDTH_WORDS)),
        ],
        outputs=[
            ("snr_db", "number", "minimum SNR in dB"),
            ("snr", "number", "minimum SNR (linear)"),
            ("ebn0_min_db", "number", "minimum Eb/N0 in dB"),
        ],
        primary="snr_db",
        assumptions=["additive white Gaussian noise", "C/B <= 200"],
        example="solve('shannon_min_snr', C=1e+07, B='2e+06 Hz')",
    ),
    dict(
        key="signal_statistics",
        topic="sampling and signal basics",
        name="Mean, RMS, energy and average power of a sampled signal",
        method="direct sums (compensated)",
        inputs=[
            ("x", "vector", "number", "samples of the signal", dict(min_length=1, max_length=100000, words=["signal",
                "sequence", "data", "x[n]", "measurements"])),
        ],
        outputs=[
            ("rms", "number", "root-mean-square value"),
            ("mean", "number", "mean (DC) value"),
            ("energy", "number", "energy: sum of x[n]^2"),
            ("power", "number", "average power: energy / N"),
            ("peak", "number", "peak absolute value"),
        ],
        primary="rms",
        assumptions=["at least one sample"],
        example="solve('signal_statistics', x='1, -2, 3, 0')",
    ),
    dict(
        key="sine_rms",
        topic="sampling and signal basics",
        name="RMS, peak-to-peak and rectified average of a sine wave",
        method="V_rms = V_p / sqrt(2)",
        inputs=[
            ("Vp", "number", "voltage", "peak amplitude of the sinusoid", dict(words=["peak", "amplitude",
                "peak voltage", "Vpeak", "V_p", "Vm", "V_m"])),
        ],
        outputs=[
            ("Vrms", "voltage", "RMS value"),
            ("Vpp", "voltage", "peak-to-peak value"),
            ("Vavg", "voltage", "average of the rectified wave"),
        ],
        primary="Vrms",
        assumptions=["Vp > 0", "a pure sinusoid with no DC offset"],
        example="solve('sine_rms', Vp='10 V')",
    ),
    dict(
        key="snr_from_powers",
        topic="decibels and levels",
        name="Signal-to-noise ratio from signal and noise powers",
        method="SNR = Ps/Pn; 10 log10(SNR)",
        inputs=[
            ("Ps", "number", "power", "signal power", dict(words=["signal", "P_s", "S", "carrier power"])),
            ("Pn", "number", "power", "noise power", dict(words=["noise", "P_n", "N", "noise floor"])),
        ],
        outputs=[
            ("snr_db", "number", "signal-to-noise ratio in dB"),
            ("snr", "number", "signal-to-noise ratio (linear)"),
        ],
        primary="snr_db",
        assumptions=["Ps > 0", "Pn > 0"],
        example="solve('snr_from_powers', Ps='0.002 W', Pn='1e-05 W')",
    ),
    dict(
        key="step_response",
        topic="digital filters",
        name="Step response of a digital filter",
        method="the difference equation driven by a unit step",
        inputs=[
            ("b", "vector", "number", "numerator coefficients b", dict(min_length=1, max_length=1000,
                words=NUMERATOR_WORDS)),
            ("a", "vector", "number", "denominator coefficients a (a[0] != 0)", dict(min_length=1, max_length=1000,
                words=DENOMINATOR_WORDS)),
            ("n", "integer", "number", "number of samples", dict(min=1, words=OUTPUT_COUNT_WORDS)),
        ],
        outputs=[
            ("s", "number", "step response s[0..n-1]"),
        ],
        primary="s",
        assumptions=["a[0] != 0"],
        example="solve('step_response', b='1', a='1, -0.5', n=4)",
    ),
    dict(
        key="thd",
        topic="Fourier series and transforms",
        name="Total harmonic distortion",
        method="root-sum-square of the harmonics over the fundamental",
        inputs=[
            ("V", "vector", "number", "amplitudes [V1, V2, V3, ...] of the fundamental and harmonics", dict(min_length=2, max_length=10000,
                words=[
                    "harmonics", "harmonic amplitudes", "amplitudes", "harmonic levels", "voltages"])),
        ],
        outputs=[
            ("thd", "number", "THD as a ratio"),
            ("percent", "number", "THD in percent"),
            ("db", "number", "THD in dB"),
        ],
        primary="thd",
        assumptions=["V1 > 0", "amplitudes >= 0 (RMS or peak, all alike)"],
        example="solve('thd', V='10, 0.5, 0.3, 0.1')",
    ),
    dict(
        key="vswr_from_reflection",
        topic="transmission lines",
        name="VSWR and return loss from the reflection coefficient",
        method="VSWR = (1 + |Gamma|)/(1 - |Gamma|)",
        inputs=[
            ("gamma", "number", "number", "magnitude of the reflection coefficient (0 <= |Gamma| < 1)", dict(words=[
                    "reflection coefficient", "\u0393", "rho", "\u03c1", "reflection"])),
        ],
        outputs=[
            ("vswr", "number", "voltage standing wave ratio"),
            ("return_loss_db", "number", "return loss in dB"),
            ("mismatch_loss_db", "number", "mismatch loss in dB"),
        ],
        primary="vswr",
        assumptions=["0 <= |Gamma| < 1"],
        example="solve('vswr_from_reflection', gamma=0.2)",
    ),
    dict(
        key="watts_to_dbm",
        topic="decibels and levels",
        name="Power in watts to dBm and dBW",
        method="10 log10(P / 1 mW)",
        inputs=[
            ("P", "number", "power", "power", dict(words=["watts", "power level"])),
        ],
        outputs=[
            ("dBm", "number", "power level in dBm"),
            ("dBW", "number", "power level in dBW"),
        ],
        primary="dBm",
        assumptions=["P > 0"],
        example="solve('watts_to_dbm', P='2 W')",
    ),
    dict(
        key="window_coefficients",
        topic="windows and spectral analysis",
        name="Coefficients of a window function",
        method="generalized cosine sums: w[n] = sum_k (-1)^k a_k cos(2 pi k n / M), M = N-1 (symmetric) or N (periodic)",
        inputs=[
            ("window", "choice", "number", "window type", dict(choices=["rectangular", "hann", "hamming", "blackman"],
                words=WINDOW_TYPE_WORDS)),
            ("N", "integer", "number", "window length", dict(min=2, words=[*WINDOW_LENGTH_WORDS, "samples"])),
            ("form", "choice", "number", "symmetric (default) or periodic", dict(optional=True, choices=["symmetric", "periodic"],
                words=[
                    "symmetry", "variant"])),
        ],
        outputs=[
            ("w", "number", "window samples w[0..N-1]"),
            ("coherent_gain", "number", "coherent gain: mean of w"),
        ],
        primary="w",
        assumptions=["N >= 2"],
        example="solve('window_coefficients', window='hann', N=4, form='periodic')",
    ),
    dict(
        key="window_mainlobe_width",
        topic="windows and spectral analysis",
        name="Main-lobe width of a spectral window",
        method="tabulated widths 2, 4, 4, 6 bins (the first zero of each window's transform), times fs/N",
        inputs=[
            ("window", "choice", "number", "window type", dict(choices=["rectangular", "hann", "hamming", "blackman"],
                words=WINDOW_TYPE_WORDS)),
            ("N", "integer", "number", "window length", dict(min=8, words=WINDOW_LENGTH_WORDS)),
            ("fs", "number", "frequency", "sampling rate (for the width in Hz)", dict(optional=True,
                words=SAMPLING_RATE_WORDS)),
        ],
        outputs=[
            ("width_bins", "number", "null-to-null main-lobe width in DFT bins"),
            ("first_null_bins", "number", "position of the first null in bins"),
            ("width_hz", "frequency", "main-lobe width in Hz (fs given)"),
        ],
        primary="width_bins",
        assumptions=["N >= 8", "DFT-even (periodic) windows for spectral analysis"],
        example="solve('window_mainlobe_width', window='hann', N=256, fs='8000 Hz')",
    ),
]
