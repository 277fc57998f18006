#pragma once
// The helpers every sweeping figure shares: reading a number with its unit,
// the range and values of a candidate, the order of evaluation, labels, and
// the request's inputs with one quantity changed.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/engine/solve/given.h"
#include "qv_engine/figures/context.h"
#include "qv_engine/figures/kinds.h"

namespace qv::figures {

// A number at the start of a text and the unit text after it ("5 kHz").
struct LeadingNumber {
  double value = 0;
  std::string unit;
};
std::optional<LeadingNumber> leading_number(std::string_view text);

// Whether the candidate sweeps the input the primary output is written as a
// function of, the whole input and not an entry of it: the main sweep.
bool is_main_sweep(std::span<const FigureInput> inputs, const SweepCandidate& candidate);

// False for a whole value that names a node of the request's edge lists when
// its input is a number or a vector.
bool keeps_candidate(std::span<const std::string> node_names, std::span<const FigureInput> inputs,
                     const SweepCandidate& candidate);

std::pair<double, double> sweep_range(const SweepCandidate& candidate);
// About n values over the candidate's range, ascending, the user's value
// among them.
std::vector<double> sweep_values(const SweepCandidate& candidate, std::size_t n);
// 0, n-1, then the midpoints of the gaps, breadth first.
std::vector<std::size_t> coarse_to_fine_order(std::size_t n);
// "fs", "h[2]", "A[1,2]" or "the number in text"; entries, rows and columns
// counted from 0, as the runtime indexes lists.
std::string sweep_label(const SweepCandidate& candidate);
// The capitalised label with its unit: "Sampling rate (Hz)".
std::string sweep_axis_label(const SweepCandidate& candidate);

// A copy of the request's inputs with the candidate's quantity set to x,
// always written as a text value.
std::vector<GivenInput> inputs_with_value(std::span<const GivenInput> inputs, const SweepCandidate& candidate,
                                          double x);
// A copy of the inputs with every input of that name set to the text.
std::vector<GivenInput> inputs_with_text(std::span<const GivenInput> inputs, std::string_view name,
                                         std::string_view text);

// The meaning of the first output of that name, its name when it has none,
// the given name when no output has it.
std::string output_label(std::span<const OutputEntry> outputs, std::string_view name);
// The short text of the first output of that name.
std::optional<std::string> named_short_text(std::span<const OutputEntry> outputs,
                                            const std::optional<std::string>& name);

// x rounded half away from zero to a 64-bit integer, saturating; NaN is 0.
int64_t round_to_i64(double x);

}  // namespace qv::figures
