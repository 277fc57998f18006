// sorted (with and without a key), min and max.
#include <cmath>
#include <functional>
#include <random>

#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/sort.h"
#include "strings_support.h"

namespace qv::strtest {
namespace sort_test {
namespace {

// Checks sorted, keyed sorted, min and max by comparing the text from show(), which is the repr of
// a result or "!Kind message" for an error. Lambda and fn turn a C++ function into a callable
// value, which py_sorted_key applies to an item to get its sort key. Small cases compare whole
// results, while the large random inputs are checked neighbour by neighbour. The last test changes
// the shared work budget, so it must put the budget back before it ends.
class Lambda final : public PyCallable {
 public:
  explicit Lambda(std::function<PyResult<PyValue>(const PyValue&)> f) : f_(std::move(f)) {}
  PyResult<PyValue> call(std::span<const PyValue> args) override { return f_(args[0]); }

 private:
  std::function<PyResult<PyValue>(const PyValue&)> f_;
};
// The returned value owns the function, but not what the function captures by reference: such a
// variable has to outlive the calls.
PyValue fn(std::function<PyResult<PyValue>(const PyValue&)> f) {
  return function_value(std::make_unique<Lambda>(std::move(f)));
}

TEST(Sorting, SortedTable) {
  const double nan = std::nan("");
  struct C {
    const char* what;
    PyValue items;
    bool reverse;
    const char* expected;
  };
  // 1, 1.0 and True compare equal, so only their differing reprs show where each one went.
  const C cases[] = {
      {"ints", L({I(3), I(1), I(2)}), false, "[1, 2, 3]"},
      {"reverse", L({I(3), I(1), I(2)}), true, "[3, 2, 1]"},
      {"equal items reversed too", L({I(1), F(1.0)}), true, "[1.0, 1]"},
      {"stable", L({F(1.0), I(1), B(true), F(0.5)}), false, "[0.5, 1.0, 1, True]"},
      {"only None", L({N()}), false, "[None]"},
      {"empty", L({}), false, "[]"},
      {"str and int", L({S("a"), I(1)}), false, "!Type '<' not supported"},
      {"nan", L({F(nan), F(1.0)}), false, "!Unsupported nan"},
      {"nan among mixed", L({F(nan), I(1)}), false, "!Unsupported nan"},
      {"signed zeros stay in order", L({F(0.0), F(-0.0), F(-1.0)}), false, "[-1.0, 0.0, -0.0]"},
      {"strings by code point", L({S("b"), S("\xc3\xa9"), S("B"), S("a")}), false, "['B', 'a', 'b', '\xc3\xa9']"},
      {"tuples", L({T({I(1), I(2)}), T({I(1)}), T({I(0), I(9)})}), false, "[(0, 9), (1,), (1, 2)]"},
      {"str iterable", S("cab"), false, "['a', 'b', 'c']"},
      {"dict keys", D({{I(2), I(0)}, {I(1), I(0)}}), false, "[1, 2]"},
      {"not iterable", I(5), false, "!Type object is not iterable"},
      {"mixed numbers", L({Big("100000000000000000000"), F(1.5), I(-3), value_from_ratio(Rational(1, 2))}), false,
       "[-3, Fraction(1, 2), 1.5, 100000000000000000000]"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(py_sorted(c.items, c.reverse)), c.expected) << c.what;
}

TEST(Sorting, SortedKey) {
  PyValue identity = fn([](const PyValue& x) -> PyResult<PyValue> { return x; });
  // With a key, reverse keeps equal items in input order; without one, the table above expects the
  // same two items as [1.0, 1].
  EXPECT_EQ(show(py_sorted_key(L({I(1), F(1.0)}), identity, true)), "[1, 1.0]");
  EXPECT_EQ(show(py_sorted_key(L({I(2), I(3), I(1)}), identity, true)), "[3, 2, 1]");
  // A key that is not callable goes unnoticed on an empty list, since there is no item to call it
  // with.
  EXPECT_EQ(show(py_sorted_key(L({}), I(5), false)), "[]");
  EXPECT_EQ(show(py_sorted_key(L({I(1)}), I(5), false)), "!Type object is not callable");

  // The keys are -1, -3 and -2; ascending keys put 3 first, and the result holds the items, not
  // their keys.
  PyValue neg = fn([](const PyValue& x) { return py_unary_neg(x); });
  EXPECT_EQ(show(py_sorted_key(L({I(1), I(3), I(2)}), neg, false)), "[3, 2, 1]");

  int calls = 0;
  PyValue fails_on_two = fn([&](const PyValue& x) -> PyResult<PyValue> {
    ++calls;
    if (x.is(PyKind::Int) && x.as_int() == 2) return PyError::value("bad item");
    return x;
  });
  EXPECT_EQ(show(py_sorted_key(L({I(1), I(2), I(3)}), fails_on_two, false)), "!Value bad item");
  EXPECT_EQ(calls, 2);  // later items are not keyed

  // The items 1 and 2.0 could be compared with each other; the error comes from comparing their
  // keys, 1 and 's'.
  PyValue to_str = fn([](const PyValue& x) -> PyResult<PyValue> { return x.is(PyKind::Int) ? x : S("s"); });
  EXPECT_EQ(show(py_sorted_key(L({I(1), F(2.0)}), to_str, false)), "!Type '<' not supported");
}

TEST(Sorting, MergeSortIsStableOnLargeInputs) {
  // Pairs (key, serial): sorting by key must keep serials ascending within a key.
  std::mt19937_64 rng(7);
  std::vector<PyValue> items;
  // With 17 possible keys for 1000 items, some key must occur at least 59 times, so ties are
  // certain whatever the generator gives.
  for (int i = 0; i < 1000; ++i)
    items.push_back(tuple_from_vec({I(static_cast<int64_t>(rng() % 17)), I(i)}));
  PyValue list = list_from_vec(items);
  PyValue first = fn([](const PyValue& t) -> PyResult<PyValue> { return t.tuple().items[0]; });
  auto sorted = py_sorted_key(list, first, false);
  ASSERT_TRUE(sorted.ok());
  const auto& out = sorted.value().seq().items;
  ASSERT_EQ(out.size(), 1000u);
  // Neighbours suffice, because order carries along the list. Serials are distinct, so within one
  // key they must rise strictly.
  for (size_t i = 1; i < out.size(); ++i) {
    int64_t k0 = out[i - 1].tuple().items[0].as_int(), k1 = out[i].tuple().items[0].as_int();
    ASSERT_LE(k0, k1);
    if (k0 == k1) {
      ASSERT_LT(out[i - 1].tuple().items[1].as_int(), out[i].tuple().items[1].as_int());
    }
  }
  // Without a key: whole tuples, and floats with the fast path.
  auto plain = py_sorted(list, false);
  ASSERT_TRUE(plain.ok());
  std::vector<PyValue> floats;
  for (int i = 0; i < 777; ++i) floats.push_back(F(static_cast<double>(rng() % 1000) / 7.0));
  auto fs = py_sorted(list_from_vec(floats), false);
  ASSERT_TRUE(fs.ok());
  for (size_t i = 1; i < 777; ++i)
    ASSERT_LE(fs.value().seq().items[i - 1].as_float(), fs.value().seq().items[i].as_float());
}

TEST(Sorting, NaNInTheMiddleOfAManyItemSortReportsNan) {
  std::vector<PyValue> items;
  // Integers fall from 100 to 1, with the NaN in place of 43, away from both ends.
  for (int i = 0; i < 100; ++i) items.push_back(i == 57 ? F(std::nan("")) : I(100 - i));
  EXPECT_EQ(show(py_sorted(list_from_vec(items), false)), "!Unsupported nan");
}

TEST(Sorting, MinMax) {
  // With a count of 1 the sole argument is iterated; with 2, as further down, the arguments
  // themselves are compared.
  auto one = [](PyValue v, bool is_max) {
    std::vector<PyValue> a{std::move(v)};
    return show(py_min_max(a, 1, is_max));
  };
  EXPECT_EQ(one(L({}), true), "!Value min() arg is an empty sequence");
  EXPECT_EQ(one(L({}), false), "!Value min() arg is an empty sequence");
  // 3 and 3.0 tie, and the first one met is kept, for max as for min.
  EXPECT_EQ(one(L({I(1), I(3), F(3.0)}), true), "3");
  EXPECT_EQ(one(L({I(2), I(1), F(1.0)}), false), "1");
  EXPECT_EQ(one(L({N()}), true), "None");
  EXPECT_EQ(one(L({N(), I(1)}), true), "!Type '<' not supported");
  EXPECT_EQ(one(S("bca"), true), "'c'");
  EXPECT_EQ(one(I(4), true), "!Type object is not iterable");
  std::vector<PyValue> two{F(7.0), F(3.0)};
  EXPECT_EQ(show(py_min_max(two, 2, false)), "3.0");
  EXPECT_EQ(show(py_min_max(two, 2, true)), "7.0");
}

TEST(Sorting, MinMaxCountsWorkSteps) {
  WorkBudget& b = work_budget();
  WorkBudget saved = b;
  // Leaves room for exactly two more steps, whatever earlier tests have counted.
  b.limit = b.count + 2;
  std::vector<PyValue> a{L({I(1), I(2), I(3)})};
  EXPECT_EQ(show(py_min_max(a, 1, true)), "3");  // two comparisons
  // The call before has used up both steps, so even a single comparison now exceeds the limit.
  std::vector<PyValue> c{L({I(1), I(2)})};
  EXPECT_EQ(show(py_min_max(c, 1, true)), "!Unsupported work limit");
  // Sorting takes no steps.
  EXPECT_EQ(show(py_sorted(L({I(2), I(1)}), false)), "[1, 2]");
  b = saved;
}

}  // namespace
}  // namespace sort_test
}  // namespace qv::strtest
