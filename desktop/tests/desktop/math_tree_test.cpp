// The formula tree checker: which trees pass and the message of the first
// problem of those that do not.
#include <gtest/gtest.h>

#include "desktop/math/formula_tree.h"

namespace math_tree_test {
namespace {

// A failed parse is only recorded here, with the text that caused it, and the function still
// returns r.value, so the caller goes on to check whatever that holds.
qv::Json parse(const std::string& text) {
  auto r = qv::json_parse(text);
  EXPECT_TRUE(r.ok) << text;
  return r.value;
}

// One table row: the tree as JSON text and the complete message expected for it, compared in full
// and not as a substring.
struct Case {
  const char* tree;
  const char* message;  // nullptr: the tree passes
};

TEST(MathTreeCheck, MessagesOfTheFirstProblem) {
  // The argument count in a message leaves out the head: ["^",["i","x"]] has two elements and
  // reports 1. Where a tree has several faults, the expected message fixes the order of checking:
  // ["f",["y"],["i"]] must name y, not the missing text of i. Among the spaces, 1e400 is beyond
  // the range of a double and is refused, while 1e-400, too small for one, passes.
  const Case cases[] = {
      // not nodes
      {"[]", "not a node: []"},
      {"5", "not a node: 5"},
      {"null", "not a node: null"},
      {"[5]", "not a node: [5]"},
      {R"j(["g",[5]])j", "not a node: 5"},
      // unknown heads and argument counts
      {R"j(["x"])j", "unknown node x with 0 arguments"},
      {R"j(["^",["i","x"]])j", "unknown node ^ with 1 arguments"},
      {R"j(["^_",["i","x"],["n","1"]])j", "unknown node ^_ with 2 arguments"},
      {R"j(["m",[],"("])j", "unknown node m with 2 arguments"},
      {R"j(["",["i","x"]])j", "unknown node  with 1 arguments"},
      {R"j(["gg",[]])j", "unknown node gg with 1 arguments"},
      {R"j(["f",["n","1"]])j", "unknown node f with 1 arguments"},
      {R"j(["q"])j", "unknown node q with 0 arguments"},
      {R"j(["a","hat",["i","x"],1])j", "unknown node a with 3 arguments"},
      {R"j(["d","(",")"])j", "unknown node d with 2 arguments"},
      {R"j(["L","∑",null])j", "unknown node L with 2 arguments"},
      {R"j(["_",["i","x"],["n","1"],["n","2"]])j", "unknown node _ with 3 arguments"},
      // rows, texts and spaces
      {R"j(["g"])j", "g: row"},
      {R"j(["g","x"])j", "g: row"},
      {R"j(["i"])j", "i: text"},
      {R"j(["i",5])j", "i: text"},
      {R"j(["t",null])j", "t: text"},
      {R"j(["s","x"])j", "s: em"},
      {R"j(["s"])j", "s: em"},
      {R"j(["s",1e400])j", "s: em"},
      {R"j(["s",1e-400])j", nullptr},
      {R"j(["s",-0.5])j", nullptr},
      // matrices
      {R"j(["m",5,"(",")"])j", "m: rows"},
      {R"j(["m",[5],"(",")"])j", "m: row"},
      {R"j(["m",[[["i"]]],"(",")"])j", "i: text"},
      {R"j(["m",[[["n","1"]]],5,")"])j", "m: text"},
      {R"j(["m",[[["n","1"]]],"(",")",5])j", nullptr},
      // delimiters, accents, big operators
      {R"j(["d",5,")",["n","1"]])j", "d: text"},
      {R"j(["d","(",5,["n","1"]])j", "d: text"},
      {R"j(["d","(",")",["i"]])j", "i: text"},
      {R"j(["a",5,["i","x"]])j", "a: text"},
      {R"j(["L",5,null,null])j", "L: text"},
      {R"j(["L","∑",null,null])j", nullptr},
      {R"j(["L","∑",5,null])j", "not a node: 5"},
      {R"j(["L","∑",null,["x"]])j", "unknown node x with 0 arguments"},
      // optional and extra arguments are not looked at
      {R"j(["f",["n","1"],["n","2"],0])j", nullptr},
      {R"j(["f",["n","1"],["n","2"],"no rule",5])j", nullptr},
      {R"j(["q",["i","x"],["n","3"],"extra"])j", nullptr},
      {R"j(["i","x",5])j", nullptr},
      {R"j(["g",[],5])j", nullptr},
      // walk order: the first failing child decides
      {R"j(["g",[["i","x"],["i"]]])j", "i: text"},
      {R"j(["^_",["i","x"],["s"],["y"]])j", "s: em"},
      {R"j(["f",["y"],["i"]])j", "unknown node y with 0 arguments"},
      {R"j(["q",["i","x"],[]])j", "not a node: []"},
  };
  for (const Case& c : cases) {
    auto got = desktop::check_formula_tree(parse(c.tree));
    if (c.message == nullptr) {
      // An empty result means the tree passed; if this fails, the unexpected message is printed
      // beside the tree.
      EXPECT_FALSE(got.has_value()) << c.tree << " -> " << got.value_or("");
    } else {
      // The next line dereferences the optional, so an empty one has to end the test here.
      ASSERT_TRUE(got.has_value()) << c.tree;
      EXPECT_EQ(*got, c.message) << c.tree;
    }
  }
}

TEST(MathTreeCheck, RealTreesOfTheModelDescriptionPass) {
  const char* trees[] = {
      R"j(["g",[["i","d"],["o","<"],["i","D"]]])j",
      R"j(["g",[["t","far field ("],["i","d"],["o","≥"],["i","one"],["t"," wavelength)"]]])j",
      R"j(["g",[["i","T"],["o","="],["f",["g",[["n","1"]]],["g",[["i","f"]]]],["p",","],["s",1.0],["i","ω"],["o","="],["n","2"],["i","π"],["i","f"]]])j",
      R"j(["g",[["i","s"],["r","["],["i","n"],["r","]"],["o","="],["L","∑",["g",[["i","m"],["o","="],["n","0"]]],["g",[["i","n"]]]],["i","h"],["r","["],["i","m"],["r","]"]]])j",
      R"j(["^",["d","(",")",["g",[["f",["g",[["n","4"],["i","π"],["i","d"],["i","f"]]],["g",[["i","c"]]]]]]],["g",[["n","2"]]]])j",
      R"j(["_",["i","f"],["g",[["i","s"],["p",","],["L","min",null,null]]]])j",
  };
  for (const char* t : trees) EXPECT_FALSE(desktop::check_formula_tree(parse(t)).has_value()) << t;
}

// A hand-built tree deeper than any document can hold is refused with a
// message instead of exhausting the stack.
TEST(MathTreeCheck, RefusesTreesNestedTooDeeply) {
  // The innermost node is valid by itself, which leaves the depth as the only reason to refuse the
  // tree.
  qv::Json tree = qv::Json::array({qv::Json::string("i"), qv::Json::string("x")});
  // Each pass wraps the tree as ["g",[tree]], adding one node but two arrays. The result is 10000
  // g nodes in 20000 arrays around the leaf, far past 256 whichever of the two is counted.
  for (int i = 0; i < 10000; ++i) {
    qv::Json list = qv::Json::array();
    list.push_back(std::move(tree));
    qv::Json row = qv::Json::array();
    row.push_back(qv::Json::string("g"));
    row.push_back(std::move(list));
    // The tree was moved from above and gets its new value here, ready for the next pass.
    tree = std::move(row);
  }
  auto got = desktop::check_formula_tree(tree);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, "nested deeper than 256 levels");
  // A deep value that is not a node is shown shortened, not written whole.
  qv::Json junk = qv::Json::array();
  // Starting from [], 1000 passes give 1001 nested arrays. The outermost has an array where a node
  // has its head text, so it is no node at any depth.
  for (int i = 0; i < 1000; ++i) {
    qv::Json outer = qv::Json::array();
    outer.push_back(std::move(junk));
    junk = std::move(outer);
  }
  // With value_or, a wrongly accepted value fails the comparison instead of dereferencing an empty
  // optional.
  EXPECT_EQ(desktop::check_formula_tree(junk).value_or(""), "not a node: [...]");
  // Unwind the deep values iteratively in the destructor's place.
  while (tree.is_array() && tree.items().size() == 2 && tree.items()[1].is_array() &&
         !tree.items()[1].items().empty()) {
    // The child is moved into a local first because the tree owns it: the assignment below then
    // discards just the emptied outer shell. The loop ends at ["i","x"], whose second element is a
    // string and not an array.
    qv::Json inner = std::move(tree.items()[1].items()[0]);
    tree = std::move(inner);
  }
  // Peels one array per pass and stops at the innermost [], which has no items.
  while (junk.is_array() && !junk.items().empty()) {
    qv::Json inner = std::move(junk.items()[0]);
    junk = std::move(inner);
  }
}

}  // namespace
}  // namespace math_tree_test
