// Runs that leave the range of floating-point numbers: the verdict on a
// run's result, and the reason the user reads, naming the inputs involved.
#include "registration/range_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "qv_engine/num/float_text.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/boundary.h"
#include "registration/constants.h"

namespace sp {

namespace {

using qv::PyError;
using qv::PyErrorKind;
using qv::PyKind;
using qv::PyResult;
using qv::PyValue;

// Results are a list of lists at most; anything nested deeper is not looked
// into (and cannot be a number the user reads).
constexpr int kMaxScanDepth = 16;
// The extra runs that look for the inputs involved take at most this many
// work steps, and never more than half of what the thread's limit leaves.
constexpr uint64_t kRangeProbeSteps = 1000000;
// The bisection for a limit stops once the two ends are this close.
constexpr double kLimitPrecision = 1e-4;

struct NonFiniteCount {
  uint64_t nans = 0;
  uint64_t infinities = 0;
};

void count_non_finite_part(double x, NonFiniteCount& c) {
  if (std::isnan(x)) ++c.nans;
  else if (std::isinf(x)) ++c.infinities;
}

void count_non_finite(const PyValue& v, NonFiniteCount& c, int depth) {
  if (depth > kMaxScanDepth) return;
  if (v.is(PyKind::Float)) {
    count_non_finite_part(v.as_float(), c);
  } else if (v.is(PyKind::Complex)) {
    count_non_finite_part(v.re(), c);
    count_non_finite_part(v.im(), c);
  } else if (v.is(PyKind::List) || v.is(PyKind::Tuple)) {
    const std::vector<PyValue>& items = v.is(PyKind::List) ? v.seq().items : v.tuple().items;
    for (const PyValue& item : items) count_non_finite(item, c, depth + 1);
  }
}

// The runtime's messages for a logarithm or root of a value out of its
// domain, for a result out of range, and for a complex function refusing an
// infinite or NaN argument. Every body checks its inputs before it
// computes, so these come from an intermediate that under- or overflowed.
bool is_range_message(PyErrorKind kind, std::string_view message) {
  if (kind == PyErrorKind::Value) return message == "math domain error" || message == "math range error";
  if (kind == PyErrorKind::Unsupported) {
    constexpr std::string_view head = "cmath.", tail = " of an infinite or nan argument";
    return message.size() > head.size() + tail.size() && message.substr(0, head.size()) == head &&
           message.substr(message.size() - tail.size()) == tail;
  }
  return false;
}

// The body run once, with the input `symbol` replaced when a replacement is
// given.
RangeRun run_with(const ProcEntry& entry, const qv::NativeInputs& inputs, std::string_view symbol,
                  const qv::ArgValue* replacement) {
  if (entry.body == nullptr || entry.params.size() > kMaxProcParams)
    return {PyError::other("no body for these inputs"), RangeVerdict::Undecided};
  std::array<PyValue, kMaxProcParams> args;
  for (size_t i = 0; i < entry.params.size(); ++i) {
    const ProcParam& p = entry.params[i];
    auto found = inputs.find(p.symbol);
    if (replacement != nullptr && p.symbol == symbol) {
      args[i] = qv::value_from_arg(*replacement);
    } else if (found != inputs.end()) {
      args[i] = qv::value_from_arg(found->second);
    } else if (p.optional()) {
      args[i] = default_value(p.fallback);
    } else {
      return {PyError::other("a required input is missing"), RangeVerdict::Undecided};
    }
  }
  const uint64_t reads_before = const_inf_reads();
  PyResult<PyValue> result = entry.body(ProcArgs(args.data(), entry.params.size()));
  for (PyValue& a : args) a = PyValue::none();
  const RangeVerdict verdict = range_verdict(result, const_inf_reads() - reads_before);
  return {std::move(result), verdict};
}

// A share of this thread's work budget for the extra runs: the limit is
// lowered while it lives and put back after, with the limit flag as it was
// (unless a raised cancellation flag stopped a run, which the caller must
// see).
class RangeProbeAllowance {
 public:
  explicit RangeProbeAllowance(uint64_t steps)
      : budget_(qv::work_budget()), limit_(budget_.limit), reached_(budget_.limit_reached) {
    const uint64_t room = limit_ > budget_.count ? limit_ - budget_.count : 0;
    budget_.limit = budget_.count + std::min(steps, room / 2);
    budget_.limit_reached = false;
  }
  ~RangeProbeAllowance() {
    budget_.limit = limit_;
    const bool cancelled = budget_.cancel != nullptr && budget_.cancel->load(std::memory_order_relaxed);
    budget_.limit_reached = reached_ || cancelled;
  }
  RangeProbeAllowance(const RangeProbeAllowance&) = delete;
  RangeProbeAllowance& operator=(const RangeProbeAllowance&) = delete;

  bool spent() const { return budget_.limit_reached; }

 private:
  qv::WorkBudget& budget_;
  uint64_t limit_;
  bool reached_;
};

// One given input that the reason names.
struct InvolvedInput {
  std::string_view symbol;
  bool list = false;
  double value = 0.0;    // a number's value
  double fitting = 0.0;  // a value between 1 and it that fits
};

// Where a number is moved to see whether it is involved: +-1 first, then,
// should the body refuse that (a frequency of 1 Hz may break a condition of
// the others), points between 1 and x on a logarithmic scale: x^(1/2),
// x^(1/4), x^(3/4), x^(1/8).
constexpr std::array<double, 5> kTamePowers = {0.0, 0.5, 0.25, 0.75, 0.125};

// x moved toward magnitude 1: |x|^power with x's sign.
double tamed(double x, double power) {
  return std::copysign(power == 0.0 ? 1.0 : std::exp(std::log(std::fabs(x)) * power), x);
}

// A list brought to magnitude 1, divided by its largest magnitude. Nothing
// for other kinds, for values already of magnitude 1 or 0, and for values
// that are not finite.
std::optional<qv::ArgValue> list_brought_to_one(const qv::ArgValue& arg) {
  if (const std::vector<double>* xs = std::get_if<std::vector<double>>(&arg.v)) {
    double largest = 0.0;
    for (double x : *xs) {
      if (!std::isfinite(x)) return std::nullopt;
      largest = std::max(largest, std::fabs(x));
    }
    if (largest == 0.0 || largest == 1.0) return std::nullopt;
    std::vector<double> scaled;
    scaled.reserve(xs->size());
    for (double x : *xs) scaled.push_back(x / largest);
    return qv::ArgValue::vector(std::move(scaled));
  }
  return std::nullopt;
}

// The magnitude of the value of `symbol` nearest to x that still fits, found
// by bisection between |fitting| (which fits) and |x| (which does not) on
// the doubles in order; nothing when a run fails otherwise or the allowance
// is spent.
std::optional<double> limit_by_bisection(const ProcEntry& entry, const qv::NativeInputs& inputs,
                                         std::string_view symbol, double fitting, double x,
                                         const RangeProbeAllowance& allowance) {
  uint64_t fits = std::bit_cast<uint64_t>(std::fabs(fitting));
  uint64_t beyond = std::bit_cast<uint64_t>(std::fabs(x));
  while (true) {
    const uint64_t lo = std::min(fits, beyond), hi = std::max(fits, beyond);
    const double a = std::bit_cast<double>(lo), b = std::bit_cast<double>(hi);
    if (hi - lo <= 1 || b - a <= kLimitPrecision * b) break;
    const uint64_t mid = lo + (hi - lo) / 2;
    const qv::ArgValue trial = qv::ArgValue::number(std::copysign(std::bit_cast<double>(mid), x));
    const RangeVerdict verdict = run_with(entry, inputs, symbol, &trial).verdict;
    if (allowance.spent() || verdict == RangeVerdict::Undecided) return std::nullopt;
    (verdict == RangeVerdict::Fits ? fits : beyond) = mid;
  }
  return std::bit_cast<double>(fits);
}

// A number as the reason shows it: six significant digits.
std::string number_text(double x) { return qv::format_sig(x, 6); }

// A limit with three significant digits, written out in full below 1e15
// ("3080" rather than "3.08e+03").
std::string limit_text(double x) {
  std::string text = qv::format_sig(x, 3);
  const size_t e = text.find('e');
  if (e == std::string::npos) return text;
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
  if (exponent < 3 || exponent >= 15) return text;
  double rounded = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), rounded);
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0);
  return std::string(buf, r.ptr);
}

// "fs = 5e-324", or for lists "these values of x and y", joined by commas
// and a final "and".
std::string joined_involved(const std::vector<InvolvedInput>& involved) {
  std::vector<std::string> parts;
  std::string lists;
  size_t list_count = 0, list_part = 0;
  for (const InvolvedInput& in : involved) {
    if (in.list) {
      if (list_count == 0) {
        list_part = parts.size();
        parts.emplace_back();
      }
      ++list_count;
      continue;
    }
    parts.push_back(std::string(in.symbol) + " = " + number_text(in.value));
  }
  if (list_count > 0) {
    std::string text = "these values of ";
    size_t seen = 0;
    for (const InvolvedInput& in : involved) {
      if (!in.list) continue;
      if (seen > 0) text += seen + 1 == list_count ? " and " : ", ";
      text += in.symbol;
      ++seen;
    }
    parts[list_part] = std::move(text);
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

}  // namespace

RangeVerdict range_verdict(const PyResult<PyValue>& result, uint64_t inf_reads) {
  if (!result.ok()) {
    const PyError& e = result.error();
    if (e.kind == PyErrorKind::Overflow || e.kind == PyErrorKind::ZeroDivision) return RangeVerdict::Beyond;
    if (is_range_message(e.kind, e.message)) return RangeVerdict::Beyond;
    return RangeVerdict::Undecided;
  }
  const PyValue& value = result.value();
  if (!value.is(PyKind::Dict)) return RangeVerdict::Undecided;
  NonFiniteCount count;
  {
    qv::SharedBorrow guard(qv::borrow_flag(value));
    for (const auto& [key, item] : value.dict().pairs) count_non_finite(item, count, 0);
  }
  // NaN is never meant; an infinity is meant only where the body read INF.
  if (count.nans > 0 || count.infinities > inf_reads) return RangeVerdict::Beyond;
  return RangeVerdict::Fits;
}

RangeRun run_for_range(const ProcEntry& entry, const qv::NativeInputs& inputs) {
  return run_with(entry, inputs, {}, nullptr);
}

std::string beyond_range_reason(const ProcEntry& entry, const qv::NativeInputs& inputs) {
  std::vector<InvolvedInput> involved;
  std::optional<double> limit;
  {
    RangeProbeAllowance allowance(kRangeProbeSteps);
    for (const ProcParam& p : entry.params) {
      auto found = inputs.find(p.symbol);
      if (found == inputs.end()) continue;
      RangeVerdict verdict = RangeVerdict::Undecided;
      std::optional<double> fitting;  // a number's value that fits
      if (const double* x = std::get_if<double>(&found->second.v)) {
        if (!std::isfinite(*x) || *x == 0.0 || std::fabs(*x) == 1.0) continue;
        // A value that goes beyond too ends the search: smaller steps
        // toward 1 follow only a refusal.
        for (size_t i = 0; i < kTamePowers.size() && verdict == RangeVerdict::Undecided; ++i) {
          const qv::ArgValue tame = qv::ArgValue::number(tamed(*x, kTamePowers[i]));
          verdict = run_with(entry, inputs, p.symbol, &tame).verdict;
          if (allowance.spent()) break;
          if (verdict == RangeVerdict::Fits) fitting = std::get<double>(tame.v);
        }
      } else if (std::optional<qv::ArgValue> tame = list_brought_to_one(found->second)) {
        verdict = run_with(entry, inputs, p.symbol, &*tame).verdict;
      } else {
        continue;
      }
      if (allowance.spent()) {
        involved.clear();  // a partial list would mislead
        break;
      }
      if (verdict != RangeVerdict::Fits) continue;
      const double* x = std::get_if<double>(&found->second.v);
      involved.push_back(InvolvedInput{p.symbol, x == nullptr, x != nullptr ? *x : 0.0, fitting.value_or(0.0)});
    }
    if (involved.size() == 1 && !involved[0].list)
      limit = limit_by_bisection(entry, inputs, involved[0].symbol, involved[0].fitting, involved[0].value,
                                 allowance);
  }

  std::string reason = "with ";
  reason += involved.empty() ? std::string("these inputs") : joined_involved(involved);
  reason += " the computation goes beyond the range of floating-point numbers (about 1e-308 to 1e308 in size)";
  if (limit) {
    const InvolvedInput& in = involved[0];
    // The limit lies between the fitting value and x: an upper bound on the
    // magnitude when x is the larger, a lower bound otherwise; the sign of x
    // says which side that is.
    const bool at_most = (std::fabs(in.value) > std::fabs(in.fitting)) == (in.value > 0.0);
    reason += inputs.size() > 1 ? "; with the other inputs as given, keep " : "; keep ";
    reason += in.symbol;
    reason += at_most ? " at most about " : " at least about ";
    reason += limit_text(std::copysign(*limit, in.value));
  }
  return reason;
}

}  // namespace sp
