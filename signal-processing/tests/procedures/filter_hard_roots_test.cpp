// Roots of hard polynomials (widely spread coefficients, multiple and
// clustered roots on and near the unit circle, roots at zero) and the
// stability verdicts, against SymPy and mpmath (fixtures made by
// tools/oracle/poles_roots/generate.py and clusters.py): every answered root
// lies within its error bound of a true root, multiple roots are answered at
// least as accurately as the iteration alone finds them, no pole on the
// circle is called stable and none inside called unstable.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <complex>
#include <limits>
#include <string>
#include <vector>

#include "procedures/filter_private.h"
#include "procedures/filter_support.h"
#include "qv_engine/engine/solve/solve.h"
#include "qv_engine/json/json.h"
#include "signal_processing/registration/registered_model.h"
#include "support/oracle_cases.h"

namespace filter_hard_roots_test {
namespace {

using namespace filter_test;
using cd = std::complex<double>;

const std::vector<OracleCase>& oracle(const std::string& kind) {
  static const std::vector<OracleCase> all =
      load_oracle_cases(QV_SOURCE_DIR "/tools/oracle/poles_roots/roots.txt");
  static std::vector<OracleCase> hard;
  static std::vector<OracleCase> second;
  if (hard.empty())
    for (const OracleCase& c : all) (c.words.at(0) == "hard" ? hard : second).push_back(c);
  return kind == "hard" ? hard : second;
}

std::string where(const OracleCase& c) { return c.words.at(1) + " (fixture line " + std::to_string(c.line) + ")"; }

std::vector<cd> reference_roots(const OracleCase& c, const char* re = "re", const char* im = "im") {
  std::vector<cd> roots;
  for (size_t i = 0; i < c.list(re).size(); ++i) roots.emplace_back(c.list(re)[i], c.list(im)[i]);
  return roots;
}

// The roots answered for a fixture case with their errors, beside the true
// ones; false (with the failure recorded) when there is nothing to compare.
struct Answered {
  std::vector<cd> got;
  std::vector<double> error;
  std::vector<cd> want;
};

bool answer_for(const OracleCase& c, Answered& out) {
  PyResult<sp::filters::BoundedRoots> r =
      sp::filters::polynomial_roots_bounded(Floats(c.list("c")), sp::filters::RootNaming{"root", "p"});
  if (!r.ok()) {
    ADD_FAILURE() << where(c) << ": " << r.error().message;
    return false;
  }
  out = {complexes(r.value().roots), r.value().error, reference_roots(c)};
  EXPECT_EQ(out.got.size(), out.want.size()) << where(c);
  EXPECT_EQ(out.error.size(), out.got.size()) << where(c);
  return out.got.size() == out.want.size() && out.error.size() == out.got.size();
}

const std::vector<OracleCase>& cluster_cases() {
  static const std::vector<OracleCase> all =
      load_oracle_cases(QV_SOURCE_DIR "/tools/oracle/poles_roots/clusters.txt");
  return all;
}

const OracleCase& cluster_case(const std::string& name) {
  for (const OracleCase& c : cluster_cases())
    if (c.words.at(1) == name) return c;
  ADD_FAILURE() << "no cluster case " << name;
  return cluster_cases().at(0);
}

// got[pairing[i]] is paired with want[i]; the pairing makes the largest
// distance least (all pairings are tried: at most 5 roots here).
struct Pairing {
  std::vector<size_t> of;
  double error = 0.0;
};

Pairing best_pairing(const std::vector<cd>& got, const std::vector<cd>& want) {
  std::vector<size_t> perm(got.size());
  std::iota(perm.begin(), perm.end(), size_t{0});
  Pairing best{perm, std::numeric_limits<double>::infinity()};
  do {
    double e = 0.0;
    for (size_t i = 0; i < want.size(); ++i) e = std::max(e, std::abs(got[perm[i]] - want[i]));
    if (e < best.error) best = {perm, e};
  } while (std::next_permutation(perm.begin(), perm.end()));
  return best;
}

// The reference roots are themselves rounded to doubles, and the error is
// measured in doubles.
double rounding_slack(const std::vector<cd>& want, double bound) {
  double top = 0.0;
  for (const cd& w : want) top = std::max(top, std::abs(w));
  return 0x1p-50 * top + 1e-9 * bound;
}

TEST(FilterHardRoots, EveryAnsweredRootIsARootWithinItsError) {
  const auto& cases = oracle("hard");
  ASSERT_GE(cases.size(), 31u);
  for (const OracleCase& c : cases) {
    Answered answered;
    ASSERT_TRUE(answer_for(c, answered));
    const auto& [got, error, want] = answered;
    // The plain entry gives the same roots.
    PyResult<PyValue> plain = sp::filters::polynomial_roots(Floats(c.list("c")));
    ASSERT_TRUE(plain.ok()) << where(c);
    EXPECT_EQ(complexes(plain.value()), got) << where(c);
    // Match each true root (with its multiplicity) to the nearest unused
    // answer: within a cluster every answer's error reaches the whole
    // cluster, so the nearest one will do.
    std::vector<bool> used(got.size(), false);
    for (const cd& w : want) {
      size_t best = got.size();
      for (size_t j = 0; j < got.size(); ++j)
        if (!used[j] && (best == got.size() || std::abs(got[j] - w) < std::abs(got[best] - w))) best = j;
      used[best] = true;
      // The reference is itself rounded to doubles.
      const double slack = 0x1p-52 * std::abs(w);
      EXPECT_LE(std::abs(got[best] - w), error[best] + slack)
          << where(c) << ": " << got[best] << " for " << w << ", error " << error[best];
    }
    // The bounds say something: a few roundings for simple roots, about
    // eps^(1/m) for a root of multiplicity m.
    for (size_t j = 0; j < got.size(); ++j) {
      EXPECT_TRUE(std::isfinite(got[j].real()) && std::isfinite(got[j].imag())) << where(c);
      EXPECT_LE(error[j], 1e-2 * std::max(1.0, std::abs(got[j]))) << where(c) << " #" << j;
    }
  }
}

TEST(FilterHardRoots, StableOnlyWhenEveryPoleIsStrictlyInside) {
  for (const OracleCase& c : oracle("hard")) {
    const bool inside = c.at("inside") == 1.0;
    PyResult<bool> exact = sp::filters::roots_inside_unit_circle(c.list("c"));
    ASSERT_TRUE(exact.ok()) << where(c);
    EXPECT_EQ(exact.value(), inside) << where(c);
    if (c.list("c").size() > 5) continue;
    PyResult<PyValue> r = call(sp::proc_poles_zeros, {Floats({1.0}), Floats(c.list("c"))});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    EXPECT_EQ(get(r.value(), "stability").str(), inside ? "stable" : "unstable") << where(c);
  }
  // A few by hand, with leading zeros ignored and roots at zero inside.
  const struct {
    std::vector<double> c;
    bool inside;
  } hand[] = {{{1, -0.9}, true},  {{1, -1}, false},         {{1, 0, 1}, false},
              {{1, 0, 1.0000000000000002}, false},           {{1, 0, 0.9999999999999999}, true},
              {{1}, true},        {{1, 0, 0}, true},         {{0, 2, 1}, true},
              {{0, 1, 2}, false}, {{1, -1.5, 0.5}, false}};
  for (const auto& h : hand) {
    PyResult<bool> exact = sp::filters::roots_inside_unit_circle(h.c);
    ASSERT_TRUE(exact.ok());
    EXPECT_EQ(exact.value(), h.inside) << ::testing::PrintToString(h.c);
  }
}

TEST(FilterHardRoots, SecondOrderPolesAtTheExtremesAndOnTheCircle) {
  const auto& cases = oracle("second");
  ASSERT_GE(cases.size(), 23u);
  for (const OracleCase& c : cases) {
    PyResult<PyValue> r = call(sp::proc_second_order_poles, {F(c.at("a1")), F(c.at("a2"))});
    ASSERT_TRUE(r.ok()) << where(c) << ": " << failure(r);
    const double radius = c.at("radius");
    expect_near_rel(num(get(r.value(), "radius")), radius, 0x1p-50, where(c) + " radius");
    const std::vector<cd> got = complexes(L({get(r.value(), "p1"), get(r.value(), "p2")}));
    const cd want[2] = {{c.list("p1")[0], c.list("p1")[1]}, {c.list("p2")[0], c.list("p2")[1]}};
    for (int i = 0; i < 2; ++i) {
      // Each pole to a few roundings of its own modulus (a small real pole
      // beside a large one keeps its own digits).
      EXPECT_LE(std::abs(got[i] - want[i]), 0x1p-50 * std::abs(want[i])) << where(c) << " p" << i + 1 << " "
                                                                          << got[i] << " vs " << want[i];
    }
    EXPECT_EQ(get(r.value(), "p1").is(PyKind::Float), want[0].imag() == 0.0) << where(c);
    EXPECT_EQ(get(r.value(), "stability").str(), c.at("inside") == 1.0 ? "stable" : "unstable") << where(c);
    // poles_zeros on the same denominator gives the same verdict.
    PyResult<PyValue> both = call(sp::proc_poles_zeros, {Floats({1.0}), Floats({1.0, c.at("a1"), c.at("a2")})});
    ASSERT_TRUE(both.ok()) << where(c) << ": " << failure(both);
    EXPECT_EQ(get(both.value(), "stability").str(), get(r.value(), "stability").str()) << where(c);
  }
}

TEST(FilterHardRoots, WidelySpreadCoefficientsThroughTheBody) {
  // The iteration alone stops short here and answers points near +-73000.
  PyResult<PyValue> spread = call(sp::proc_poles_zeros, {Floats({1.0}), Floats({1e-20, 1, 2, 3})});
  ASSERT_TRUE(spread.ok()) << failure(spread);
  const std::vector<cd> poles = complexes(get(spread.value(), "poles"));
  ASSERT_EQ(poles.size(), 3u);
  EXPECT_EQ(poles[0], cd(-1e20, 0.0));
  EXPECT_LE(std::abs(poles[1] - cd(-1, std::sqrt(2.0))), 1e-14);
  EXPECT_LE(std::abs(poles[2] - cd(-1, -std::sqrt(2.0))), 1e-14);
  // A triple pole on the circle: the radius rounds below 1, the verdict does not.
  PyResult<PyValue> triple = call(sp::proc_poles_zeros, {Floats({1.0}), Floats({1, -3, 3, -1})});
  ASSERT_TRUE(triple.ok());
  EXPECT_LT(num(get(triple.value(), "max_pole_radius")), 1.0);
  EXPECT_EQ(get(triple.value(), "stability").str(), "unstable");
  // a1^2 would overflow: the poles of z^2 + 1e200 z + 1.
  PyResult<PyValue> wide = call(sp::proc_poles_zeros, {Floats({1.0}), Floats({1, 1e200, 1})});
  ASSERT_TRUE(wide.ok()) << failure(wide);
  EXPECT_EQ(complexes(get(wide.value(), "poles")), (std::vector<cd>{-1e200, -1e-200}));
  expect_float(get(wide.value(), "max_pole_radius"), 1e200, "radius");
  PyResult<PyValue> second = call(sp::proc_second_order_poles, {F(1e200), F(1.0)});
  ASSERT_TRUE(second.ok()) << failure(second);
  expect_float(get(second.value(), "p1"), -1e200, "p1");
  expect_float(get(second.value(), "p2"), -1e-200, "p2");
  expect_float(get(second.value(), "radius"), 1e200, "radius");
  EXPECT_EQ(get(second.value(), "stability").str(), "unstable");
}

TEST(FilterHardRoots, RootsBeyondTheDoublesAreRefusedByName) {
  const std::string range = ", beyond the range of floating-point numbers (up to about 1.8e+308)";
  const struct {
    std::vector<double> b, a;
    std::string message;
  } cases[] = {
      {{1}, {5e-324, 1, 1}, "the denominator a = 5e-324, 1.0, 1.0 has a pole of magnitude about 2e+323" + range},
      {{5e-324, 1e308}, {1}, "the numerator b = 5e-324, 1e+308 has a zero of magnitude about 2e+631" + range},
      {{1}, {1e-300, 1e300, 1}, "the denominator a = 1e-300, 1e+300, 1.0 has a pole of magnitude about 1e+600" + range},
  };
  for (const auto& c : cases)
    EXPECT_EQ(failure(call(sp::proc_poles_zeros, {Floats(c.b), Floats(c.a)})), "Value: " + c.message);
  EXPECT_EQ(failure(sp::filters::polynomial_roots(Floats({5e-324, 1}))),
            "Value: the polynomial has a root of magnitude about 2e+323" + range);
}

TEST(FilterHardRoots, ExtremeInputsAnswerWithAnOutcomeAndASentence) {
  const qv::Model& model = sp::registered_model();
  const struct {
    const char* key;
    std::vector<qv::GivenInput> in;
    qv::Outcome outcome;
  } cases[] = {
      {"poles_zeros", {{"b", qv::InputValue::text("1")}, {"a", qv::InputValue::text("1, 1e200, 1")}}, qv::Outcome::Solved},
      {"poles_zeros", {{"b", qv::InputValue::text("1e308, -1e308")}, {"a", qv::InputValue::text("1, 1e308, 1e308")}},
       qv::Outcome::Solved},
      {"poles_zeros", {{"b", qv::InputValue::text("1")}, {"a", qv::InputValue::text("5e-324, 1, 1")}},
       qv::Outcome::InvalidInput},
      {"poles_zeros", {{"b", qv::InputValue::text("1")}, {"a", qv::InputValue::text("0, 0, 0, 1")}},
       qv::Outcome::InvalidInput},
      {"poles_zeros", {{"b", qv::InputValue::text("1")}, {"a", qv::InputValue::text("1, nan")}},
       qv::Outcome::InvalidInput},
      {"poles_zeros", {{"b", qv::InputValue::text("1, 2, 3, 4, 5, 6")}, {"a", qv::InputValue::text("1")}},
       qv::Outcome::InvalidInput},
      {"second_order_poles", {{"a1", qv::InputValue::number(1e200)}, {"a2", qv::InputValue::number(1.0)}},
       qv::Outcome::Solved},
      {"second_order_poles", {{"a1", qv::InputValue::number(-1.7976931348623157e308)},
                              {"a2", qv::InputValue::number(-1.7976931348623157e308)}},
       qv::Outcome::Solved},
      {"second_order_poles", {{"a1", qv::InputValue::number(1e-170)}, {"a2", qv::InputValue::number(5e-324)}},
       qv::Outcome::Solved},
  };
  for (const auto& c : cases) {
    const qv::Answer a = qv::solve(model, c.key, c.in);
    EXPECT_EQ(a.outcome, c.outcome) << c.key << ": " << a.message;
    if (c.outcome == qv::Outcome::Solved) {
      ASSERT_TRUE(a.value) << c.key;
      EXPECT_TRUE(std::isfinite(*a.value)) << c.key;
    } else {
      EXPECT_FALSE(a.message.empty());
      EXPECT_LT(a.message.size(), 300u) << a.message;
    }
  }
}

TEST(FilterHardRoots, MultipleRootsAtLeastAsAccurateAsTheIterationAlone) {
  // Multiple and clustered roots: never farther from the true roots than the
  // iteration's own points, and where those stopped short of what the
  // multiplicity allows, within twice the spread rounding gives the roots.
  const auto& cases = cluster_cases();
  ASSERT_GE(cases.size(), 35u);
  for (const OracleCase& c : cases) {
    Answered answered;
    ASSERT_TRUE(answer_for(c, answered));
    const auto& [got, error, want] = answered;
    const Pairing pairing = best_pairing(got, want);
    const double bound = c.at("bound");
    EXPECT_LE(pairing.error, bound + rounding_slack(want, bound))
        << where(c) << ": error " << pairing.error << ", the iteration alone " << c.at("iterated");
    // The errors hold for the given polynomial and for one within a few
    // roundings of it: its coefficients nudged to spread the cluster most.
    const std::vector<cd> nudged = reference_roots(c, "nre", "nim");
    for (const std::vector<cd>* roots : {&want, &nudged}) {
      const Pairing paired = best_pairing(got, *roots);
      for (size_t i = 0; i < roots->size(); ++i) {
        const size_t j = paired.of[i];
        EXPECT_LE(std::abs(got[j] - (*roots)[i]), error[j] + rounding_slack(*roots, 0.0))
            << where(c) << (roots == &want ? "" : " nudged") << ": " << got[j] << " for " << (*roots)[i]
            << ", error " << error[j];
      }
    }
  }
}

TEST(FilterHardRoots, ButterworthZerosAndPolesThroughTheBodies) {
  const struct {
    int order;
    double fc;
    const char* btype;
    const char* zeros;
    const char* poles;
  } designs[] = {
      {3, 1000, "lowpass", "butterworth3-lowpass-zeros", "butterworth3-lowpass-poles"},
      {4, 1000, "lowpass", "butterworth4-lowpass-zeros", "butterworth4-lowpass-poles"},
      {3, 1000, "highpass", "butterworth3-highpass-zeros", "butterworth3-lowpass-poles"},
      {4, 500, "highpass", "butterworth4-highpass-zeros", "butterworth4-highpass-poles"},
  };
  for (const auto& d : designs) {
    const std::string what = std::string(d.btype) + " order " + std::to_string(d.order);
    PyResult<PyValue> design =
        call(sp::proc_butterworth_design, {I(d.order), F(d.fc), F(8000), S(d.btype)});
    ASSERT_TRUE(design.ok()) << what << ": " << failure(design);
    const OracleCase& zc = cluster_case(d.zeros);
    const OracleCase& pc = cluster_case(d.poles);
    const std::vector<double> b = doubles(get(design.value(), "b"));
    const std::vector<double> a = doubles(get(design.value(), "a"));
    ASSERT_EQ(b, zc.list("c")) << what;
    ASSERT_EQ(a, pc.list("c")) << what;
    PyResult<PyValue> r = call(sp::proc_poles_zeros, {Floats(b), Floats(a)});
    ASSERT_TRUE(r.ok()) << what << ": " << failure(r);
    for (const auto& [key, oc] : {std::pair<const char*, const OracleCase*>{"zeros", &zc}, {"poles", &pc}}) {
      const std::vector<cd> got = complexes(get(r.value(), key));
      const std::vector<cd> want = reference_roots(*oc);
      ASSERT_EQ(got.size(), want.size()) << what << " " << key;
      const double bound = oc->at("bound");
      EXPECT_LE(best_pairing(got, want).error, bound + rounding_slack(want, bound))
          << what << " " << key << ", the iteration alone " << oc->at("iterated");
    }
    EXPECT_EQ(get(r.value(), "stability").str(), "stable") << what;
  }
}

TEST(FilterHardRoots, BothBodiesLetTheExactTestDecideAtRadiusOne) {
  // poles_zeros and second_order_poles on the same denominator, as the user
  // types it: where the rounded radius is 1.0 the poles may lie on the
  // circle or just inside it, and the verdict follows where they lie.
  const qv::Model& model = sp::registered_model();
  const struct {
    const char* a;
    double a1, a2;
    bool rounds_to_one;  // the largest radius poles_zeros gives is 1.0
    const char* verdict;
  } cases[] = {
      {"1, \u22121.2, 0.9999999999999999", -1.2, 0.9999999999999999, false, "stable"},
      {"1, -1, 0.9999999999999999", -1.0, 0.9999999999999999, true, "stable"},
      {"1, 1.6, 0.9999999999999999", 1.6, 0.9999999999999999, true, "stable"},
      {"1, 0.5, 0.9999999999999999", 0.5, 0.9999999999999999, true, "stable"},
      {"1, -0.3, 0.9999999999999999", -0.3, 0.9999999999999999, true, "stable"},
      {"1, -1.2, 1", -1.2, 1.0, true, "unstable"},
      {"1, -1, 1", -1.0, 1.0, true, "unstable"},
      {"1, -2, 1", -2.0, 1.0, true, "unstable"},
      {"1, 0, 1.0000000000000002", 0.0, 1.0000000000000002, false, "unstable"},
  };
  for (const auto& c : cases) {
    const std::vector<qv::GivenInput> filter = {{"b", qv::InputValue::text("1")}, {"a", qv::InputValue::text(c.a)}};
    const std::vector<qv::GivenInput> second = {{"a1", qv::InputValue::number(c.a1)},
                                                {"a2", qv::InputValue::number(c.a2)}};
    const qv::Answer pz = qv::solve(model, "poles_zeros", filter);
    const qv::Answer so = qv::solve(model, "second_order_poles", second);
    for (const qv::Answer* ans : {&pz, &so}) {
      ASSERT_EQ(ans->outcome, qv::Outcome::Solved) << c.a << ": " << ans->message;
      std::string verdict;
      for (const qv::ValueEntry& v : ans->values)
        if (v.symbol == "stability") verdict = qv::json_write(v.value);
      EXPECT_EQ(verdict, "\"" + std::string(c.verdict) + "\"") << c.a << (ans == &pz ? " poles_zeros" : " second_order_poles");
    }
    ASSERT_TRUE(pz.value);
    EXPECT_EQ(*pz.value == 1.0, c.rounds_to_one) << c.a << " radius " << *pz.value;
  }
}

}  // namespace
}  // namespace filter_hard_roots_test
