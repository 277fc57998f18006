// Subscripts, item assignment, slices, membership and loop iteration.
#include <functional>
#include <limits>
#include <optional>

#include "qv_engine/runtime/containers.h"
#include "strings_support.h"

namespace qv::strtest {
namespace containers_test {
namespace {

// One read by subscript. Reading leaves the container as it was, so several rows can share one.
struct GetCase {
  const char* what;
  PyValue container;
  PyValue index;
  // The repr of the item, or "!" with the error kind; "!Index" rows give no message text.
  const char* expected;
};

// A negative index counts from the end: on three items -1 becomes 2 and gives 30, while -4 becomes
// -1 and is out of range. True counts as 1 and gives 20, but 2.0 is refused although it is a whole
// number. Text is indexed by code point, so index 1 of "h\xc3\xa9llo" returns both bytes of the
// second character. An index too big for 64 bits is Unsupported, not Index.
TEST(Containers, GetItemTable) {
  PyValue list = L({I(10), I(20), I(30)});
  const GetCase cases[] = {
      {"last", list, I(-1), "30"},
      {"past end", list, I(3), "!Index"},
      {"before start", list, I(-4), "!Index"},
      {"bool index", list, B(true), "20"},
      {"float index", list, F(2.0), "!Type an integer is required"},
      {"big index", list, Big("100000000000000000000"), "!Unsupported an integer beyond 64 bits"},
      {"min index", list, I(std::numeric_limits<int64_t>::min()), "!Index"},
      {"code point", S("h\xc3\xa9llo"), I(1), "'\xc3\xa9'"},
      {"last char", S("h\xc3\xa9llo"), I(-1), "'o'"},
      {"empty str", S(""), I(0), "!Index"},
      {"tuple", T({I(1), I(2)}), I(-2), "1"},
      {"dict by value", D({{I(1), S("a")}}), F(1.0), "'a'"},
      {"dict missing int", D({{I(1), S("a")}}), I(2), "!Key 2"},
      {"dict missing str", D({{I(1), S("a")}}), S("x"), "!Key 'x'"},
      {"not subscriptable", I(5), I(0), "!Type object is not subscriptable"},
      {"set", SetOf({I(1)}), I(0), "!Type object is not subscriptable"},
  };
  for (const auto& c : cases) EXPECT_EQ(show(py_getitem(c.container, c.index)), c.expected) << c.what;
}

TEST(Containers, SetItem) {
  PyValue list = L({I(1), I(2), I(3)});
  // -1 resolves to position 2, the last of three.
  ASSERT_TRUE(py_setitem(list, I(-1), S("z")).ok());
  EXPECT_EQ(repr_value(list), "[1, 2, 'z']");
  // An index equal to the length is an error and does not append; the repr that follows shows the
  // list unchanged.
  EXPECT_EQ(show(py_setitem(list, I(3), I(0))), "!Index");
  EXPECT_EQ(repr_value(list), "[1, 2, 'z']");

  // A new key goes last; an existing key keeps its place and its first key object.
  PyValue d = D({{I(1), S("a")}, {I(2), S("b")}});
  ASSERT_TRUE(py_setitem(d, S("k"), I(0)).ok());
  ASSERT_TRUE(py_setitem(d, F(1.0), S("c")).ok());
  EXPECT_EQ(repr_value(d), "{1: 'c', 2: 'b', 'k': 0}");

  EXPECT_EQ(show(py_setitem(T({I(1)}), I(0), I(2))), "!Type object does not support item assignment");
  EXPECT_EQ(show(py_setitem(S("ab"), I(0), S("x"))), "!Type object does not support item assignment");
}

// The container written to is also the value stored, so the assignment reaches one box through two
// handles at once and must not keep hold of it while taking the value.
TEST(Containers, SetItemIntoItselfHoldsNoBorrow) {
  PyValue list = L({I(1)});
  ASSERT_TRUE(py_setitem(list, I(0), list).ok());
  PyValue d = D({});
  ASSERT_TRUE(py_setitem(d, S("me"), d).ok());
  auto inner = py_getitem(d, S("me"));
  ASSERT_TRUE(inner.ok());
  // Comparing boxes checks identity: the dict holds itself, not a copy with equal contents.
  EXPECT_EQ(inner.value().box(), d.box());
  // Break the cycles so the boxes are released.
  ASSERT_TRUE(py_setitem(list, I(0), I(0)).ok());
  ASSERT_TRUE(py_setitem(d, S("me"), I(0)).ok());
}

struct SliceCase {
  // nullopt is an omitted bound, which is not the same as 0: with step -1 an omitted start means
  // the last element.
  std::optional<int64_t> start, stop, step;
  const char* expected;
};

// Bounds are clamped to the list, then walked by the step. 4:1:-2 takes positions 4 and 2 and
// stops because 0 is past 1. In 1:-1:-1 the stop becomes 4, which lies above the start, so a
// downward walk yields nothing. A zero step is a Value error.
TEST(Containers, SliceTable) {
  PyValue five = L({I(0), I(1), I(2), I(3), I(4)});
  // As steps, the two limits leave the list after one element: kMax gives [0], and kMin, which
  // starts at the end, gives [4]. Negating kMin to count the elements would overflow.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const SliceCase cases[] = {
      {1, 3, std::nullopt, "[1, 2]"},
      {std::nullopt, std::nullopt, -1, "[4, 3, 2, 1, 0]"},
      {-2, std::nullopt, std::nullopt, "[3, 4]"},
      {10, std::nullopt, std::nullopt, "[]"},
      {3, 1, std::nullopt, "[]"},
      {4, 1, -2, "[4, 2]"},
      {std::nullopt, std::nullopt, 0, "!Value slice step cannot be zero"},
      {std::nullopt, std::nullopt, kMax, "[0]"},
      {std::nullopt, std::nullopt, kMin, "[4]"},
      {kMin, kMax, std::nullopt, "[0, 1, 2, 3, 4]"},
      {kMax, kMin, -1, "[4, 3, 2, 1, 0]"},
      {-100, 100, 2, "[0, 2, 4]"},
      {1, -1, -1, "[]"},
  };
  // The label prints an omitted bound as -999; the value plays no part in the slice.
  for (const auto& c : cases)
    EXPECT_EQ(show(py_slice(five, c.start, c.stop, c.step)), c.expected)
        << c.start.value_or(-999) << ":" << c.stop.value_or(-999) << ":" << c.step.value_or(-999);
}

// A slice of a str or tuple keeps its kind, and text is cut by code point: 1 to 3 of
// "h\xc3\xa9llo" is two characters in three bytes.
TEST(Containers, SliceKinds) {
  EXPECT_EQ(show(py_slice(S("abc"), std::nullopt, std::nullopt, -1)), "'cba'");
  EXPECT_EQ(show(py_slice(S("h\xc3\xa9llo"), 1, 3, std::nullopt)), "'\xc3\xa9l'");
  EXPECT_EQ(show(py_slice(T({I(1), I(2), I(3)}), 1, std::nullopt, std::nullopt)), "(2, 3)");
  // A dict is sliced as the list of its keys in insertion order.
  EXPECT_EQ(show(py_slice(D({{S("a"), I(1)}, {S("b"), I(2)}}), std::nullopt, std::nullopt, std::nullopt)),
            "['a', 'b']");
  EXPECT_EQ(show(py_slice(I(5), std::nullopt, std::nullopt, std::nullopt)), "!Type object is not iterable");
}

// For a str this is a substring test, so the empty str is found even in an empty one and a non-str
// operand is a Type error. A dict looks at its keys and not its values. Lists compare by value, so
// 2.0 is found in [1, 2].
TEST(Containers, Contains) {
  EXPECT_EQ(show(py_contains(S("abc"), S(""))), "True");
  EXPECT_EQ(show(py_contains(S(""), S(""))), "True");
  EXPECT_EQ(show(py_contains(S("a1"), I(1))), "!Type a str is required");
  EXPECT_EQ(show(py_contains(S("h\xc3\xa9llo"), S("\xc3\xa9l"))), "True");
  PyValue d = D({{S("k"), S("a")}});
  EXPECT_EQ(show(py_contains(d, S("a"))), "False");
  EXPECT_EQ(show(py_contains(d, S("k"))), "True");
  EXPECT_EQ(show(py_contains(L({I(1), I(2)}), F(2.0))), "True");
  EXPECT_EQ(show(py_contains(SetOf({I(1)}), I(3))), "False");
  EXPECT_EQ(show(py_contains(tuple_from_vec({}), I(3))), "False");
  EXPECT_EQ(show(py_contains(I(5), I(3))), "!Type object is not iterable");
}

// Runs an iterator to its end and returns the repr of each item. The callback runs after an item
// has been taken and before the next is asked for, with steps counted from 0, so a test can change
// the container at an exact point of the walk.
std::vector<std::string> drain(PyIter& it, const std::function<void(int)>& each = {}) {
  std::vector<std::string> seen;
  int step = 0;
  while (auto x = py_iter_next(it)) {
    seen.push_back(repr_value(*x));
    // The default callback is empty, and calling an empty std::function throws.
    if (each) each(step);
    ++step;
  }
  return seen;
}

// A list walk reads the live list by position at each step, so the 3 appended after the first item
// is still reached.
TEST(Containers, ListWalkSeesChanges) {
  PyValue list = L({I(1), I(2)});
  auto it = py_iter(list);
  ASSERT_TRUE(it.ok());
  // ASSERT returns from the function it stands in, so the lambda has to return void, and a failure
  // there ends the callback but not the test.
  auto seen = drain(it.value(), [&](int step) {
    if (step == 0) {
      ASSERT_TRUE(call(list, "append", {I(3)}).ok());
    }
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "3"}));

  // Removing an item before the cursor passes one over; replacing one ahead
  // of the cursor yields the new element.
  PyValue l2 = L({I(1), I(2), I(3), I(4)});
  auto it2 = py_iter(l2);
  ASSERT_TRUE(it2.ok());
  seen = drain(it2.value(), [&](int step) {
    if (step == 0) {
      // After the first item the cursor is 1. The list becomes [1, 2, 'new', 4] and then, without
      // the 1, ['2', 'new', 4] in positions 0 to 2, so position 1 is 'new' and the 2 is skipped.
      // Removing first would put 'new' in place of the 4.
      ASSERT_TRUE(py_setitem(l2, I(2), S("new")).ok());
      ASSERT_TRUE(call(l2, "remove", {I(1)}).ok());
    }
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "'new'", "4"}));
}

TEST(Containers, ListWalkCursorPastEnd) {
  PyValue list = L({I(1), I(2)});
  auto it = py_iter(list);
  ASSERT_TRUE(it.ok());
  EXPECT_EQ(drain(it.value()).size(), 2u);
  // The step that finds the end advances the cursor too: two items and one empty step make 3.
  EXPECT_EQ(it.value().cursor(), 3u);
  // With two more items the list is [1, 2, 'a', 'b']. The finished iterator resumes at position 3,
  // so it yields 'b' and passes over 'a'.
  ASSERT_TRUE(call(list, "append", {S("a")}).ok());
  ASSERT_TRUE(call(list, "append", {S("b")}).ok());
  auto next = py_iter_next(it.value());
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(repr_value(*next), "'b'");
}

TEST(Containers, ListWalkKeepsListAlive) {
  // Declared outside the block so that the iterator outlives the test's own handle on the list;
  // the walk then works only if the iterator keeps the list alive itself.
  std::optional<PyIter> it;
  {
    PyValue list = L({S("x")});
    auto r = py_iter(list);
    ASSERT_TRUE(r.ok());
    it = std::move(r).value();
  }
  auto x = py_iter_next(*it);
  ASSERT_TRUE(x.has_value());
  EXPECT_EQ(repr_value(*x), "'x'");
}

// Unlike a list, a dict is walked over keys gathered when the iterator is made, so key 2, added
// during the first step, is not seen. A str is likewise split into its code points, not its bytes.
TEST(Containers, CollectedWalksIgnoreChanges) {
  PyValue d = D({{I(1), I(0)}});
  auto it = py_iter(d);
  ASSERT_TRUE(it.ok());
  auto seen = drain(it.value(), [&](int) { ASSERT_TRUE(py_setitem(d, I(2), I(0)).ok()); });
  EXPECT_EQ(seen, (std::vector<std::string>{"1"}));
  auto s = py_iter(S("h\xc3\xa9"));
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(drain(s.value()), (std::vector<std::string>{"'h'", "'\xc3\xa9'"}));
  EXPECT_EQ(show(py_iter(I(3))), "!Type object is not iterable");
}

}  // namespace
}  // namespace containers_test
}  // namespace qv::strtest
