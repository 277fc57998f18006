// Every method name on every kind of receiver with awkward arguments: each
// call gives a value or an error, never a crash or an out-of-range read (the
// sanitizer build runs this too).
#include <limits>
#include <random>

#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/sort.h"
#include "strings_support.h"

namespace qv::strtest {
namespace method_sweep_test {
namespace {

// The two ends of the index range, where negating or adding to an index can overflow.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Builds new values on every call, so a caller can change one without affecting later calls. The
// text "a\xe2\x82" ends inside a three-byte UTF-8 sequence, which catches a decoder that reads on
// past the end.
std::vector<PyValue> receivers() {
  return {N(), B(true), I(kMin), Big("-36893488147419103232"), F(-0.0), F(std::nan("")),
          PyValue::from_complex(1, -0.0), S(""), S("a\xc3\xa9\xf0\x9f\x98\x80 \xce\xa3"), S("a\xe2\x82"),
          L({}), L({I(1), S("x"), F(2.5)}), T({}), T({I(1), I(1)}), D({}), D({{I(1), S("a")}, {S("k"), L({})}}),
          SetOf({}), SetOf({I(3), S("s")})};
}

// Arguments chosen to be wrong or extreme for many methods: 64-bit limits, a bigger integer,
// cut-off UTF-8 and empty containers. The dicts keyed by 97, the code point of "a", let translate
// find an entry, once with a valid str and once with a number far above any code point.
std::vector<PyValue> pool() {
  return {N(), B(false), I(0), I(-1), I(1), I(3), I(kMin), I(kMax), Big("100000000000000000000"), F(1.5),
          S(""), S("a"), S("\xc3\xa9"), S("\xe2\x82"), L({}), L({I(1), I(1)}), T({S("a"), I(2)}), T({}),
          D({{I(97), I(kMax)}}), D({{I(97), S("z")}}), SetOf({I(1)})};
}

// The list mixes names from different kinds, so most receivers also get names that are not theirs;
// the empty name and "nonsense" test the lookup itself.
const char* const kNames[] = {
    "join", "find", "index", "count", "startswith", "endswith", "replace", "split", "splitlines", "strip",
    "lstrip", "rstrip", "upper", "lower", "capitalize", "title", "ljust", "rjust", "center", "zfill", "isdigit",
    "isascii", "isalpha", "isupper", "islower", "isspace", "translate", "conjugate", "is_integer", "bit_length",
    "append", "extend", "insert", "remove", "pop", "popleft", "appendleft", "reverse", "copy", "clear", "add",
    "update", "discard", "get", "setdefault", "keys", "values", "items", "union", "intersection",
    "intersection_update", "difference", "difference_update", "symmetric_difference", "issubset", "issuperset",
    "isdisjoint", "sub", "degree", "", "nonsense"};

// With 18 receivers, 61 names and 24 trials this makes 26352 calls. A returned error is as good as
// a value; the test is that each call returns.
TEST(MethodSweep, EveryNameOnEveryKind) {
  // The fixed seed draws the same arguments on every run, so a failure can be repeated.
  std::mt19937 rng(11);
  const auto args_pool = pool();
  size_t calls = 0;
  for (size_t r = 0; r < receivers().size(); ++r) {
    for (const char* name : kNames) {
      for (int trial = 0; trial < 24; ++trial) {
        PyValue recv = receivers()[r];  // fresh: methods may change it
        std::vector<PyValue> args;
        // Cycles through 0 to 3 arguments, six trials of each.
        size_t n = trial % 4;
        for (size_t k = 0; k < n; ++k) args.push_back(args_pool[rng() % args_pool.size()]);
        auto res = py_call_method(recv, name, args);
        // Printing walks the whole result, so a damaged value is noticed here and not just a crash
        // inside the method.
        if (res.ok()) (void)repr_value(res.value());
        ++calls;
      }
    }
  }
  // Guards against a sweep that has become nearly empty after the lists or loops were changed.
  EXPECT_GT(calls, 10000u);
}

// Tries each receiver with each pool value as subscript, member and assignment key, then with
// extreme slices. Results are dropped because only a normal return matters.
TEST(MethodSweep, ContainerAccessWithAwkwardIndices) {
  const auto args_pool = pool();
  for (const PyValue& recv : receivers()) {
    for (const PyValue& key : args_pool) {
      (void)py_getitem(recv, key);
      (void)py_contains(recv, key);
      // Lists and dicts accept the write, so it goes to a clone; otherwise later keys and the
      // slices below would work on a changed receiver.
      PyValue fresh = recv.is(PyKind::List) || recv.is(PyKind::Dict) ? value_clone(recv) : recv;
      (void)py_setitem(fresh, key, I(0));
    }
    // Each bound is used as both start and stop, then with the stop omitted, so the limits meet
    // the limit steps from both sides.
    for (std::optional<int64_t> a : {std::optional<int64_t>(), std::optional<int64_t>(kMin),
                                     std::optional<int64_t>(-1), std::optional<int64_t>(kMax)})
      for (std::optional<int64_t> step : {std::optional<int64_t>(), std::optional<int64_t>(kMin),
                                          std::optional<int64_t>(kMax), std::optional<int64_t>(-2)}) {
        (void)py_slice(recv, a, a, step);
        (void)py_slice(recv, a, std::nullopt, step);
      }
    (void)py_sorted(recv, true);
    std::vector<PyValue> one{recv};
    (void)py_min_max(one, 1, true);
  }
}

}  // namespace
}  // namespace method_sweep_test
}  // namespace qv::strtest
