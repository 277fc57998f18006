#pragma once
// The expression reader: formula text (with "^", "2x", "sin^2(x)", π, ...)
// to a SymExpr, through a rewrite into Python expression syntax, a tokenizer
// and parser after Python's expression grammar, and a conversion of the
// syntax tree that keeps the symbolic subset.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "qv_engine/symbolic/core/expr.h"

namespace qv {

// A SymExpr, or the message telling the user why the text was refused.
using ReadResult = std::variant<SymExpr, std::string>;
ReadResult read_expression(std::string_view text);

// Limits of the reader.
inline constexpr size_t kReaderMaxChars = 300;
inline constexpr int kReaderMaxFunctionPowers = 4;
inline constexpr uint64_t kReaderMaxWeight = 160;  // this weight and more is too complex
// Most calls of the parser's descent functions open at once; deeper text
// fails to parse. A bracket costs 8 of them and a sign or power 1, so the
// 300 characters the reader takes (at most 154 brackets deep with its
// rewrites) need at most about 1,240, and 1,300 frames fit in a 1 MiB stack
// even in an address-sanitized debug build.
inline constexpr int kParserMaxDepth = 1300;

// Every non-overlapping match of pattern replaced by template; the text
// unchanged when the replacement fails.
std::string regex_rewrite(std::string_view pattern, std::string_view templ, std::string_view text);
// ComplexInfinity or NaN anywhere in e?
bool expr_is_undefined(const SymExpr& e);

// ---- Tokens ----------------------------------------------------------------------

enum class ExprTokenKind : uint8_t { Number = 0, Name = 1, String = 2, Op = 3, End = 4 };
struct ExprToken {
  ExprTokenKind kind;
  std::string text;  // empty for String and End
};
std::optional<std::vector<ExprToken>> tokenize_expression(std::string_view text);

// ---- Syntax tree -------------------------------------------------------------------

enum class SyntaxKind : uint8_t { Integer, Float, Constant, Name, Binary, Unary, Call, Opaque };
struct SyntaxNode {
  SyntaxNode() = default;
  // Releases the children by a loop, so that no tree (a long chain of
  // operators is as deep as it is long) can exhaust the stack.
  ~SyntaxNode();
  SyntaxNode(const SyntaxNode&) = delete;
  SyntaxNode& operator=(const SyntaxNode&) = delete;

  SyntaxKind kind = SyntaxKind::Opaque;
  BigInt integer;                                 // Integer
  double number = 0.0;                            // Float
  std::string name;                               // Name, Call
  char32_t op = 0;                                // Binary: + - * / ^; Unary: + -
  std::unique_ptr<SyntaxNode> left, right;        // Binary; Unary uses left
  std::vector<std::unique_ptr<SyntaxNode>> args;  // Call
  uint64_t weight = 0;                            // Opaque: stored weight; Call: keyword weight
};
using SyntaxPtr = std::unique_ptr<SyntaxNode>;

std::optional<SyntaxPtr> parse_expression(const std::vector<ExprToken>& tokens);
// The weight of a tree, computed by a loop over its nodes.
uint64_t expr_node_count(const SyntaxNode& node);
std::optional<SyntaxPtr> read_number_literal(std::string_view text);
std::optional<std::string> strip_digit_underscores(std::string_view text);

// ---- Conversion -----------------------------------------------------------------

// source is the text handed to the reader, untrimmed (quoted in messages).
ReadResult tree_to_expr(const SyntaxNode& node, std::string_view source);
std::optional<double> exponent_magnitude(const SymExpr& e);

}  // namespace qv
