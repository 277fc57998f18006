// List, tuple, dict and set methods, including calls whose argument is the
// receiver itself.
#include <limits>

#include "strings_support.h"

namespace qv::strtest {
namespace collection_methods_test {
namespace {

// One call on a fresh receiver: the result and the receiver afterwards.
struct Case {
  // Printed when a check fails, since a loop over rows gives the same source line for each.
  const char* what;
  // The call changes this value in place, so a row that mutates needs a receiver of its own.
  PyValue receiver;
  const char* method;
  std::vector<PyValue> args;
  // Text of the outcome: the repr of the returned value, or "!" and the error kind, followed by
  // the message where there is one to check, as in "!Key 'k'".
  const char* result;
  const char* after;  // repr of the receiver after the call
};

// The result is checked first and the same receiver is printed afterwards, so a row proves both
// what the call returned and what it left behind. For a failing call the second check shows that
// the receiver was not half changed. EXPECT lets the remaining rows run after a mismatch.
void run_table(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(show(call(c.receiver, c.method, c.args)), c.result) << c.what;
    EXPECT_EQ(repr_value(c.receiver), c.after) << c.what;
  }
}

// insert clamps its position while pop rejects one out of range: on three items, insert at -100
// goes to the front and at 100 to the end, but pop of 3 or -4 is an Index error. Items are
// compared by value across kinds, so counting 1 in [1, 1.0, True] gives 3. The names add, discard,
// popleft and appendleft work on lists too.
TEST(ListMethods, Table) {
  // The lowest int64 cannot be negated without overflow, so it tests the index arithmetic: insert
  // has to clamp it to 0 and pop has to refuse it.
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  // Some rows fix the order of the checks. insert with a float position and no item complains
  // about the position, not the missing item. pop on an empty list gives Index even for a str
  // argument, while the same argument on [1] gives Type.
  run_table({
      {"index of a in empty", L({}), "index", {S("a")}, "!Value 'a' is not in list", "[]"},
      {"index missing arg", L({}), "index", {}, "!Type index() missing an argument", "[]"},
      {"count by value", L({I(1), F(1.0), B(true)}), "count", {I(1)}, "3", "[1, 1.0, True]"},
      {"insert -100", L({I(1), I(2), I(3)}), "insert", {I(-100), I(0)}, "None", "[0, 1, 2, 3]"},
      {"insert 100", L({I(1), I(2), I(3)}), "insert", {I(100), I(0)}, "None", "[1, 2, 3, 0]"},
      {"insert min", L({I(1)}), "insert", {I(kMin), I(0)}, "None", "[0, 1]"},
      {"insert -1", L({I(1), I(2)}), "insert", {I(-1), I(0)}, "None", "[1, 0, 2]"},
      {"insert bad index first", L({}), "insert", {F(1.0)}, "!Type an integer is required", "[]"},
      {"insert missing item", L({}), "insert", {I(0)}, "!Type insert() missing an argument", "[]"},
      {"pop -1", L({I(1), I(2), I(3)}), "pop", {I(-1)}, "3", "[1, 2]"},
      {"pop 3 of 3", L({I(1), I(2), I(3)}), "pop", {I(3)}, "!Index", "[1, 2, 3]"},
      {"pop -4 of 3", L({I(1), I(2), I(3)}), "pop", {I(-4)}, "!Index", "[1, 2, 3]"},
      {"pop min", L({I(1)}), "pop", {I(kMin)}, "!Index", "[1]"},
      {"pop empty any arg", L({}), "pop", {S("x")}, "!Index", "[]"},
      {"pop no arg", L({I(1), I(2)}), "pop", {}, "2", "[1]"},
      {"pop non-int", L({I(1)}), "pop", {S("x")}, "!Type an integer is required", "[1]"},
      {"popleft", L({I(1), I(2)}), "popleft", {}, "1", "[2]"},
      {"popleft empty", L({}), "popleft", {}, "!Index", "[]"},
      {"appendleft", L({I(1)}), "appendleft", {I(0)}, "None", "[0, 1]"},
      {"remove first equal", L({I(1), I(2), I(1)}), "remove", {F(1.0)}, "None", "[2, 1]"},
      {"remove missing", L({I(1)}), "remove", {I(5)}, "!Value list.remove(x): x not in list", "[1]"},
      {"discard missing", L({I(1)}), "discard", {I(5)}, "None", "[1]"},
      {"discard", L({I(1), I(2)}), "discard", {I(1)}, "None", "[2]"},
      {"reverse", L({I(1), I(2), I(3)}), "reverse", {}, "None", "[3, 2, 1]"},
      {"clear", L({I(1)}), "clear", {}, "None", "[]"},
      {"add present", L({I(1)}), "add", {F(1.0)}, "None", "[1]"},
      {"add new", L({I(1)}), "add", {I(2)}, "None", "[1, 2]"},
      {"update", L({I(1)}), "update", {L({I(2), I(2), I(1)})}, "None", "[1, 2]"},
      {"extend str", L({}), "extend", {S("ab")}, "None", "['a', 'b']"},
      {"extend bad", L({I(1)}), "extend", {I(5)}, "!Type object is not iterable", "[1]"},
      {"append", L({}), "append", {S("x")}, "None", "['x']"},
      {"append missing", L({}), "append", {}, "!Type append() missing an argument", "[]"},
      {"surplus ignored", L({}), "append", {I(1), I(2)}, "None", "[1]"},
  });
}

// Here the receiver is its own argument, so a method that reads the argument while writing the
// receiver would see its own changes. The steps share one list and build on each other.
TEST(ListMethods, SelfAliasing) {
  PyValue l = L({I(1), I(2)});
  // The items have to be fixed before the first append; reading the growing list would never reach
  // its end. [1, 2] becomes [1, 2, 1, 2].
  ASSERT_TRUE(call(l, "extend", {l}).ok());
  EXPECT_EQ(repr_value(l), "[1, 2, 1, 2]");
  // update on a list adds just the items it does not hold yet, so giving it its own items changes
  // nothing, not even the duplicates.
  ASSERT_TRUE(call(l, "update", {l}).ok());
  EXPECT_EQ(repr_value(l), "[1, 2, 1, 2]");
  // The list is looked for among its own elements 1, 2, 1, 2, and no int equals a list.
  EXPECT_EQ(show(call(l, "count", {l})), "0");
  // The message includes the repr of the argument, which is the receiver itself here.
  EXPECT_EQ(show(call(l, "index", {l})), "!Value [1, 2, 1, 2] is not in list");
  // The copy has its own storage: the 9 appended to it must not show up in l.
  PyValue copy = call(l, "copy").value();
  ASSERT_TRUE(call(copy, "append", {I(9)}).ok());
  EXPECT_EQ(repr_value(l), "[1, 2, 1, 2]");
}

TEST(TupleMethods, Table) {
  // One tuple can serve all the rows because no call changes it; the last column repeats its
  // original repr each time.
  PyValue t = T({I(1), I(2), I(2)});
  run_table({
      {"index", t, "index", {I(2)}, "1", "(1, 2, 2)"},
      {"count", t, "count", {I(2)}, "2", "(1, 2, 2)"},
      {"no append", t, "append", {I(2)}, "!Unsupported method .append", "(1, 2, 2)"},
  });
}

// Keys are matched by value and keep insertion order, so 1.0 finds key 1, and keys() of {2: 0, 1:
// 0} is [2, 1]. setdefault needs its default when the key is missing: with one argument it is a
// Type error and stores nothing.
TEST(DictMethods, Table) {
  // In the update row, 3 is new and goes last, while 1.0 equals the existing key 1 and replaces
  // just its value: {1: 0, 2: 0} becomes {1: 5, 2: 0, 3: 1}, with the key still printed as 1.
  run_table({
      {"get missing", D({}), "get", {I(1)}, "None", "{}"},
      {"get default", D({}), "get", {I(1), I(7)}, "7", "{}"},
      {"get by value", D({{I(1), S("a")}}), "get", {F(1.0)}, "'a'", "{1: 'a'}"},
      {"pop default", D({}), "pop", {S("k"), I(0)}, "0", "{}"},
      {"pop missing", D({}), "pop", {S("k")}, "!Key 'k'", "{}"},
      {"pop", D({{I(1), I(2)}, {I(3), I(4)}}), "pop", {I(1)}, "2", "{3: 4}"},
      {"setdefault missing, one arg", D({}), "setdefault", {S("k")}, "!Type setdefault() missing an argument", "{}"},
      {"setdefault stores", D({}), "setdefault", {S("k"), I(1)}, "1", "{'k': 1}"},
      {"setdefault present", D({{S("k"), I(5)}}), "setdefault", {S("k"), I(1)}, "5", "{'k': 5}"},
      {"keys", D({{I(2), I(0)}, {I(1), I(0)}}), "keys", {}, "[2, 1]", "{2: 0, 1: 0}"},
      {"values", D({{I(2), I(0)}, {I(1), I(9)}}), "values", {}, "[0, 9]", "{2: 0, 1: 9}"},
      {"items", D({{I(2), I(0)}}), "items", {}, "[(2, 0)]", "{2: 0}"},
      {"clear", D({{I(2), I(0)}}), "clear", {}, "None", "{}"},
      {"update", D({{I(1), I(0)}, {I(2), I(0)}}), "update", {D({{I(3), I(1)}, {F(1.0), I(5)}})}, "None",
       "{1: 5, 2: 0, 3: 1}"},
      {"update non-dict", D({}), "update", {L({T({I(1), I(2)})})}, "!Unsupported dict.update with a non-dict", "{}"},
      {"unknown", D({}), "popitem", {}, "!Unsupported method .popitem", "{}"},
  });
}

TEST(DictMethods, ViewsAreSnapshotsAndSelfUpdate) {
  PyValue d = D({{I(1), S("a")}});
  // keys() and copy() are taken before d changes, so they must keep the single key 1 whatever
  // happens to d later.
  PyValue keys = call(d, "keys").value();
  PyValue copy = call(d, "copy").value();
  ASSERT_TRUE(call(d, "update", {d}).ok());  // reads a copy of itself first
  EXPECT_EQ(repr_value(d), "{1: 'a'}");
  // Key 2 is added after both snapshots, so it may appear in d alone.
  ASSERT_TRUE(call(d, "setdefault", {I(2), I(3)}).ok());
  EXPECT_EQ(repr_value(keys), "[1]");
  EXPECT_EQ(repr_value(copy), "{1: 'a'}");
  EXPECT_EQ(repr_value(d), "{1: 'a', 2: 3}");
}

// Sets keep insertion order, so pop removes the oldest item: {3, 1, 2} gives 3. Arguments are
// iterated before anything else happens: update with [2] and then 5 fails without adding the 2,
// and an unknown method given 5 reports that 5 is not iterable before it reports the name.
TEST(SetMethods, Table) {
  // In symmetric_difference, {1, 2} against [2, 3, 3] drops the shared 2 and keeps 3 once;
  // toggling for each occurrence would lose the 3 again. In intersection, [3, 1] leaves 1 and 3,
  // then the str "x" yields one item that is in neither, so the result is empty.
  run_table({
      {"pop oldest", SetOf({I(3), I(1), I(2)}), "pop", {}, "3", "{1, 2}"},
      {"pop empty", SetOf({}), "pop", {}, "!Key 'pop from an empty set'", "set()"},
      {"add", SetOf({I(1)}), "add", {I(2)}, "None", "{1, 2}"},
      {"add present", SetOf({I(1)}), "add", {F(1.0)}, "None", "{1}"},
      {"add missing", SetOf({}), "add", {}, "!Type add() missing an argument", "set()"},
      {"remove by value", SetOf({I(1), I(2)}), "remove", {F(2.0)}, "None", "{1}"},
      {"remove missing", SetOf({I(1)}), "remove", {S("x")}, "!Key 'x'", "{1}"},
      {"discard missing", SetOf({I(1)}), "discard", {I(5)}, "None", "{1}"},
      {"union order", SetOf({I(1), I(2)}), "union", {L({I(2), I(3)}), T({I(4), I(1)})}, "{1, 2, 3, 4}", "{1, 2}"},
      {"intersection none", SetOf({I(1), I(2)}), "intersection", {}, "{1, 2}", "{1, 2}"},
      {"intersection", SetOf({I(1), I(2), I(3)}), "intersection", {L({I(3), I(1)}), S("x")}, "set()", "{1, 2, 3}"},
      {"difference", SetOf({I(1), I(2), I(3)}), "difference", {L({I(2)}), SetOf({I(3)})}, "{1}", "{1, 2, 3}"},
      {"symmetric_difference", SetOf({I(1), I(2)}), "symmetric_difference", {L({I(2), I(3), I(3)})}, "{1, 3}",
       "{1, 2}"},
      {"symmetric_difference missing", SetOf({}), "symmetric_difference", {},
       "!Type symmetric_difference() missing an argument", "set()"},
      {"issubset empty", SetOf({}), "issubset", {S("ab")}, "True", "set()"},
      {"issubset missing", SetOf({}), "issubset", {}, "!Type issubset() missing an argument", "set()"},
      {"issubset", SetOf({I(1), I(2)}), "issubset", {L({I(2), I(1), I(0)})}, "True", "{1, 2}"},
      {"issuperset", SetOf({I(1), I(2)}), "issuperset", {L({I(2), I(3)})}, "False", "{1, 2}"},
      {"isdisjoint", SetOf({I(1), I(2)}), "isdisjoint", {L({I(3)})}, "True", "{1, 2}"},
      {"update", SetOf({I(1)}), "update", {L({I(1), I(2)}), S("a")}, "None", "{1, 2, 'a'}"},
      {"intersection_update", SetOf({I(1), I(2)}), "intersection_update", {L({I(2)})}, "None", "{2}"},
      {"difference_update", SetOf({I(1), I(2)}), "difference_update", {L({I(2)})}, "None", "{1}"},
      {"copy", SetOf({I(1)}), "copy", {}, "{1}", "{1}"},
      {"clear", SetOf({I(1)}), "clear", {}, "None", "set()"},
      {"unknown iterates first", SetOf({}), "frobnicate", {I(5)}, "!Type object is not iterable", "set()"},
      {"unknown", SetOf({}), "frobnicate", {}, "!Unsupported method set.frobnicate", "set()"},
      {"update fails first", SetOf({I(1)}), "update", {L({I(2)}), I(5)}, "!Type object is not iterable", "{1}"},
  });
}

// The same set is receiver and argument throughout. The order of the steps matters: the first
// three calls leave {1, 2} in place, and the last one empties it.
TEST(SetMethods, SelfAliasing) {
  PyValue s = SetOf({I(1), I(2)});
  ASSERT_TRUE(call(s, "update", {s}).ok());
  EXPECT_EQ(repr_value(s), "{1, 2}");
  ASSERT_TRUE(call(s, "intersection_update", {s}).ok());
  EXPECT_EQ(repr_value(s), "{1, 2}");
  // This returns a new set, so s still holds {1, 2} for the next step.
  EXPECT_EQ(show(call(s, "symmetric_difference", {s})), "set()");
  // The argument has to be read in full before items are removed, since removing from s also
  // removes from the argument.
  ASSERT_TRUE(call(s, "difference_update", {s}).ok());
  EXPECT_EQ(repr_value(s), "set()");
}

}  // namespace
}  // namespace collection_methods_test
}  // namespace qv::strtest
