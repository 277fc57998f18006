// The expression reader: rewrites hand-written formula text into Python
// expression syntax, parses it and converts the tree to a SymExpr.
#include <string>
#include <string_view>

#include "qv_engine/modules/re/re.h"
#include "qv_engine/num/parse_float.h"
#include "qv_engine/runtime/text.h"
#include "qv_engine/symbolic/parse/reader.h"
#include "qv_engine/text/text.h"

namespace qv {

namespace {

// Turns formula text as people write it into a SymExpr in one fixed sequence: replace symbols,
// move function powers behind their calls, split runs of letters, insert unwritten products, then
// tokenize, parse, weigh and convert. Each text step relies on the spelling left by the one
// before, so their order matters. A pattern step that fails leaves its text unchanged and the
// sequence goes on. Failures of the whole read come back as a message string in the ReadResult.
constexpr std::string_view kFunctionNames[] = {"arcsin", "arccos", "arctan", "sinh", "cosh", "tanh", "asin",
                                               "acos",   "atan",   "sqrt",   "sin",  "cos",  "tan",  "sec",
                                               "csc",    "cot",    "exp",    "log",  "ln"};
// These stand for values, so "(" after one means a product: "pi(x)" becomes "pi*(x)".
constexpr std::string_view kKeptNames[] = {"e", "x", "y", "z", "t", "pi"};
constexpr std::string_view kIdentifierPattern = "[A-Za-z_]+";
// The lookahead keeps an exponent whole: "2x" becomes "2*x", but "2e5" stays a number.
constexpr std::string_view kDigitBeforeLetter = R"((\d)\s*(?![eE][-+]?\d)([A-Za-z(]))";
constexpr std::string_view kParenBeforeOperand = R"(\)\s*([A-Za-z0-9(]))";

// Built once, on first use. Group 1 is the function name and group 2 the exponent; the leading \b
// keeps "sin" from matching inside a longer word.
const std::string& function_power_pattern() {
  static const std::string pattern = [] {
    std::string group;
    for (std::string_view n : kFunctionNames) {
      if (!group.empty()) group += '|';
      group += n;
    }
    return std::string(R"(\b()") + group + R"()\s*\*\*\s*(\d+)\s*\()";
  }();
  return pattern;
}

bool one_of(std::string_view s, std::span<const std::string_view> names) {
  for (std::string_view n : names) {
    if (n == s) return true;
  }
  return false;
}

// sin**2(x) to (sin(x))**2, at most kReaderMaxFunctionPowers times.
void rewrite_function_powers(std::string& text) {
  const PyValue pattern = re_compile_fixed(function_power_pattern());
  const RePattern& pat = re_pattern_of(pattern);
  // Each round searches the new text from the start. A nested power, as in "sin**2(cos**2(x))", is
  // copied along unchanged and found in a later round.
  for (int round = 0; round < kReaderMaxFunctionPowers; ++round) {
    PyResult<PyValue> m = re_match(pat, "search", std::string_view(text), 0);
    if (!m.ok() || !m.value().is(PyKind::Match)) return;
    const ReMatch& match = re_match_of(m.value());
    if (match.spans.size() < 3 || !match.spans[1].present || !match.spans[2].present) return;
    const size_t open = match.spans[0].end - 1;  // the match ends in "("
    int64_t depth = 0;
    size_t close = std::string::npos;
    for (size_t i = open; i < text.size(); ++i) {
      if (text[i] == '(') ++depth;
      if (text[i] == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    // Without a matching ")" the argument has no end, so the text is left as it stands.
    if (close == std::string::npos) return;
    const std::string_view name = std::string_view(text).substr(match.spans[1].start, match.spans[1].end - match.spans[1].start);
    const std::string_view digits = std::string_view(text).substr(match.spans[2].start, match.spans[2].end - match.spans[2].start);
    std::string out;
    out.append(text, 0, match.spans[0].start);
    out += '(';
    out.append(name);
    out.append(text, open, close + 1 - open);
    out += ")**";
    out.append(digits);
    out.append(text, close + 1, std::string::npos);
    // name and digits are views into text, so it may be replaced only after out is complete.
    text = std::move(out);
  }
}

// Keeps known names, splits runs of x, y, z, t and e into products, and
// marks a product before "(" after a kept or split name.
void rewrite_identifiers(std::string& text) {
  const PyValue pattern = re_compile_fixed(kIdentifierPattern);
  PyResult<std::vector<ReCaptures>> runs = re_collect_matches(re_pattern_of(pattern), text);
  if (!runs.ok()) return;
  std::string out;
  size_t last = 0;
  for (ReCaptures& cap : runs.value()) {
    // The positions refer to the original text, which is why the result grows in a separate
    // string.
    const size_t a = cap[0].start;
    const size_t b = cap[0].end;
    out.append(text, last, a - last);
    const std::string_view run = std::string_view(text).substr(a, b - a);
    const bool paren = b < text.size() && text[b] == '(';
    if (one_of(run, kKeptNames)) {
      out.append(run);
      if (paren) out += '*';
    } else if (one_of(run, kFunctionNames)) {
      // No "*" here, so "sin(x)" stays a call.
      out.append(run);
    } else if (run.find_first_not_of("xyzte") == std::string_view::npos) {
      // "xy(2)" becomes "x*y*(2)". A word with any other letter, such as "theta", is not split.
      for (size_t i = 0; i < run.size(); ++i) {
        if (i) out += '*';
        out += run[i];
      }
      if (paren) out += '*';
    } else {
      out.append(run);
    }
    last = b;
  }
  out.append(text, last, std::string::npos);
  // The captures are dropped only after the last use of their spans.
  for (ReCaptures& cap : runs.value()) drop_re_captures(cap);
  text = std::move(out);
}

}  // namespace

// If the substitution fails or gives no string, the text comes back unchanged.
std::string regex_rewrite(std::string_view pattern, std::string_view templ, std::string_view text) {
  const PyValue compiled = re_compile_fixed(pattern);
  PyResult<PyValue> r = re_sub(re_pattern_of(compiled), value_from_str(templ), text);
  if (!r.ok() || !r.value().is(PyKind::Str)) return std::string(text);
  return std::string(r.value().str());
}

// Searches the whole expression, so an undefined part deep inside a sum, power or argument counts
// too. The recursion follows the expression's depth, which the node makers in sym_detail limit.
bool expr_is_undefined(const SymExpr& e) {
  switch (e.kind()) {
    case SymKind::ComplexInfinity:
    case SymKind::NaN:
      return true;
    case SymKind::Add:
      for (const SymExpr& t : e.terms()) {
        if (expr_is_undefined(t)) return true;
      }
      return false;
    case SymKind::Mul:
      for (const SymExpr& f : e.factors()) {
        if (expr_is_undefined(f)) return true;
      }
      return false;
    case SymKind::Pow:
      return expr_is_undefined(e.base()) || expr_is_undefined(e.exponent());
    case SymKind::Func:
      return expr_is_undefined(e.arg());
    default:
      return false;
  }
}

ReadResult read_expression(std::string_view given) {
  const std::string_view trimmed = trim_white_space(given);
  // The length limit applies to the text as given, surrounding white space included.
  if (trimmed.empty() || char_count(given) > kReaderMaxChars) {
    return std::string("the expression is missing or too long");
  }
  std::string text(trimmed);
  replace_all(text, "^", "**");
  replace_all(text, "\u2212", "-");
  replace_all(text, "\u00B7", "*");
  replace_all(text, "\u00D7", "*");
  replace_all(text, "\u03C0", "pi");
  // Superscripts become powers before rewrite_function_powers runs, so a sine with a raised 2
  // before "(x)" also ends as "(sin(x))**2".
  replace_all(text, "\u00B2", "**2");
  replace_all(text, "\u00B3", "**3");
  replace_all(text, "\u03B8", "theta");
  replace_all(text, "{", "(");
  replace_all(text, "}", ")");
  replace_all(text, "[", "(");
  replace_all(text, "]", ")");

  // Must run before the product patterns: they would turn "sin**2(x)" into "sin**2*(x)", which no
  // longer matches as a function power.
  rewrite_function_powers(text);
  rewrite_identifiers(text);
  // "2xy(x+1)" arrives here as "2x*y*(x+1)" and leaves as "2*x*y*(x+1)".
  text = regex_rewrite(kDigitBeforeLetter, R"(\1*\2)", text);
  text = regex_rewrite(kParenBeforeOperand, R"()*\1)", text);

  std::optional<std::vector<ExprToken>> tokens = tokenize_expression(text);
  std::optional<SyntaxPtr> tree;
  if (tokens) tree = parse_expression(*tokens);
  if (!tree) return "cannot read the expression " + repr_str(given);
  // Weighed before the conversion, so a tree at or over the limit is refused without building any
  // SymExpr.
  if (expr_node_count(**tree) >= kReaderMaxWeight) return std::string("the expression is too complex");
  ReadResult r = tree_to_expr(**tree, given);
  // r may already hold an error message, so the kind is tested before the expression is looked at.
  if (std::holds_alternative<SymExpr>(r) && expr_is_undefined(std::get<SymExpr>(r))) {
    return std::string("the expression is undefined");
  }
  return r;
}

}  // namespace qv
