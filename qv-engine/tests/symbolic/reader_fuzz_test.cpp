// Random and malformed formula texts: the reader answers every one with an
// expression or a message, and never crashes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qv_engine/symbolic/parse/reader.h"

namespace qv {
namespace reader_fuzz_test {
namespace {

// A small generator whose whole state is one 64-bit counter, stepped by a constant and then mixed.
// The same seed gives the same texts on each run, so a failing one can be reproduced.
struct SplitMix {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // n must not be zero, since the remainder would be undefined. The slight bias of % does not
  // matter here.
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }
};

// Whole tokens sit beside broken ones such as "1e" and "0b", and beside bytes that are not valid
// UTF-8: a lone continuation byte, 0xFF and a cut-off three-byte sequence.
const std::vector<std::string> kPieces = {
    "x", "y", "z", "t", "e", "pi", "1", "2", "0", "3.5", "1e5", "1e", "0x1f", "0b", "1_0", "_", "+", "-", "*",
    "/", "**", "^", "(", ")", "[", "]", "{", "}", ",", ":", ".", "...", "sin", "cos", "sqrt", "log", "ln",
    "arcsin", "sinh", "exp", "Abs", "lambda", "if", "else", "for", "in", "not", "and", "or", "is", "await",
    "'", "\"", "'''", "\\", "\n", "\r", "\t", " ", "#", "=", "==", "<", ">=", "//", "%", "@", "~", "|", "&",
    "\u03C0", "\u03B8", "\u00B2", "\u00B3", "\u2212", "\u00B7", "\u00D7", "\u03BB", "\u20AC", "j", "3j",
    "xy", "2x", ")(", "sin^2(", "**2(", "0**(-1)", "1/0", "\x80", "\xff", "\xe2\x88", "\v", "\x00"};

TEST(ReaderFuzz, EveryTextGetsAnAnswer) {
  SplitMix rng{20240611};
  const std::vector<std::string> seeds = {"3x^2 + 2x - 1", "sin^2(x) + cos\u00B2(x)", "(x+1)(x-1)", "xyz(2)",
                                          "sqrt(x**2 + y**2)/2", "exp(-t)*sin(2pi t)", "log(x, 2)", "1e400"};
  int expressions = 0;
  int messages = 0;
  // A quarter of the rounds, 1000, edit a seed formula, and the other 3000 string random pieces
  // together.
  for (int i = 0; i < 4000; ++i) {
    std::string text;
    if (i % 4 == 0) {
      // A valid formula with a few random edits.
      text = seeds[rng.below(seeds.size())];
      const size_t edits = 1 + rng.below(3);
      for (size_t k = 0; k < edits && !text.empty(); ++k) {
        // The position may equal the length, which lets an insertion append. Erasing and
        // overwriting need an existing byte, so they skip that position.
        const size_t at = rng.below(text.size() + 1);
        switch (rng.below(3)) {
          case 0:
            text.insert(at, kPieces[rng.below(kPieces.size())]);
            break;
          case 1:
            if (at < text.size()) text.erase(at, 1);
            break;
          default:
            if (at < text.size()) text[at] = static_cast<char>(rng.next() & 0xFF);
            break;
        }
      }
    } else {
      // Rounds with i % 50 == 1 may use up to 200 pieces, the others up to 24.
      const size_t n = 1 + rng.below(i % 50 == 1 ? 200 : 24);
      for (size_t k = 0; k < n; ++k) text += kPieces[rng.below(kPieces.size())];
    }
    ReadResult r = read_expression(text);
    if (r.index() == 0) {
      ++expressions;
      const SymExpr& e = std::get<SymExpr>(r);
      EXPECT_FALSE(expr_print(e).empty());
      // The clone must compare equal to its source, which walks the whole tree that was read.
      EXPECT_TRUE(expr_eq(e, expr_clone(e)));
    } else {
      ++messages;
      EXPECT_FALSE(std::get<std::string>(r).empty());
    }
  }
  // Both outcomes occur, so the texts reach past the first checks.
  EXPECT_GT(expressions, 100);
  EXPECT_GT(messages, 100);
}

}  // namespace
}  // namespace reader_fuzz_test
}  // namespace qv
