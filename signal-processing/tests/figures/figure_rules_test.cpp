// Every figure rule at once, over a seeded table of ordinary inputs for
// every capability: each worked example with its numbers varied over
// ordinary ranges (factors of 0.1 to 10, lists of ordinary values). A rule
// mended for one fault must not break another, so each set's figures are
// checked against all of them: the line against the capability solved
// again between its drawn points, in the plot's own units; nulls on a
// logarithmic scale; the capability's main sweep first; no hedge under a
// straight line that is followed; no sweep of pure rounding residue;
// "narrowed" only of a narrower range; bar labels by their bars; texts
// inside the picture and apart; a curve of whole numbers drawn as a
// staircase on whole ticks; a y axis logarithmic exactly where the values
// span decades apart from their dips. Each rule is its own test (run one
// alone with --gtest_filter=FigureRulesTable.Follow and so on;
// FIGURE_RULES=follow,log-null limits what is checked at all,
// FIGURE_RULES_SETS=N sets the sets per capability, FIGURE_RULES_SEED=N
// their seed). Each failure names the capability, the inputs as a solve
// call, the figure and the numbers. The checker itself is shown to catch
// faults planted in figures made by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/figures/budget.h"
#include "qv_engine/figures/builder.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/kinds.h"
#include "qv_engine/figures/sweep.h"
#include "qv_engine/runtime/arith.h"
#include "signal_processing/registration/registered_model.h"
#include "support/example_call.h"
#include "support/figure_rules.h"
#include "support/varied_inputs.h"
#include "../../../qv-engine/src/figures/chart.h"
#include "../../../qv-engine/tests/support/fast_figure_clock.h"

namespace figure_rules_test {
namespace {

using figure_rules::Rule;
using qv::GivenInput;
using qv::InputValue;
using qv::figures::FigureRecord;

// Sets per capability, and every how many capabilities get seeded sets: a
// build with the address sanitizer runs some ten times slower, so it
// checks one set of every sixth capability (and every input users tried).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif
constexpr int kDefaultSets = kSanitized ? 1 : 3;
constexpr std::size_t kCapabilityStride = kSanitized ? 6 : 1;

// Failures written one by one for each rule and capability; the rest are
// counted.
constexpr std::size_t kShownEach = 3;

// A solve call that gives these inputs, as the worked examples write it.
std::string call_text(const std::string& key, const std::vector<GivenInput>& inputs) {
  std::string out = "solve('" + key + "'";
  for (const GivenInput& g : inputs) {
    out += ", " + g.name + "=";
    if (g.value.is_text()) {
      out += "'" + g.value.as_text() + "'";
    } else if (g.value.is_integer()) {
      out += std::to_string(g.value.as_integer());
    } else {
      char b[40];
      std::snprintf(b, sizeof b, "%.17g", g.value.as_number());
      out += b;
    }
  }
  return out + ")";
}

bool is_list(const GivenInput& g) { return g.value.is_text() && g.value.as_text().find(',') != std::string::npos; }

std::string written(double v, int digits) {
  char b[40];
  std::snprintf(b, sizeof b, "%.*g", digits, v);
  return b;
}

// One set of ordinary inputs varied from a worked example: each number
// scaled by its own factor of 0.1 to 10 (a whole-number input by 0.5 to 2),
// the entries of a list each by 0.5 to 2 or the list drawn anew with values
// of -1 to 1 (a filter's a keeps its leading 1 and has its other
// coefficients moved by a few percent, so that a stable filter stays so).
std::vector<GivenInput> varied(const sp_test::ExampleCall& ex, std::mt19937& random) {
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  const bool fresh_lists = uniform(0, 1) < 0.5;
  std::vector<GivenInput> out;
  for (const GivenInput& g : ex.inputs) {
    if (is_list(g)) {
      const bool filter_a = g.name == "a";
      std::size_t n = 0;
      sp_test::scaled_text(g.value.as_text(), [&](std::size_t, double x) { return ++n, x; });
      if (fresh_lists && !filter_a) {
        std::string list;
        const int digits = std::uniform_int_distribution<int>(2, 4)(random);
        for (std::size_t i = 0; i < n; ++i) list += (i ? ", " : "") + written(uniform(-1, 1), digits);
        out.push_back({g.name, InputValue::text(list)});
      } else {
        out.push_back({g.name, InputValue::text(sp_test::scaled_text(g.value.as_text(), [&](std::size_t i, double x) {
                         if (filter_a) return i == 0 ? x : x * uniform(0.97, 1.03);
                         return x * std::pow(2.0, uniform(-1, 1));
                       }))});
      }
    } else if (g.value.is_integer()) {
      out.push_back(sp_test::scaled_inputs({g}, [&](std::size_t, double x) { return x * std::pow(2.0, uniform(-1, 1)); })[0]);
    } else {
      out.push_back(sp_test::scaled_inputs({g}, [&](std::size_t, double x) { return x * std::pow(10.0, uniform(-1, 1)); })[0]);
    }
  }
  // Lists that must be as long as each other take the first one's length.
  if (ex.key == "circular_convolution" || ex.key == "inverse_dft" || ex.key == "noise_figure_cascade") {
    std::size_t first = 0;
    bool seen = false;
    for (GivenInput& g : out) {
      if (!is_list(g)) continue;
      std::size_t n = 0;
      sp_test::scaled_text(g.value.as_text(), [&](std::size_t, double x) { return ++n, x; });
      if (!seen) {
        first = n;
        seen = true;
      } else if (n != first) {
        g = ex.inputs[static_cast<std::size_t>(&g - out.data())];
      }
    }
  }
  return out;
}

// The rules asked for by FIGURE_RULES (names, comma-separated; all when
// unset).
bool rule_asked(Rule r) {
  const char* env = std::getenv("FIGURE_RULES");
  if (env == nullptr || *env == 0) return true;
  const std::string list = "," + std::string(env) + ",";
  return list.find("," + std::string(figure_rules::rule_name(r)) + ",") != std::string::npos;
}

// FIGURE_RULES_SHOW=key,key prints the inputs and figures of those
// capabilities' sets.
bool shown(const std::string& key) {
  const char* env = std::getenv("FIGURE_RULES_SHOW");
  return env != nullptr && ("," + std::string(env) + ",").find("," + key + ",") != std::string::npos;
}

// FIGURE_RULES_SEED=N draws the seeded sets from another seed: fresh
// ordinary inputs nobody tuned the figures to.
unsigned seed() {
  const char* env = std::getenv("FIGURE_RULES_SEED");
  if (env != nullptr && *env != 0) return static_cast<unsigned>(std::strtoul(env, nullptr, 10));
  return 20240964;
}

int sets_per_capability() {
  const char* env = std::getenv("FIGURE_RULES_SETS");
  if (env != nullptr && *env != 0) return std::max(1, std::atoi(env));
  return kDefaultSets;
}

struct Violation {
  Rule rule;
  std::string key;
  std::string call;
  std::string figure;
  std::string detail;
};

std::string message(const Violation& v) {
  return std::string("[") + figure_rules::rule_name(v.rule) + "] " + v.call + ", figure '" + v.figure + "': " + v.detail;
}

// The sweep every answer of a capability draws first: the spectrum of a
// pulse against frequency.
const std::pair<const char*, const char*> kMainSweep[] = {
    {"rect_pulse_spectrum", "f"},
    {"exponential_pulse_spectrum", "f"},
};

// More sets for the capabilities whose figures swing fastest over ordinary
// inputs (spectra of pulses, a tone's alias, filters' responses).
int sets_for(const std::string& key, int sets) {
  for (const char* k : {"rect_pulse_spectrum", "exponential_pulse_spectrum", "alias_frequency", "frequency_response"})
    if (key == k && !kSanitized) return 4 * sets;
  return sets;
}

GivenInput text_input(const char* name, const char* value) { return {name, InputValue::text(value)}; }

std::string ones(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += i ? ", 1" : "1";
  return s;
}

// Inputs a user tried whose figures broke a rule, checked with the seeded
// sets (inputs that hang the figures are left to their own tests).
std::vector<std::pair<std::string, std::vector<GivenInput>>> tried_inputs() {
  return {
      {"rect_pulse_spectrum", {text_input("A", "2"), text_input("tau", "0.001 s"), text_input("f", "13000 Hz")}},
      {"rect_pulse_spectrum", {text_input("A", "5"), text_input("tau", "5e-06 s"), text_input("f", "3600000 Hz")}},
      {"rect_pulse_spectrum", {text_input("A", "2"), text_input("tau", "0.001 s"), text_input("f", "3000 Hz")}},
      {"rect_pulse_spectrum", {text_input("A", "2"), text_input("tau", "1e-05 s"), text_input("f", "290000 Hz")}},
      {"exponential_pulse_spectrum", {text_input("A", "10"), text_input("tau", "1e-06 s"), text_input("f", "830000 Hz")}},
      {"alias_frequency", {text_input("f", "73000 Hz"), text_input("fs", "16000 Hz")}},
      {"alias_frequency", {text_input("f", "7000 Hz"), text_input("fs", "10000 Hz")}},
      {"frequency_response", {text_input("b", "1, 1, 1, 1, 1"), text_input("f", "8100 Hz"), text_input("fs", "48000 Hz")}},
      {"frequency_response", {text_input("b", ones(31).c_str()), text_input("f", "21000 Hz"), text_input("fs", "44100 Hz"),
                              text_input("a", "1, -1.2, 0.5")}},
      {"impulse_response", {text_input("b", "-0.57, -0.68, -0.36, 0.08"), text_input("a", "1, -1.08, -0.22, 0.51"),
                            {"n", InputValue::integer(16)}}},
      {"dft_spectrum", {text_input("x", "0.9561, 0.3650, -0.5004, -0.9889, -0.7316, 0.0757, 0.8268, 0.9562, 0.3655, "
                                        "-0.5003, -0.9887, -0.7321, 0.0757, 0.8274")}},
      {"butterworth_design", {{"N", InputValue::integer(6)}, text_input("fc", "290 Hz"), text_input("fs", "1000 Hz"),
                              text_input("btype", "highpass")}},
      // Sweeps that draw their whole range, once called narrowed (the
      // narrowing windows came out as wide as the whole range, a rounding
      // off its ends).
      {"rect_pulse_spectrum", {text_input("A", "2"), text_input("tau", "5 ms"), text_input("f", "1.72 kHz")}},
      {"rect_pulse_spectrum",
       {{"A", InputValue::integer(1)}, text_input("tau", "0.00345521 s"), text_input("f", "2303 Hz")}},
      {"input_impedance",
       {text_input("RL", "503 ohm"), text_input("Z0", "6 ohm"), {"length", InputValue::number(0.99518406993836617)}}},
      {"rect_pulse_spectrum", {text_input("A", "1"), text_input("tau", "2.5 us"), text_input("f", "3.6 MHz")}},
      {"frequency_response",
       {text_input("b", ones(17).c_str()), text_input("f", "5.3 kHz"), text_input("fs", "16 kHz")}},
      {"alias_frequency", {text_input("f", "4.1 kHz"), text_input("fs", "1 kHz")}},
      {"butterworth_order_digital", {text_input("fp", "1 kHz"), text_input("fstop", "1.9 kHz"), text_input("Rp", "1"),
                                     text_input("As", "40"), text_input("fs", "48 kHz")}},
      {"butterworth_order_digital", {text_input("fp", "1 kHz"), text_input("fstop", "1.4 kHz"), text_input("Rp", "0.5"),
                                     text_input("As", "20"), text_input("fs", "48 kHz")}},
      // Exact nulls of |H| on a logarithmic scale, one of them in the last
      // gap of the range.
      {"frequency_response", {text_input("b", ones(19).c_str()), text_input("a", "1, -0.9"), text_input("f", "9.1 kHz"),
                              text_input("fs", "96 kHz")}},
      {"frequency_response", {text_input("b", ones(11).c_str()), text_input("a", "1, -1.6, 0.81"),
                              text_input("f", "6.9 kHz"), text_input("fs", "44.1 kHz")}},
      // Sweeps against the sampling rate (and the pulse width), which swing
      // faster at one end of their range than near the user's value, and
      // the alias frequency's folds.
      {"frequency_response",
       {text_input("b", ones(25).c_str()), text_input("f", "5.48 kHz"), text_input("fs", "96 kHz")}},
      {"frequency_response", {text_input("b", ones(26).c_str()), text_input("a", "1, -0.5"),
                              text_input("f", "1.14 kHz"), text_input("fs", "8 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "2"), text_input("tau", "0.1 s"), text_input("f", "100 kHz")}},
      {"alias_frequency", {text_input("f", "260 kHz"), text_input("fs", "48 kHz")}},
      {"alias_frequency", {text_input("f", "230 kHz"), text_input("fs", "44.1 kHz")}},
      {"alias_frequency", {text_input("f", "59 kHz"), text_input("fs", "22.1 kHz")}},
      // A filter order over a quantity stepped by whole decibels: whole
      // values, and no slope between them.
      {"chebyshev1_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "3.6 kHz"), text_input("Rp", "0.5"),
                                   text_input("As", "40")}},
      // Charts whose scale the rule's thresholds decide: a folding alias
      // whose low tenth stands some twenty times below its top (linear), and
      // a window's response spanning decades, some sixty times above its
      // low tenth (logarithmic).
      {"alias_frequency", {text_input("f", "27945 Hz"), text_input("fs", "5010 Hz")}},
      {"fir_window_design", {{"N", InputValue::integer(5)}, text_input("fc", "531 Hz"), text_input("fs", "4321 Hz"),
                             text_input("window", "hamming")}},
      // Filter orders that run off to infinity where the two edges meet:
      // one line of risers up to the top on each side, the user's own
      // neighbourhood on a scale it reads on, and the figure after them
      // still drawn.
      {"butterworth_order_analog", {text_input("fp", "300 Hz"), text_input("fstop", "420 Hz"), text_input("Rp", "1"),
                                    text_input("As", "60")}},
      {"butterworth_order_digital", {text_input("fp", "20 kHz"), text_input("fstop", "45 kHz"), text_input("fs", "96 kHz"),
                                     text_input("Rp", "2"), text_input("As", "60")}},
      {"butterworth_order_digital", {text_input("fp", "3.9 kHz"), text_input("fstop", "5 kHz"),
                                     text_input("fs", "44.1 kHz"), text_input("Rp", "3"), text_input("As", "50")}},
      {"butterworth_order_digital", {text_input("fp", "13 kHz"), text_input("fstop", "20 kHz"),
                                     text_input("fs", "44.1 kHz"), text_input("Rp", "1"), text_input("As", "20")}},
      {"butterworth_order_digital", {text_input("fp", "632.5 Hz"), text_input("fstop", "1184.3 Hz"),
                                     text_input("fs", "3113.5 Hz"), text_input("Rp", "1"), text_input("As", "40")}},
      {"butterworth_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "2.6 kHz"), text_input("Rp", "1"),
                                    text_input("As", "20")}},
      // Pulse spectra at exact nulls, whose width sweep is drawn rather than
      // bars of rounding residue, and spectra whose sweeps were once
      // narrowed to a lobe or two.
      {"rect_pulse_spectrum", {text_input("A", "3.3"), text_input("tau", "250 us"), text_input("f", "480 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "5"), text_input("tau", "10 us"), text_input("f", "46.7 MHz")}},
      {"rect_pulse_spectrum", {text_input("A", "3"), text_input("tau", "1 ms"), text_input("f", "182 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "10"), text_input("tau", "1 ms"), text_input("f", "36 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "10"), text_input("tau", "20 us"), text_input("f", "1.8 MHz")}},
      {"rect_pulse_spectrum", {text_input("A", "12"), text_input("tau", "2 ms"), text_input("f", "200 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "0.5"), text_input("tau", "5 ms"), text_input("f", "95.4 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "2"), text_input("tau", "0.1 s"), text_input("f", "100 kHz")}},
      {"frequency_response", {text_input("b", ones(20).c_str()), text_input("f", "6.1 Hz"), text_input("fs", "2 kHz"),
                              text_input("a", "1, -1.6, 0.81")}},
      {"dc_gain", {text_input("b", "1, 1"), text_input("a", "1, -1.6, 0.81")}},
      {"alias_frequency", {text_input("f", "540 kHz"), text_input("fs", "96 kHz")}},
      {"alias_frequency", {text_input("f", "42 kHz"), text_input("fs", "8 kHz")}},
      // Second sweeps that the first's follow once left too little for (a
      // pulse width's, a frequency's), a fold-rich sweep whose follow closes
      // its gaps steadily into the evaluations kept for narrowing, and
      // answers whose second sweep, drawn now, leaves no room for a third.
      {"rect_pulse_spectrum", {text_input("A", "5"), text_input("tau", "10 ms"), text_input("f", "48.2 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "10"), text_input("tau", "10 ms"), text_input("f", "10.5 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "2"), text_input("tau", "50 us"), text_input("f", "9.32 MHz")}},
      {"rect_pulse_spectrum", {text_input("A", "3"), text_input("tau", "500 us"), text_input("f", "274 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "5"), text_input("tau", "200 us"), text_input("f", "2.04 MHz")}},
      {"alias_frequency", {text_input("f", "2.9 kHz"), text_input("fs", "1 kHz")}},
      {"chebyshev1_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "2.5 kHz"), text_input("Rp", "1"),
                                   text_input("As", "20")}},
      {"butterworth_order_analog", {text_input("fp", "300 Hz"), text_input("fstop", "1.3 kHz"), text_input("Rp", "0.1"),
                                    text_input("As", "20")}},
      {"rect_pulse_spectrum", {text_input("A", "0.5"), text_input("tau", "250 us"), text_input("f", "257 kHz")}},
      // Filter orders whose sweep or probe lands on the pole where the two
      // edges meet (an order near infinity, or no answer on it), at round
      // inputs whose probes find the edge stepping by a half, and whose
      // run-offs reach the top on both sides of the pole.
      {"butterworth_order_analog", {text_input("fp", "3 kHz"), text_input("fstop", "4.2 kHz"), text_input("Rp", "1"),
                                    text_input("As", "40")}},
      {"butterworth_order_analog", {text_input("fp", "3.4 kHz"), text_input("fstop", "5.44 kHz"), text_input("Rp", "1"),
                                    text_input("As", "40")}},
      {"butterworth_order_digital", {text_input("fp", "3 kHz"), text_input("fstop", "4.2 kHz"), text_input("fs", "48 kHz"),
                                     text_input("Rp", "1"), text_input("As", "40")}},
      {"butterworth_order_digital", {text_input("fp", "1.4 kHz"), text_input("fstop", "1.61 kHz"),
                                     text_input("fs", "10 kHz"), text_input("Rp", "0.1"), text_input("As", "30")}},
      {"butterworth_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "5 kHz"), text_input("Rp", "3"),
                                    text_input("As", "20")}},
      {"chebyshev1_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "4.3 kHz"), text_input("Rp", "2"),
                                   text_input("As", "20")}},
      {"butterworth_order_analog", {text_input("fp", "3 kHz"), text_input("fstop", "7.5 kHz"), text_input("Rp", "3"),
                                    text_input("As", "30")}},
      {"butterworth_order_digital", {text_input("fp", "2 kHz"), text_input("fstop", "3.2 kHz"), text_input("fs", "8 kHz"),
                                     text_input("Rp", "0.5"), text_input("As", "60")}},
      {"butterworth_order_digital", {text_input("fp", "1.4 kHz"), text_input("fstop", "2.3 kHz"),
                                     text_input("fs", "16 kHz"), text_input("Rp", "1"), text_input("As", "50")}},
      {"chebyshev1_order_analog", {text_input("fp", "3 kHz"), text_input("fstop", "4.8 kHz"), text_input("Rp", "2"),
                                   text_input("As", "30")}},
      {"chebyshev1_order_analog", {text_input("fp", "1.4 kHz"), text_input("fstop", "5.5 kHz"), text_input("Rp", "2"),
                                   text_input("As", "20")}},
      {"chebyshev1_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "5 kHz"), text_input("Rp", "2"),
                                   text_input("As", "20")}},
      // A null hidden between two checks close to the low end of a sampling
      // rate's range, and a fold the widened sweep of the sampling rate
      // holds near its end.
      {"frequency_response",
       {text_input("b", "-0.000358, -0.00139, -0.000208, 0.00596, 0.0124, 0.00687, -0.0167, -0.0431, -0.0377, 0.0273, "
                        "0.142, 0.255, 0.302, 0.255, 0.142, 0.0273, -0.0377, -0.0431, -0.0167, 0.00687, 0.0124, "
                        "0.00596, -0.000208, -0.00139, -0.000358"),
        text_input("f", "8.5 kHz"), text_input("fs", "96 kHz")}},
      {"alias_frequency", {text_input("f", "160 kHz"), text_input("fs", "48 kHz")}},
      // Order staircases whose follow could not place every riser: one line
      // all the same, lifted only at the pole; and run-offs beside a pole
      // where the two edges lie within a percent or less of each other (the
      // user's own order high, the axis with it), which leave the plot
      // through its top on both sides.
      {"chebyshev1_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "1.6 kHz"), text_input("Rp", "1"),
                                   text_input("As", "60")}},
      {"chebyshev1_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "1.2 kHz"), text_input("Rp", "0.5"),
                                   text_input("As", "20")}},
      {"chebyshev1_order_analog", {text_input("fp", "4 kHz"), text_input("fstop", "4.27 kHz"), text_input("Rp", "0.2"),
                                   text_input("As", "100")}},
      {"chebyshev1_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "1.05 kHz"), text_input("Rp", "0.25"),
                                   text_input("As", "80")}},
      {"chebyshev1_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "1.067 kHz"), text_input("Rp", "1"),
                                   text_input("As", "100")}},
      {"butterworth_order_digital", {text_input("fp", "2 kHz"), text_input("fstop", "2.01 kHz"), text_input("Rp", "0.1"),
                                     text_input("As", "60"), text_input("fs", "10 kHz")}},
      {"butterworth_order_analog", {text_input("fp", "500 Hz"), text_input("fstop", "502.5 Hz"), text_input("Rp", "2"),
                                    text_input("As", "60")}},
      // Sweeps whose whole range the allowance follows (both sides of the
      // pole, the folds of an alias, the lobes of a response against the
      // sampling rate), and a response against the sampling rate whose
      // first two nulls lie close to the low end of its range.
      {"butterworth_order_analog", {text_input("fp", "500 Hz"), text_input("fstop", "800 Hz"), text_input("Rp", "3"),
                                    text_input("As", "60")}},
      {"alias_frequency", {text_input("f", "28 kHz"), text_input("fs", "8 kHz")}},
      {"alias_frequency", {text_input("f", "143.3 kHz"), text_input("fs", "44.1 kHz")}},
      {"frequency_response", {text_input("b", ones(30).c_str()), text_input("f", "2.86 kHz"), text_input("fs", "11 kHz")}},
      {"frequency_response",
       {text_input("b", "-0.00129, 0.000517, 0.00386, 0.00726, 0.00519, -0.00754, -0.0271, -0.0365, -0.0132, 0.0535, "
                        "0.148, 0.233, 0.267, 0.233, 0.148, 0.0535, -0.0132, -0.0365, -0.0271, -0.00754, 0.00519, "
                        "0.00726, 0.00386, 0.000517, -0.00129"),
        text_input("f", "4.06 kHz"), text_input("fs", "44.1 kHz")}},
      // Order staircases whose risers, poles and run-offs once took the
      // evaluations their range needed (both branches of the pole drawn,
      // the second sweep too), one whose run-off climbs as a logarithm
      // does towards half the sampling rate, and one whose order stands
      // some thousands beside the pole on a logarithmic axis.
      {"butterworth_order_digital", {text_input("fp", "2 kHz"), text_input("fstop", "2.6 kHz"), text_input("fs", "8 kHz"),
                                     text_input("Rp", "1"), text_input("As", "60")}},
      {"butterworth_order_digital", {text_input("fp", "14.4 kHz"), text_input("fstop", "10.08 kHz"),
                                     text_input("fs", "48 kHz"), text_input("Rp", "1"), text_input("As", "60")}},
      {"butterworth_order_digital", {text_input("fp", "3.2 kHz"), text_input("fstop", "2.24 kHz"), text_input("fs", "8 kHz"),
                                     text_input("Rp", "1"), text_input("As", "60")}},
      {"butterworth_order_digital", {text_input("fp", "8.3 kHz"), text_input("fstop", "23.5 kHz"),
                                     text_input("fs", "48 kHz"), text_input("Rp", "3"), text_input("As", "50")}},
      {"butterworth_order_analog", {text_input("fp", "1 kHz"), text_input("fstop", "1.001 kHz"), text_input("Rp", "3"),
                                    text_input("As", "40")}},
      {"butterworth_order_analog", {text_input("fp", "100 Hz"), text_input("fstop", "100.1 Hz"), text_input("Rp", "0.1"),
                                    text_input("As", "40")}},
      // Ranges of a few dozen turns drawn whole: a triangle of folds, the
      // lobes of moving averages, a pulse spectrum against its width; and a
      // windowed lowpass's stopband nulls against the sampling rate, one of
      // them beside a small lobe.
      {"alias_frequency", {text_input("f", "168 kHz"), text_input("fs", "48 kHz")}},
      {"frequency_response", {text_input("b", ones(16).c_str()), text_input("f", "12.2 kHz"), text_input("fs", "48 kHz")}},
      {"frequency_response", {text_input("b", ones(25).c_str()), text_input("f", "11 kHz"), text_input("fs", "22.1 kHz")}},
      {"rect_pulse_spectrum", {text_input("A", "-3"), text_input("tau", "10 ms"), text_input("f", "760 Hz")}},
      {"frequency_response",
       {text_input("b", "-0.000208, 0.000432, 0.00356, 0.00715, 0.00476, -0.00876, -0.0285, -0.0368, -0.0118, 0.0556, "
                        "0.149, 0.232, 0.265, 0.232, 0.149, 0.0556, -0.0118, -0.0368, -0.0285, -0.00876, 0.00476, "
                        "0.00715, 0.00356, 0.000432, -0.000208"),
        text_input("f", "12.2 kHz"), text_input("fs", "96 kHz")}},
  };
}

// The capability solved again for one set of inputs: its figure context and
// sweep candidates as the figures rank them, with every answer kept by the
// value of the swept quantity.
class Resolver {
 public:
  Resolver(const std::string& key, const std::vector<GivenInput>& inputs) : key_(key), inputs_(inputs) {
    const qv::Model& m = sp::registered_model();
    budget_ = qv::figures::make_figure_budget(m, key, std::nullopt, std::nullopt, std::nullopt);
    const std::optional<qv::Answer> answer = qv::figures::solve_for_figures(budget_, inputs);
    if (!answer) return;
    ctx_ = qv::figures::figure_context(m, key, *answer, inputs);
    if (!ctx_) return;
    const uint64_t remaining = qv::figures::remaining_evaluations(budget_);
    auto candidates = qv::figures::sweep_candidates(inputs, ctx_->inputs, remaining);
    const std::size_t keep = static_cast<std::size_t>(std::max<uint64_t>(remaining / 10, 1));
    if (candidates.size() > keep) candidates.resize(keep);
    ranked_ = qv::figures::candidate_probing(budget_, *ctx_, std::move(candidates));
    // The evaluations the first sweep may spend, as the builder gives them:
    // its values, and up to eight times as many more to follow them, at
    // most two thirds of what is left (a third kept for the figures after).
    const uint64_t left = qv::figures::remaining_evaluations(budget_);
    const uint64_t points = std::min<uint64_t>(std::max<uint64_t>(std::min<uint64_t>(left, 9), left * 4 / 10), 41);
    first_sweep_evaluations_ = points + std::min<uint64_t>(left > points ? 2 * (left - points) / 3 : 0, 8 * points);
  }

  uint64_t first_sweep_evaluations() const { return first_sweep_evaluations_; }

  // The candidate a sweep caption names ("... as LABEL runs from ...").
  const qv::figures::SweepCandidate* swept(const std::string& caption) const {
    const std::string label = figure_rules::swept_label(caption);
    for (const auto& c : ranked_)
      if (!label.empty() && qv::figures::sweep_label(c) == label) return &c;
    return nullptr;
  }

  // The label of the sweep the figures draw first: the first ranked
  // candidate, when it plots a value that is not flat over its values (as
  // the sweep judges flat) at enough of them. Empty when there is none.
  // A capability whose answers each draw one sweep first names it in
  // kMainSweep; the others draw the candidate the figures rank first.
  std::string main_sweep() {
    const qv::figures::SweepCandidate* first = ranked_.empty() ? nullptr : &ranked_[0];
    for (const auto& [key, label] : kMainSweep) {
      if (key != key_) continue;
      first = nullptr;
      for (const auto& c : ranked_)
        if (qv::figures::sweep_label(c) == label) first = &c;
      if (first == nullptr) return label;  // not even a candidate
    }
    if (first == nullptr || first->plot_outputs.empty()) return {};
    const qv::figures::SweepCandidate& c = *first;
    std::size_t answered = 0;
    bool any = false;
    double lo = 0, hi = 0;
    for (double x : qv::figures::sweep_values(c, 41)) {
      bool got = false;
      for (std::size_t j = 0; j < c.plot_outputs.size(); ++j) {
        const std::optional<double> y = value(c, j, x);
        if (!y || std::isnan(*y)) continue;
        got = true;
        if (!any) lo = hi = *y;
        any = true;
        lo = std::min(lo, *y);
        hi = std::max(hi, *y);
      }
      answered += got;
    }
    const bool flat = !any || std::max(std::fabs(hi), std::fabs(lo)) * 1e-12 >= hi - lo;
    if (flat || answered < (c.whole || c.step ? 2u : 3u)) return {};
    return qv::figures::sweep_label(c);
  }

  // The labels of the first two ranked candidates that vary a quantity
  // continuously and give a curve a sweep can draw: answered at three or
  // more of 41 values spread over the range, not flat, and turning at no
  // more than a quarter of them (a curve that swings faster is given up).
  std::vector<std::string> drawable_sweeps() {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < ranked_.size() && k < 2; ++k) {
      const qv::figures::SweepCandidate& c = ranked_[k];
      if (!continuous(c) || c.plot_outputs.empty()) continue;
      std::vector<double> ys;
      for (double x : qv::figures::sweep_values(c, 41)) {
        const std::optional<double> y = value(c, 0, x);
        if (y && std::isfinite(*y)) ys.push_back(*y);
      }
      if (ys.size() < 3) continue;
      const auto [lo, hi] = std::minmax_element(ys.begin(), ys.end());
      if (std::max(std::fabs(*hi), std::fabs(*lo)) * 1e-12 >= *hi - *lo) continue;
      if (std::max(std::fabs(*hi), std::fabs(*lo)) <= figure_rules::kResidue * nearby_size(c, 0)) continue;
      std::size_t turns = 0;
      for (std::size_t i = 1; i + 1 < ys.size(); ++i) turns += (ys[i] - ys[i - 1]) * (ys[i + 1] - ys[i]) < 0;
      if (4 * turns > ys.size()) continue;
      out.push_back(qv::figures::sweep_label(c));
    }
    return out;
  }

  static bool continuous(const qv::figures::SweepCandidate& c) {
    return !c.whole && !c.step && !c.explicit_values && !c.dense;
  }

  // The plot output j of the candidate at x.
  std::optional<double> value(const qv::figures::SweepCandidate& c, std::size_t j, double x) {
    const Solved& s = solved(c, x);
    return j < s.ys.size() ? s.ys[j] : std::nullopt;
  }

  // Whether the plot output j of the candidate at x is an integer of the
  // answer (a whole number written as one).
  bool integer(const qv::figures::SweepCandidate& c, std::size_t j, double x) {
    const Solved& s = solved(c, x);
    return j < s.integers.size() && s.integers[j];
  }

  // The largest size the plot output j has at the user's point for inputs
  // near the user's: each number given moved by +10 % and -7 % in turn.
  double nearby_size(const qv::figures::SweepCandidate& c, std::size_t j) {
    const qv::Model& m = sp::registered_model();
    std::size_t numbers = 0;
    sp_test::scaled_inputs(inputs_, [&](std::size_t, double x) { return ++numbers, x; });
    double most = 0;
    for (std::size_t k = 0; k < numbers; ++k)
      for (double f : {1.1, 0.93}) {
        const auto moved = sp_test::scaled_inputs(inputs_, [&](std::size_t i, double x) { return i == k ? f * x : x; });
        const qv::Answer a = qv::solve(m, key_, moved);
        if (a.outcome != qv::Outcome::Solved) continue;
        const auto y = qv::figures::output_number(qv::figures::answer_outputs(m, key_, a), c.plot_outputs[j]);
        if (y && std::isfinite(*y)) most = std::max(most, std::fabs(*y));
      }
    return most;
  }

 private:
  struct Solved {
    std::vector<std::optional<double>> ys;
    std::vector<bool> integers;
  };

  const Solved& solved(const qv::figures::SweepCandidate& c, double x) {
    auto& memo = memo_[&c];
    auto it = memo.find(x);
    if (it == memo.end()) {
      const qv::Model& m = sp::registered_model();
      Solved s;
      const qv::Answer a = qv::solve(m, key_, qv::figures::inputs_with_value(inputs_, c, x));
      if (a.outcome == qv::Outcome::Solved) {
        const auto outs = qv::figures::answer_outputs(m, key_, a);
        for (const auto& r : c.plot_outputs) {
          s.ys.push_back(qv::figures::output_number(outs, r));
          s.integers.push_back(qv::figures::output_is_integer(outs, r));
        }
      }
      it = memo.emplace(x, std::move(s)).first;
    }
    return it->second;
  }

  std::string key_;
  std::vector<GivenInput> inputs_;
  qv::figures::FigureBudget budget_;
  std::optional<qv::figures::FigureContext> ctx_;
  std::vector<qv::figures::SweepCandidate> ranked_;
  uint64_t first_sweep_evaluations_ = 0;
  std::map<const qv::figures::SweepCandidate*, std::map<double, Solved>> memo_;
};

bool is_sweep(const FigureRecord& f) {
  return f.caption.find(" runs from ") != std::string::npos &&
         f.caption.find(", every other input as you entered it (") != std::string::npos;
}

// Every rule asked for, over the figures of one set of inputs.
// Whether a rule is checked in this pass.
using RuleFilter = bool (*)(Rule);

// The sweeps whose curves were solved again, so that a checker that reads
// no sweep cannot pass for one that finds no fault.
std::size_t g_sweeps_solved_again = 0;

std::vector<Violation> check_figures(const std::string& key, const std::vector<GivenInput>& inputs,
                                     const std::vector<FigureRecord>& figures, RuleFilter asked) {
  std::vector<Violation> out;
  const std::string call = call_text(key, inputs);
  auto add = [&](Rule r, const std::string& figure, std::string detail) {
    out.push_back({r, key, call, figure, std::move(detail)});
  };
  const bool resolve = asked(Rule::Follow) || asked(Rule::LogNull) || asked(Rule::Hedge) || asked(Rule::Residue) ||
                       asked(Rule::Kept) ||
                       asked(Rule::Staircase) || asked(Rule::LogScale) || asked(Rule::OneLine) ||
                       asked(Rule::NarrowedPastNeed) || asked(Rule::Risers) || asked(Rule::RunOff) ||
                       asked(Rule::Folds);
  std::unique_ptr<Resolver> resolver;
  if (asked(Rule::FirstFigure)) {
    resolver = std::make_unique<Resolver>(key, inputs);
    std::vector<std::string> captions, titles;
    for (const FigureRecord& f : figures) {
      captions.push_back(f.caption);
      titles.push_back(f.title);
    }
    if (auto p = figure_rules::first_figure_problem(captions, titles, resolver->main_sweep()))
      add(Rule::FirstFigure, figures.empty() ? "" : figures.front().title, *p);
  }
  if (asked(Rule::Kept) && figures.size() < qv::figures::kMaxFigures) {
    if (!resolver) resolver = std::make_unique<Resolver>(key, inputs);
    std::vector<std::string> captions;
    for (const FigureRecord& f : figures) captions.push_back(f.caption);
    if (auto p = figure_rules::kept_problem(captions, resolver->drawable_sweeps()))
      add(Rule::Kept, figures.empty() ? "" : figures.back().title, *p);
  }
  // A sweep over a candidate whose curve can be drawn draws it, not bands
  // alone.
  if (asked(Rule::Kept)) {
    if (!resolver) resolver = std::make_unique<Resolver>(key, inputs);
    const std::vector<std::string> drawable = resolver->drawable_sweeps();
    for (const FigureRecord& f : figures)
      if (auto p = figure_rules::bands_only_problem(f.caption, figure_rules::read_line_chart(f.svg), drawable))
        add(Rule::Kept, f.title, *p);
  }
  // The largest size each whole output takes where the sweeps before draw
  // it, solved again: against it a bar tells rounding residue.
  std::map<std::string, double> drawn_sizes;
  for (const FigureRecord& f : figures) {
    if (asked(Rule::Residue))
      if (auto p = figure_rules::bars_residue_problem(f.caption, drawn_sizes)) add(Rule::Residue, f.title, *p);
    if (asked(Rule::BarLabels))
      for (std::string& p : figure_rules::bar_label_problems(f.svg)) add(Rule::BarLabels, f.title, std::move(p));
    if (asked(Rule::Texts))
      for (std::string& p : figure_rules::text_problems(f.svg)) add(Rule::Texts, f.title, std::move(p));
    if (asked(Rule::Narrowed))
      if (auto p = figure_rules::narrowed_problem(f.caption)) add(Rule::Narrowed, f.title, *p);
    if (!resolve || !is_sweep(f)) continue;
    const std::optional<figure_rules::LineChart> chart = figure_rules::read_line_chart(f.svg);
    if (!chart || chart->curves.empty()) continue;
    if (!resolver) resolver = std::make_unique<Resolver>(key, inputs);
    const qv::figures::SweepCandidate* cand = resolver->swept(f.caption);
    if (cand == nullptr) {
      add(Rule::Follow, f.title, "the swept quantity named in the caption is not among the sweep candidates");
      continue;
    }
    double lowest_drawn = 0;
    for (const auto& curve : chart->curves)
      for (const auto& v : curve) lowest_drawn = std::max(lowest_drawn, v.y);
    ++g_sweeps_solved_again;
    std::size_t next_output = 0;
    // Every curve's places solved again, for the scale rule of the chart.
    std::vector<std::vector<std::pair<double, double>>> solved_curves;
    // Whether every curve is a staircase: whole numbers at every drawn
    // point over a quantity that varies continuously.
    bool staircase = true;
    for (std::size_t i = 0; i < chart->curves.size(); ++i) {
      const auto& path = chart->curves[i];
      if (path.empty()) continue;
      // The plot output this curve draws: the first, from the one after
      // the last curve's, whose value at the curve's first point is drawn
      // there.
      std::size_t j = next_output;
      for (std::size_t k = next_output; k < cand->plot_outputs.size(); ++k) {
        const auto y = resolver->value(*cand, k, chart->x.value(path.front().x));
        if (y && std::isfinite(*y) && std::fabs(figure_rules::shown_height(chart->y, *y) -
                                                std::clamp(path.front().y, 43.0, 279.0)) < 1.5) {
          j = k;
          break;
        }
      }
      next_output = j + 1;
      if (j >= cand->plot_outputs.size()) continue;
      const figure_rules::Curve curve = [&, j](double x) { return resolver->value(*cand, j, x); };
      // A staircase over a number its probes found stepping is followed
      // between its values as one that varies continuously: whole numbers
      // at every drawn point.
      auto stepped_staircase = [&] {
        if (!cand->step || cand->whole || cand->explicit_values || cand->dense) return false;
        for (const auto& v : path)
          if (!resolver->integer(*cand, j, chart->x.value(v.x))) return false;
        return path.size() >= 2;
      };
      const bool continuous = Resolver::continuous(*cand) || stepped_staircase();
      const std::vector<figure_rules::Sample> samples = figure_rules::curve_samples(*chart, path, curve, continuous);
      const std::string series = chart->curves.size() > 1 ? " (curve " + std::to_string(i + 1) + ")" : "";
      const bool hedged = f.caption.find(figure_rules::kHedge) != std::string::npos;
      const std::string over = "over " + qv::figures::sweep_label(*cand) + (cand->unit.empty() || cand->unit == "1" ? "" : " in " + cand->unit) + ", ";
      if (asked(Rule::Follow))
        if (auto p = figure_rules::follow_problem(*chart, path, samples))
          add(Rule::Follow, f.title + series, over + *p + (hedged ? " (the caption hedges)" : ""));
      if (asked(Rule::LogNull))
        for (std::string& p : figure_rules::log_null_problems(*chart, path, samples, curve, lowest_drawn))
          add(Rule::LogNull, f.title + series, over + p);
      if (asked(Rule::Hedge) && continuous)
        if (auto p = figure_rules::hedge_problem(f.caption, *chart, path, samples)) add(Rule::Hedge, f.title + series, *p);
      if (asked(Rule::Residue)) {
        double largest = -1;
        for (const auto& s : samples)
          if (s.y && std::isfinite(*s.y)) largest = std::max(largest, std::fabs(*s.y));
        if (largest >= 0)
          if (auto p = figure_rules::residue_problem(largest, resolver->nearby_size(*cand, j)))
            add(Rule::Residue, f.title + series, *p);
        if (largest > 0 && !cand->plot_outputs[j].entry) {
          double& size = drawn_sizes[cand->plot_outputs[j].name];
          size = std::max(size, largest);
        }
      }
      if (asked(Rule::Staircase)) {
        // A curve of whole numbers: every value solved again an integer of
        // the answer, at two places or more.
        std::size_t wholes = 0;
        bool whole = true;
        for (const auto& s : samples) {
          if (!s.y || !std::isfinite(*s.y)) continue;
          ++wholes;
          whole = whole && resolver->integer(*cand, j, s.x);
        }
        if (whole && wholes >= 2)
          for (std::string& p : figure_rules::staircase_problems(*chart, path, !cand->whole))
            add(Rule::Staircase, f.title + series, over + p);
      }
      // A staircase over a quantity that varies continuously: every value at
      // the drawn points (two at least) an integer of the answer.
      auto whole_numbers = [&] {
        std::size_t wholes = 0;
        for (const auto& s : samples) {
          if (!s.vertex || !s.y || !std::isfinite(*s.y)) continue;
          ++wholes;
          if (!resolver->integer(*cand, j, s.x)) return false;
        }
        return wholes >= 2;
      };
      // Followed or not: the levels beside a riser are answers of the
      // engine, whether or not its jump was placed.
      if (asked(Rule::OneLine) && continuous && whole_numbers())
        for (std::string& p : figure_rules::staircase_break_problems(*chart, path, curve))
          add(Rule::OneLine, f.title + series, over + p);
      // On each side of a pole the run-off reaches the top.
      if (asked(Rule::RunOff) && continuous && whole_numbers())
        for (std::string& p : figure_rules::run_off_problems(*chart, path, curve))
          add(Rule::RunOff, f.title + series, over + p);
      // Every fold of straight pieces the drawn range holds is reached.
      if (asked(Rule::Folds) && continuous && !whole_numbers())
        for (std::string& p : figure_rules::fold_problems(*chart, path, samples, curve))
          add(Rule::Folds, f.title + series, over + p);
      // One its sweep followed: each riser where its order changes.
      if (asked(Rule::Risers) && continuous && !hedged && whole_numbers())
        if (auto p = figure_rules::riser_problem(*chart, path, curve)) add(Rule::Risers, f.title + series, over + *p);
      if (asked(Rule::NarrowedPastNeed) && continuous && i == 0 && &f == &figures.front())
        if (auto p = figure_rules::narrowed_past_need_problem(f.caption, *chart, cand->value,
                                                              resolver->first_sweep_evaluations(), curve))
          add(Rule::NarrowedPastNeed, f.title, over + *p);
      solved_curves.push_back(figure_rules::drawn_values(*chart, samples, &curve));
      if (asked(Rule::LogScale)) staircase = staircase && continuous && whole_numbers();
    }
    if (asked(Rule::LogScale))
      if (auto p = figure_rules::log_scale_problem(*chart, solved_curves, staircase && !solved_curves.empty(),
                                                   resolver->value(*cand, 0, cand->value)))
        add(Rule::LogScale, f.title, *p);
  }
  return out;
}

// The figures as the desktop draws them: from the answer it computed and
// the work that took.
std::vector<FigureRecord> figures_of(const std::string& key, const std::vector<GivenInput>& inputs) {
  const qv::figures::FigureClockHold hold;
  const qv::Model& m = sp::registered_model();
  const uint64_t before = qv::work_budget().count;
  qv::Answer answer = qv::solve(m, key, inputs);
  const uint64_t cost = qv::work_budget().count - before;
  return qv::figures::figures_for_answer(m, key, inputs, std::nullopt, std::nullopt, std::nullopt,
                                         qv::figures::CachedAnswer{std::move(answer), cost});
}

// The table: the seeded sets of every capability, their figures checked.
struct Table {
  std::size_t capabilities = 0, seeded = 0, sets = 0, unsolved = 0, figures = 0, sweeps = 0;
  std::vector<std::string> unread;  // worked examples that do not read
  struct Set {
    std::string key;
    std::vector<GivenInput> inputs;
    std::vector<FigureRecord> figures;
  };
  std::vector<Set> checked;
};

const Table& table() {
  static const Table t = [] {
    // The figure clock held: the candidates' probing and the figures see
    // the whole budget whatever the machine's speed.
    const qv::figures::FigureClockHold hold;
    Table out;
    const qv::Model& m = sp::registered_model();
    std::mt19937 random(seed());
    const int sets = sets_per_capability();
    auto check_set = [&](const std::string& key, const std::vector<GivenInput>& inputs) {
      ++out.sets;
      const std::vector<FigureRecord> figures = figures_of(key, inputs);
      if (shown(key)) {
        std::printf("%s\n", call_text(key, inputs).c_str());
        for (const FigureRecord& f : figures) std::printf("  '%s': %s\n", f.title.c_str(), f.caption.c_str());
      }
      out.figures += figures.size();
      out.sweeps += static_cast<std::size_t>(std::count_if(figures.begin(), figures.end(), is_sweep));
      out.checked.push_back({key, inputs, figures});
    };
    for (const qv::Procedure& p : m.procedures) {
      const std::optional<sp_test::ExampleCall> ex = sp_test::read_example_call(p.structured_example);
      if (!ex) {
        out.unread.push_back(p.key);
        continue;
      }
      if (out.capabilities++ % kCapabilityStride != 0) continue;
      ++out.seeded;
      for (int s = 0; s < sets_for(ex->key, sets); ++s) {
        std::vector<GivenInput> inputs;
        bool solved = false;
        for (int attempt = 0; attempt < 6 && !solved; ++attempt) {
          inputs = varied(*ex, random);
          solved = qv::solve(m, ex->key, inputs).outcome == qv::Outcome::Solved;
        }
        if (!solved) {
          ++out.unsolved;
          continue;
        }
        check_set(ex->key, inputs);
      }
    }
    // Pulses of every ordinary width and frequency, f·tau from 0.1 to 1000
    // (the spectrum's lobes from a fraction to thousands over a sweep).
    for (const char* key : {"rect_pulse_spectrum", "exponential_pulse_spectrum"})
      for (int s = 0; s < (kSanitized ? 0 : 2 * sets); ++s) {
        auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
        const double tau = std::pow(10.0, uniform(-6, -2)), f = std::pow(10.0, uniform(-1, 3)) / tau;
        check_set(key, {{"A", InputValue::integer(std::uniform_int_distribution<int>(1, 10)(random))},
                        {"tau", InputValue::text(written(tau, 3) + " s")},
                        {"f", InputValue::text(written(f, 4) + " Hz")}});
      }
    for (const auto& [key, inputs] : tried_inputs()) {
      if (qv::solve(m, key, inputs).outcome != qv::Outcome::Solved) {
        ADD_FAILURE() << call_text(key, inputs) << " does not solve";
        continue;
      }
      check_set(key, inputs);
    }
    return out;
  }();
  return t;
}

// The rules that solve the capability again between drawn points cost
// most: they are checked in a pass of their own, made only when one of
// them is asked for (each test program CTest runs checks one rule).
bool resolving(Rule r) {
  return r == Rule::Follow || r == Rule::LogNull || r == Rule::Hedge || r == Rule::Residue || r == Rule::Staircase ||
         r == Rule::LogScale || r == Rule::OneLine || r == Rule::NarrowedPastNeed || r == Rule::Kept || r == Rule::Risers ||
         r == Rule::RunOff || r == Rule::Folds;
}

const std::vector<Violation>& violations(Rule rule) {
  auto pass = [](RuleFilter filter) {
    const qv::figures::FigureClockHold hold;
    std::vector<Violation> out;
    for (const Table::Set& set : table().checked)
      for (Violation& v : check_figures(set.key, set.inputs, set.figures, filter)) out.push_back(std::move(v));
    return out;
  };
  if (resolving(rule)) {
    static const std::vector<Violation> found = pass([](Rule r) { return resolving(r) && rule_asked(r); });
    return found;
  }
  static const std::vector<Violation> found = pass([](Rule r) { return !resolving(r) && rule_asked(r); });
  return found;
}

// The violations of one rule: each reported (at most kShownEach for a
// capability, the rest counted), and a summary by capability.
void expect_rule_kept(Rule rule) {
  if (!rule_asked(rule)) GTEST_SKIP() << "FIGURE_RULES leaves out " << figure_rules::rule_name(rule);
  const Table& t = table();
  EXPECT_TRUE(t.unread.empty()) << t.unread.size() << " worked examples do not read, the first " << t.unread.front();
  // Every capability, most sets solved, and figures to check.
  EXPECT_GE(t.capabilities, 74u);
  EXPECT_GE(t.sets, t.seeded * static_cast<std::size_t>(sets_per_capability()) * 9 / 10);
  EXPECT_GT(t.figures, t.sets);
  std::map<std::string, std::size_t> by_capability;
  std::size_t count = 0;
  const std::vector<Violation>& found = violations(rule);
  // Nearly every sweep drawn is read and solved again (a sweep that only
  // shades draws no curve).
  if (resolving(rule)) {
    EXPECT_GE(g_sweeps_solved_again, t.sweeps * 9 / 10);
  }
  for (const Violation& v : found) {
    if (v.rule != rule) continue;
    ++count;
    if (++by_capability[v.key] <= kShownEach) ADD_FAILURE() << message(v);
  }
  std::string summary;
  for (const auto& [key, n] : by_capability) summary += "\n  " + key + ": " + std::to_string(n);
  std::printf("rule %s: %zu violations in %zu sets (%zu figures, %zu sweeps; %zu sets unsolved)%s\n",
              figure_rules::rule_name(rule), count, t.sets, t.figures, t.sweeps, t.unsolved, summary.c_str());
  EXPECT_EQ(count, 0u) << "rule " << figure_rules::rule_name(rule) << " broken " << count << " times:" << summary;
}

TEST(FigureRulesTable, Follow) { expect_rule_kept(Rule::Follow); }
TEST(FigureRulesTable, LogNull) { expect_rule_kept(Rule::LogNull); }
TEST(FigureRulesTable, FirstFigure) { expect_rule_kept(Rule::FirstFigure); }
TEST(FigureRulesTable, Hedge) { expect_rule_kept(Rule::Hedge); }
TEST(FigureRulesTable, Residue) { expect_rule_kept(Rule::Residue); }
TEST(FigureRulesTable, Narrowed) { expect_rule_kept(Rule::Narrowed); }
TEST(FigureRulesTable, BarLabels) { expect_rule_kept(Rule::BarLabels); }
TEST(FigureRulesTable, Texts) { expect_rule_kept(Rule::Texts); }
TEST(FigureRulesTable, Staircase) { expect_rule_kept(Rule::Staircase); }
TEST(FigureRulesTable, LogScale) { expect_rule_kept(Rule::LogScale); }
TEST(FigureRulesTable, OneLine) { expect_rule_kept(Rule::OneLine); }
TEST(FigureRulesTable, NarrowedPastNeed) { expect_rule_kept(Rule::NarrowedPastNeed); }
TEST(FigureRulesTable, Kept) { expect_rule_kept(Rule::Kept); }
TEST(FigureRulesTable, Risers) { expect_rule_kept(Rule::Risers); }
TEST(FigureRulesTable, RunOff) { expect_rule_kept(Rule::RunOff); }
TEST(FigureRulesTable, Folds) { expect_rule_kept(Rule::Folds); }

// ---------------------------------------------------------------------------
// The checker itself, on line charts made by hand: x from 0 to 1 over the
// plot's width, y linear from -1.2 to 1.2 or logarithmic from 1e-4 to 10.

struct HandChart {
  bool log = false;
  double px(double x) const { return 96 + 408 * x; }
  double py(double y) const {
    return log ? 278 - (std::log10(y) + 4) / 5 * 234 : 278 - (y + 1.2) / 2.4 * 234;
  }
};

std::string f1(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// The SVG of a chart through the points (x, y); a point of NaN lifts the
// pen. Values below the log axis's bottom are drawn at it.
std::string hand_svg(const HandChart& c, const std::vector<std::pair<double, double>>& points) {
  std::string s = "<svg>";
  for (double x : {0.2, 0.4, 0.6, 0.8}) {
    const std::string p = f1(c.px(x));
    s += "<line class=\"qvp-g\" x1=\"" + p + "\" y1=\"44\" x2=\"" + p + "\" y2=\"278\"/>";
    s += "<text class=\"qvp-t\" x=\"" + p + "\" y=\"298\" text-anchor=\"middle\">" + written(x, 4) + "</text>";
  }
  const std::vector<double> ys = c.log ? std::vector<double>{1e-4, 1e-3, 0.01, 0.1, 1, 10}
                                       : std::vector<double>{-1, -0.5, 0, 0.5, 1};
  for (double y : ys) {
    const std::string p = f1(c.py(y));
    s += "<line class=\"qvp-g\" x1=\"96\" y1=\"" + p + "\" x2=\"504\" y2=\"" + p + "\"/>";
    s += "<text class=\"qvp-t\" x=\"90\" y=\"" + f1(c.py(y) + 5) + "\" text-anchor=\"end\">" + written(y, 4) + "</text>";
  }
  s += "<g clip-path=\"url(#c)\"><path class=\"qvp-c\" d=\"";
  bool pen = false;
  for (const auto& [x, y] : points) {
    if (std::isnan(y)) {
      pen = false;
      continue;
    }
    s += (pen ? "L" : "M") + f1(c.px(x)) + "," + f1(c.py(c.log ? std::max(y, 1e-4) : y)) + " ";
    pen = true;
  }
  s.pop_back();
  return s + "\"/></g></svg>";
}

std::vector<std::pair<double, double>> points_of(const figure_rules::Curve& curve, int n) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i <= n; ++i) out.emplace_back(i / static_cast<double>(n), *curve(i / static_cast<double>(n)));
  return out;
}

struct Checked {
  std::optional<std::string> follow, hedge;
  std::vector<std::string> nulls;
};

Checked check_hand(const HandChart& c, const std::vector<std::pair<double, double>>& points,
                   const figure_rules::Curve& curve, const std::string& caption = "") {
  Checked out;
  const std::optional<figure_rules::LineChart> chart = figure_rules::read_line_chart(hand_svg(c, points));
  EXPECT_TRUE(chart.has_value());
  if (!chart || chart->curves.size() != 1) {
    ADD_FAILURE() << "the hand-made chart does not read";
    return out;
  }
  EXPECT_EQ(chart->y.log, c.log);
  const auto samples = figure_rules::curve_samples(*chart, chart->curves[0], curve);
  double lowest = 0;
  for (const auto& v : chart->curves[0]) lowest = std::max(lowest, v.y);
  out.follow = figure_rules::follow_problem(*chart, chart->curves[0], samples);
  out.hedge = figure_rules::hedge_problem(caption, *chart, chart->curves[0], samples);
  out.nulls = figure_rules::log_null_problems(*chart, chart->curves[0], samples, curve, lowest);
  return out;
}

TEST(FigureRulesChecker, FollowCatchesAMovedPointAndAMissedSwing) {
  const figure_rules::Curve wave = [](double x) { return std::optional<double>(std::sin(2 * std::numbers::pi * x)); };
  const auto good = points_of(wave, 40);
  EXPECT_FALSE(check_hand({}, good, wave).follow);
  // One point moved 0.4 (39 px) up.
  auto moved = good;
  moved[17].second += 0.4;
  const auto moved_found = check_hand({}, moved, wave).follow;
  ASSERT_TRUE(moved_found);
  EXPECT_NE(moved_found->find("x = 0.425"), std::string::npos) << *moved_found;
  // Twenty swings between 41 values: the line shows the spacing of the
  // values, not the curve.
  const figure_rules::Curve fast = [](double x) { return std::optional<double>(std::sin(2 * std::numbers::pi * 20.5 * x)); };
  EXPECT_TRUE(check_hand({}, points_of(fast, 40), fast).follow);
  // A step drawn steep between two values 1/256 apart is followed.
  const figure_rules::Curve step = [](double x) { return std::optional<double>(x < 0.5 ? -1.0 : 1.0); };
  EXPECT_FALSE(check_hand({}, {{0, -1}, {0.498, -1}, {0.502, 1}, {1, 1}}, step).follow);
  // On a log axis the line is measured in decades: a point at 1 drawn at
  // 0.1 is 47 px off.
  const figure_rules::Curve level = [](double) { return std::optional<double>(1.0); };
  EXPECT_FALSE(check_hand({true}, {{0, 1}, {0.5, 1}, {1, 1}}, level).follow);
  EXPECT_TRUE(check_hand({true}, {{0, 1}, {0.5, 0.1}, {1, 1}}, level).follow);
}

TEST(FigureRulesChecker, LogNullCatchesANullThatStopsShort) {
  // |sin(3 pi x)|: nulls at 1/3 and 2/3, drawn at the bottom when their
  // values are drawn.
  const figure_rules::Curve notch = [](double x) {
    return std::optional<double>(std::fabs(std::sin(3 * std::numbers::pi * x)));
  };
  std::vector<std::pair<double, double>> good;
  for (int i = 0; i <= 60; ++i) good.emplace_back(i / 60.0, *notch(i / 60.0));
  good[20].second = 0;  // the nulls computed exactly
  good[40].second = 0;
  const Checked kept = check_hand({true}, good, notch);
  EXPECT_TRUE(kept.nulls.empty()) << kept.nulls.front();
  // The null at 2/3 left out: the line turns at 0.05 there.
  auto dropped = good;
  dropped.erase(dropped.begin() + 40);
  const Checked found = check_hand({true}, dropped, notch);
  ASSERT_EQ(found.nulls.size(), 1u);
  EXPECT_NE(found.nulls[0].find("x = 0.666"), std::string::npos) << found.nulls[0];
  // Raised halfway: a shallow notch at 0.01.
  auto raised = good;
  raised[20].second = 0.01;
  EXPECT_EQ(check_hand({true}, raised, notch).nulls.size(), 1u);
  // A linear axis has no null rule.
  EXPECT_TRUE(check_hand({}, dropped, notch).nulls.empty());
}

TEST(FigureRulesChecker, HedgeCatchesTheHedgeUnderAStraightLine) {
  const std::string hedged = "Y as x runs from 0 to 1. " + std::string(figure_rules::kHedge);
  const figure_rules::Curve straight = [](double x) { return std::optional<double>(2 * x - 1); };
  EXPECT_TRUE(check_hand({}, points_of(straight, 20), straight, hedged).hedge);
  EXPECT_FALSE(check_hand({}, points_of(straight, 20), straight, "Y as x runs from 0 to 1.").hedge);
  const figure_rules::Curve wave = [](double x) { return std::optional<double>(std::sin(2 * std::numbers::pi * x)); };
  EXPECT_FALSE(check_hand({}, points_of(wave, 40), wave, hedged).hedge);
}

TEST(FigureRulesChecker, ResidueNarrowedAndFirstFigureRules) {
  // X against A at an exact null of a pulse's spectrum: ticks of 1e-21
  // where nearby inputs give 2e-3.
  EXPECT_TRUE(figure_rules::residue_problem(1.5e-21, 2e-3));
  EXPECT_FALSE(figure_rules::residue_problem(1e-9, 2e-3));
  EXPECT_FALSE(figure_rules::residue_problem(0, 0));
  // Its outputs' bars beside a sweep of X drawn at 6.4e-6; not residue
  // where a bar stands at a size of its own, or where no sweep drew them.
  const std::string bars =
      "Every answer of one unit for your inputs: X (X(f) (real, in amplitude-seconds)) = -3.092e-18; magnitude "
      "(|X(f)|) = 3.092e-18. Your inputs: A = 2, tau = 0.1 s, f = 100 kHz.";
  EXPECT_TRUE(figure_rules::bars_residue_problem(bars, {{"X", 6.4e-6}}));
  EXPECT_FALSE(figure_rules::bars_residue_problem(bars, {}));
  std::string sized = bars;
  sized.replace(sized.find("= 3.092e-18"), 11, "= 3.092e-08");
  EXPECT_FALSE(figure_rules::bars_residue_problem(sized, {{"X", 6.4e-6}}));

  const std::string not_narrower =
      "X(f) as f runs from 207.5 to 1452 kHz, every other input as you entered it (80 solutions). Over the whole "
      "range, 207.5 to 1452 kHz, the curve swings too fast to draw from the values computed here, so the sweep is "
      "narrowed around your value.";
  EXPECT_TRUE(figure_rules::narrowed_problem(not_narrower));
  std::string narrower = not_narrower;
  narrower.replace(narrower.find("207.5 to 1452 kHz, every"), 17, "700 to 960 kHz");
  EXPECT_FALSE(figure_rules::narrowed_problem(narrower)) << narrower;

  std::vector<std::string> titles = {"X(f) as frequency varies", "X(f) as pulse width varies"};
  std::vector<std::string> captions = {
      "X(f) as f runs from 1 to 10 kHz, every other input as you entered it (41 solutions).",
      "X(f) as tau runs from 0.1 to 1 ms, every other input as you entered it (29 solutions)."};
  EXPECT_FALSE(figure_rules::first_figure_problem(captions, titles, "f"));
  EXPECT_FALSE(figure_rules::first_figure_problem(captions, titles, ""));
  std::swap(captions[0], captions[1]);
  std::swap(titles[0], titles[1]);
  EXPECT_TRUE(figure_rules::first_figure_problem(captions, titles, "f"));
  captions.pop_back();
  titles.pop_back();
  EXPECT_TRUE(figure_rules::first_figure_problem(captions, titles, "f"));
}

// A curve of whole numbers drawn as a slope, or on a tick between two whole
// values, and a y axis whose scale breaks the rule, in charts made by hand.
TEST(FigureRulesChecker, StaircaseAndScaleRulesCatchPlantedFaults) {
  auto chart_of = [](const HandChart& c, const std::vector<std::pair<double, double>>& points) {
    const std::optional<figure_rules::LineChart> chart = figure_rules::read_line_chart(hand_svg(c, points));
    EXPECT_TRUE(chart.has_value());
    return chart.value_or(figure_rules::LineChart{});
  };
  // Levels -1, 0 and 1 with risers between them; then the same values
  // joined by slopes. The hand chart's linear ticks are -1, -0.5, 0, 0.5, 1.
  const figure_rules::LineChart steps = chart_of({}, {{0, -1}, {0.3, -1}, {0.3, 0}, {0.6, 0}, {0.6, 1}, {1, 1}});
  ASSERT_EQ(steps.curves.size(), 1u);
  const std::vector<std::string> ticks = figure_rules::staircase_problems(steps, steps.curves[0], true);
  ASSERT_EQ(ticks.size(), 2u) << "the ticks -0.5 and 0.5";
  EXPECT_NE(ticks[0].find("-0.5"), std::string::npos) << ticks[0];
  figure_rules::LineChart whole_ticks = steps;
  whole_ticks.y_ticks = {-1, 0, 1};
  EXPECT_TRUE(figure_rules::staircase_problems(whole_ticks, steps.curves[0], true).empty());
  figure_rules::LineChart sloped = chart_of({}, {{0, -1}, {0.3, -1}, {0.6, 0}, {1, 1}});
  sloped.y_ticks = {-1, 0, 1};
  const std::vector<std::string> slope = figure_rules::staircase_problems(sloped, sloped.curves[0], true);
  ASSERT_EQ(slope.size(), 1u);
  EXPECT_NE(slope[0].find("slopes"), std::string::npos) << slope[0];
  // Over a whole-number quantity the line joins values: only the ticks count.
  EXPECT_TRUE(figure_rules::staircase_problems(sloped, sloped.curves[0], false).empty());

  // A logarithmic axis under values that span two decades, and a linear
  // one under four: both break the rule; the other way round, neither.
  std::vector<std::pair<double, double>> two, four;
  for (int i = 0; i <= 40; ++i) {
    two.emplace_back(i / 40.0, std::pow(10.0, -1 + 2 * i / 40.0));
    four.emplace_back(i / 40.0, std::pow(10.0, -3 + 4 * i / 40.0));
  }
  const auto log_two = figure_rules::log_scale_problem(chart_of({true}, two), {two});
  ASSERT_TRUE(log_two);
  EXPECT_NE(log_two->find("logarithmic, yet"), std::string::npos) << *log_two;
  EXPECT_FALSE(figure_rules::log_scale_problem(chart_of({true}, four), {four}));
  std::vector<std::pair<double, double>> four_linear;
  for (const auto& [x, y] : four) four_linear.emplace_back(x, y / 10 - 1.2 + 1e-4);
  EXPECT_FALSE(figure_rules::log_scale_problem(chart_of({}, four_linear), {four_linear})) << "values below zero";
  std::vector<std::pair<double, double>> positive;
  for (const auto& [x, y] : four) positive.emplace_back(x, y / 10);
  const auto linear_four = figure_rules::log_scale_problem(chart_of({}, positive), {positive});
  ASSERT_TRUE(linear_four);
  EXPECT_NE(linear_four->find("linear, yet"), std::string::npos) << *linear_four;
  // A null 1e-12 deep between values of a log chart is a dip: it sets
  // nothing. The hand chart's axis starts at 1e-4, below the least value
  // outside the dip (0.001) by less than the margin.
  std::vector<std::pair<double, double>> with_null = four;
  with_null[20].second = 1e-12;
  EXPECT_FALSE(figure_rules::log_scale_problem(chart_of({true}, with_null), {with_null}));
  // A notch some 50 times down is no dip: the axis starting at 1e-4 leaves
  // out its value, 3e-5.
  std::vector<std::pair<double, double>> notch = four;
  notch[2].second = 3e-5;
  const auto cut = figure_rules::log_scale_problem(chart_of({true}, notch), {notch});
  ASSERT_TRUE(cut);
  EXPECT_NE(cut->find("should show"), std::string::npos) << *cut;
  // A staircase of orders 4 to 60 whose user's value, beside a pole, is
  // 4610: on a logarithmic axis with the user's value, as its steps alone
  // would be on a linear one (the hand chart's axis reaches far below the
  // least order, another matter).
  std::vector<std::pair<double, double>> orders;
  for (int i = 0; i <= 40; ++i) orders.emplace_back(i / 40.0, std::ceil(4 * std::pow(15.0, i / 40.0)));
  auto log_yet = [&](std::optional<double> marker) {
    const auto p = figure_rules::log_scale_problem(chart_of({true}, orders), {orders}, true, marker);
    return p && p->find("logarithmic, yet") != std::string::npos;
  };
  EXPECT_TRUE(log_yet(std::nullopt));
  EXPECT_FALSE(log_yet(4610.0));
  EXPECT_TRUE(log_yet(61.0));
}

// The rules of staircases drawn as one line, of figures kept, and of sweeps
// narrowed no further than they need, on charts and captions made by hand.
TEST(FigureRulesChecker, OneLineRisersKeptAndNarrowedPastNeedCatchPlantedFaults) {
  // A whole number falling from 3 to 1 across x = 0.5 through 2.
  const figure_rules::Curve steps = [](double x) {
    return std::optional<double>(x < 0.45 ? 1.0 : x < 0.55 ? 0.0 : -1.0);
  };
  auto chart_of = [](const std::vector<std::pair<double, double>>& points) {
    const std::optional<figure_rules::LineChart> chart = figure_rules::read_line_chart(hand_svg({}, points));
    EXPECT_TRUE(chart.has_value());
    return chart.value_or(figure_rules::LineChart{});
  };
  // Joined by risers: one line. The pen lifted between 0.4 and 0.6, where
  // the curve passes through 0: broken apart.
  const auto joined = chart_of({{0, 1}, {0.4, 1}, {0.5, 1}, {0.5, -1}, {0.6, -1}, {1, -1}});
  EXPECT_TRUE(figure_rules::staircase_break_problems(joined, joined.curves[0], steps).empty());
  const auto lifted = chart_of({{0, 1}, {0.4, 1}, {0.5, std::nan("")}, {0.6, -1}, {1, -1}});
  const auto breaks = figure_rules::staircase_break_problems(lifted, lifted.curves[0], steps);
  ASSERT_EQ(breaks.size(), 1u);
  EXPECT_NE(breaks[0].find("breaks apart"), std::string::npos) << breaks[0];
  // Where the curve runs off beyond both values (a pole), or gives no
  // answer, the pen may lift.
  const figure_rules::Curve pole = [](double x) { return std::optional<double>(x > 0.45 && x < 0.55 ? 9.0 : 1.0); };
  EXPECT_TRUE(figure_rules::staircase_break_problems(lifted, lifted.curves[0], pole).empty());
  const figure_rules::Curve none = [](double x) { return x > 0.45 && x < 0.55 ? std::nullopt : std::optional<double>(1.0); };
  EXPECT_TRUE(figure_rules::staircase_break_problems(lifted, lifted.curves[0], none).empty());

  // Risers where the whole number changes keep the rule; one drawn at
  // 0.5 for the change at 0.45 (20 px off) breaks it.
  const auto placed = chart_of({{0, 1}, {0.45, 1}, {0.45, 0}, {0.55, 0}, {0.55, -1}, {1, -1}});
  EXPECT_FALSE(figure_rules::riser_problem(placed, placed.curves[0], steps));
  const auto misplaced = chart_of({{0, 1}, {0.5, 1}, {0.5, 0}, {0.55, 0}, {0.55, -1}, {1, -1}});
  const auto miss = figure_rules::riser_problem(misplaced, misplaced.curves[0], steps);
  ASSERT_TRUE(miss);
  EXPECT_NE(miss->find("from the riser drawn between 1 and 0"), std::string::npos) << *miss;

  // A drawable sweep over fp is missing while the answer has room.
  const std::vector<std::string> captions = {
      "Order as fstop runs from 1 to 9 kHz, every other input as you entered it (93 solutions).", "A grid."};
  EXPECT_TRUE(figure_rules::kept_problem(captions, {"fstop", "fp"}));
  EXPECT_FALSE(figure_rules::kept_problem(captions, {"fstop"}));
  EXPECT_FALSE(figure_rules::kept_problem({captions[0], "A grid.", "Bars."}, {"fstop", "fp"})) << "no turn for it";

  // A sine of one swing over [0, 1], narrowed to [0.45, 0.55] from 19 of 250
  // evaluations: 125 values over [0.4, 0.6] follow it, so it was narrowed
  // past need; from 100 of them it spent what it was allowed on what it
  // draws; a curve of a thousand swings follows no 125 values.
  const figure_rules::Curve wave = [](double x) { return std::optional<double>(std::sin(2 * std::numbers::pi * x)); };
  const auto wave_chart = chart_of(points_of(wave, 40));
  const std::string narrowed =
      "Y as x runs from 0.45 to 0.55, every other input as you entered it (19 solutions). Over the whole range, 0 to "
      "1, the curve swings too fast to draw from the values computed here, so the sweep is narrowed around your value.";
  const auto past = figure_rules::narrowed_past_need_problem(narrowed, wave_chart, 0.5, 250, wave);
  ASSERT_TRUE(past);
  EXPECT_NE(past->find("0.4 to 0.6"), std::string::npos) << *past;
  std::string spent = narrowed;
  spent.replace(spent.find("(19 solutions)"), 14, "(100 solutions)");
  EXPECT_FALSE(figure_rules::narrowed_past_need_problem(spent, wave_chart, 0.5, 250, wave));
  const figure_rules::Curve fast = [](double x) { return std::optional<double>(std::sin(2000 * std::numbers::pi * x)); };
  EXPECT_FALSE(figure_rules::narrowed_past_need_problem(narrowed, wave_chart, 0.5, 250, fast));
}

// The run-off, fold and bands rules on charts made by hand: a curve that
// runs off to infinity at x = 0.5 (0.02 / |x - 0.5|, beyond the plot's top
// at 1.2 within 0.017 of it, no answer on it); a fold of straight pieces
// down to -1 at x = 0.5.
TEST(FigureRulesChecker, RunOffFoldAndBandsRulesCatchPlantedFaults) {
  auto chart_of = [](const std::vector<std::pair<double, double>>& points) {
    const std::optional<figure_rules::LineChart> chart = figure_rules::read_line_chart(hand_svg({}, points));
    EXPECT_TRUE(chart.has_value());
    return chart.value_or(figure_rules::LineChart{});
  };
  const double lift = std::nan("");
  const figure_rules::Curve pole = [](double x) {
    return x == 0.5 ? std::nullopt : std::optional<double>(0.02 / std::fabs(x - 0.5));
  };
  // Both sides leave through the top: kept. One side stopping at 0.5, or
  // a level drawn across the pole, breaks the rule.
  const auto up = chart_of({{0, 0}, {0.45, 0.4}, {0.49, 2}, {0.5, lift}, {0.51, 2}, {0.55, 0.4}, {1, 0}});
  EXPECT_TRUE(figure_rules::run_off_problems(up, up.curves[0], pole).empty());
  const auto short_left = chart_of({{0, 0}, {0.45, 0.4}, {0.49, 0.5}, {0.5, lift}, {0.51, 2}, {0.55, 0.4}, {1, 0}});
  const auto stops = figure_rules::run_off_problems(short_left, short_left.curves[0], pole);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_NE(stops[0].find("run-off left of the pole"), std::string::npos) << stops[0];
  const auto across = chart_of({{0, 0}, {0.45, 0.4}, {0.55, 0.4}, {1, 0}});
  const auto crosses = figure_rules::run_off_problems(across, across.curves[0], pole);
  ASSERT_EQ(crosses.size(), 1u);
  EXPECT_NE(crosses[0].find("crosses the pole"), std::string::npos) << crosses[0];

  const figure_rules::Curve fold = [](double x) { return std::optional<double>(2 * std::fabs(x - 0.5) - 1); };
  auto folds = [&](const std::vector<std::pair<double, double>>& points) {
    const auto chart = chart_of(points);
    return figure_rules::fold_problems(chart, chart.curves[0], figure_rules::curve_samples(chart, chart.curves[0], fold),
                                       fold);
  };
  EXPECT_TRUE(folds({{0, 0}, {0.25, -0.5}, {0.5, -1}, {0.75, -0.5}, {1, 0}}).empty());
  const auto cut = folds({{0, 0}, {0.25, -0.5}, {0.45, -0.9}, {0.6, -0.8}, {0.75, -0.5}, {1, 0}});
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_NE(cut[0].find("the fold at x = 0.5"), std::string::npos) << cut[0];

  const std::string caption = "Order as fp runs from 1 to 5 kHz, every other input as you entered it (90 solutions).";
  EXPECT_TRUE(figure_rules::bands_only_problem(caption, figure_rules::LineChart{}, {"fstop", "fp"}));
  EXPECT_FALSE(figure_rules::bands_only_problem(caption, up, {"fstop", "fp"}));
  EXPECT_FALSE(figure_rules::bands_only_problem(caption, figure_rules::LineChart{}, {"fstop"}));
}

// Line charts drawn by the chart itself from values placed on each side of
// the scale rule's thresholds: decades overall (more than 1000 times) with
// the low tenth 50 times below the top (logarithmic) or 15 times (linear);
// 600 times overall (linear); a null 1e-9 deep between values spanning
// decades (a dip, which sets no floor), a notch 50 times down beside the
// low end (no dip: the floor), and a notch 500 times down there (a dip).
// The checker judges each chart by the rule as stated, so that a change of
// its 1000, its 30 or its dips breaks one of them.
TEST(FigureRulesScale, ChartsAtTheThresholdsOfTheScaleRuleKeepIt) {
  using qv::figures::LinePoint;
  using qv::figures::LineSeries;
  auto values = [](double least, double low, double top) {
    // 101 values evenly over [0, 1]: five at the least, ten at the low
    // tenth's value, the rest rising geometrically from twice it to the top.
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i <= 100; ++i) {
      const double x = i / 100.0;
      const double y = i < 5 ? least : i < 15 ? low : 2 * low * std::pow(top / (2 * low), (i - 15) / 85.0);
      v.emplace_back(x, y);
    }
    return v;
  };
  std::vector<std::pair<double, double>> rising;
  for (int i = 0; i <= 100; ++i) rising.emplace_back(i / 100.0, std::pow(10.0, -2.2 + 3.2 * i / 100.0));
  auto with = [&](std::vector<std::pair<double, double>> v, std::size_t at, double y) {
    v[at].second = y;
    return v;
  };
  const struct {
    const char* what;
    std::vector<std::pair<double, double>> values;
    bool log;
  } cases[] = {
      {"decades, the low tenth 50 times down", values(1, 60, 3000), true},
      {"decades, the low tenth 15 times down", values(1, 200, 3000), false},
      {"600 times overall", values(1, 1, 600), false},
      {"decades with a null", with(rising, 50, 1e-9), true},
      {"decades with a notch 50 times down", with(rising, 5, rising[5].second / 50), true},
      {"decades with a notch 500 times down", with(rising, 5, rising[5].second / 500), true},
  };
  for (const auto& c : cases) {
    std::vector<LineSeries> series(1);
    for (const auto& [x, y] : c.values) series[0].points.push_back(LinePoint::at(x, y));
    std::string body;
    qv::figures::plot_frame(body, series, {}, 0, 1, "x", "y", LinePoint::gap(), "", "", false, false);
    const std::optional<figure_rules::LineChart> chart = figure_rules::read_line_chart(body);
    ASSERT_TRUE(chart.has_value()) << c.what;
    ASSERT_EQ(chart->curves.size(), 1u) << c.what;
    EXPECT_EQ(chart->y.log, c.log) << c.what;
    // The values at the drawn points, as the table solves them again.
    const figure_rules::Curve curve = [&](double x) {
      const auto it = std::min_element(c.values.begin(), c.values.end(), [&](const auto& a, const auto& b) {
        return std::fabs(a.first - x) < std::fabs(b.first - x);
      });
      return std::optional<double>(it->second);
    };
    const auto samples = figure_rules::curve_samples(*chart, chart->curves[0], curve);
    const auto problem = figure_rules::log_scale_problem(*chart, {figure_rules::drawn_values(*chart, samples)});
    EXPECT_FALSE(problem) << c.what << ": " << *problem;
  }
}

// A bar chart of the model with its value labels, then with one label
// lifted three lines off its bar and another text moved out of the picture.
TEST(FigureRulesChecker, BarLabelAndTextRulesCatchMovedTexts) {
  const std::vector<FigureRecord> figures = figures_of("dft_spectrum", {{"x", InputValue::text("1, 2, 3, 4")}});
  const FigureRecord* chart = nullptr;
  for (const FigureRecord& f : figures)
    if (!figure_text::bar_value_labels(f.svg).empty()) chart = &f;
  ASSERT_NE(chart, nullptr);
  EXPECT_TRUE(figure_rules::bar_label_problems(chart->svg).empty());
  EXPECT_TRUE(figure_rules::text_problems(chart->svg).empty());
  const figure_text::BarValueLabel first = figure_text::bar_value_labels(chart->svg).front();
  const std::string at = "<text class=\"qvp-bt\" x=\"" + f1(first.text.x) + "\" y=\"" + f1(first.text.baseline) + "\"";
  std::string lifted = chart->svg;
  const std::size_t pos = lifted.find(at);
  ASSERT_NE(pos, std::string::npos) << at;
  lifted.replace(pos, at.size(),
                 "<text class=\"qvp-bt\" x=\"" + f1(first.text.x) + "\" y=\"" + f1(first.text.baseline - 60) + "\"");
  EXPECT_FALSE(figure_rules::bar_label_problems(lifted).empty());
  std::string outside = chart->svg;
  outside.replace(pos, at.size(), "<text class=\"qvp-bt\" x=\"530.0\" y=\"" + f1(first.text.baseline) + "\"");
  EXPECT_FALSE(figure_rules::text_problems(outside).empty());
}

// Faults planted in the model's own figures of a pulse's spectrum, found
// through the whole check: a point of the first sweep moved 40 units down,
// and the hedge written under X against A, a straight line.
TEST(FigureRulesChecker, TheWholeCheckFindsFaultsPlantedInTheModelsFigures) {
  const qv::figures::FigureClockHold hold;
  const std::vector<GivenInput> inputs = {{"A", InputValue::integer(2)}, text_input("tau", "0.001 s"),
                                          text_input("f", "250 Hz")};
  const std::vector<FigureRecord> figures = figures_of("rect_pulse_spectrum", inputs);
  auto found = [&](const std::vector<FigureRecord>& fs, Rule rule) {
    std::size_t n = 0;
    for (const Violation& v : check_figures("rect_pulse_spectrum", inputs, fs, [](Rule) { return true; }))
      n += v.rule == rule;
    return n;
  };
  ASSERT_GE(figures.size(), 2u);
  ASSERT_TRUE(is_sweep(figures[0]));
  EXPECT_EQ(found(figures, Rule::Follow), 0u);
  EXPECT_EQ(found(figures, Rule::Hedge), 0u);

  std::vector<FigureRecord> moved = figures;
  std::string& svg = moved[0].svg;
  const std::size_t path = svg.find("<path class=\"qvp-c\" d=\"");
  ASSERT_NE(path, std::string::npos);
  std::size_t at = path;
  for (int i = 0; i < 10; ++i) at = svg.find(" L", at + 1);
  const std::size_t comma = svg.find(',', at), end = svg.find_first_of(" \"", comma);
  svg.replace(comma + 1, end - comma - 1, f1(std::stod(svg.substr(comma + 1, end - comma - 1)) + 40));
  EXPECT_EQ(found(moved, Rule::Follow), 1u);

  std::vector<FigureRecord> hedged = figures;
  bool straight = false;
  for (FigureRecord& f : hedged)
    if (figure_rules::swept_label(f.caption) == "A") {
      f.caption += " " + std::string(figure_rules::kHedge);
      straight = true;
    }
  ASSERT_TRUE(straight);
  EXPECT_EQ(found(hedged, Rule::Hedge), 1u);
}

}  // namespace
}  // namespace figure_rules_test
