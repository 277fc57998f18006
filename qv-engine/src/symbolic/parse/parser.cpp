// Parser of formula tokens after Python's expression grammar. Arithmetic,
// names, numbers and calls of named functions become proper nodes; every
// other construct is checked and kept as one Opaque node with its weight.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "qv_engine/num/parse_float.h"
#include "qv_engine/symbolic/parse/reader.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

// Turns a token list into a syntax tree by recursive descent, one grammar level per function, from
// the loosest binding (star_named, expr) down to the tightest (primary, atom). The functions share
// one read position and one depth counter, and a nullopt from a level fails the whole parse, since
// nothing backtracks. Weights flow upwards: a construct that gets no proper node leaves only a
// weight computed from its parts. expr_node_count gives the weight of a subtree, during the parse
// and after it, and atom hands number tokens to read_number_literal.
constexpr std::array<std::string_view, 35> kKeywords = {
    "False", "None",     "True",  "and",    "as",     "assert", "async",  "await", "break",
    "class", "continue", "def",   "del",    "elif",   "else",   "except", "finally", "for",
    "from",  "global",   "if",    "import", "in",     "is",     "lambda", "nonlocal", "not",
    "or",    "pass",     "raise", "return", "try",    "while",  "with",   "yield"};

// The match is case-sensitive, so "true" is an ordinary name while "True" is a keyword.
bool is_keyword(std::string_view s) {
  return std::find(kKeywords.begin(), kKeywords.end(), s) != kKeywords.end();
}

// Saturating sum of weights (a weight can never wrap around).
uint64_t wadd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

// The operands are not attached: their weights must be summed before they are dropped, because the
// node keeps nothing else of them.
SyntaxPtr opaque(uint64_t weight) {
  auto n = std::make_unique<SyntaxNode>();
  n->kind = SyntaxKind::Opaque;
  n->weight = weight;
  return n;
}
// Stands for a literal whose value is not kept, such as True, a string, "..." or an imaginary
// number. It weighs 1 in expr_node_count.
SyntaxPtr constant() {
  auto n = std::make_unique<SyntaxNode>();
  n->kind = SyntaxKind::Constant;
  return n;
}
// Both operands must be non-null, because expr_node_count follows left and right of a Binary node
// without a check.
SyntaxPtr binary_node(char32_t op, SyntaxPtr l, SyntaxPtr r) {
  auto n = std::make_unique<SyntaxNode>();
  n->kind = SyntaxKind::Binary;
  n->op = op;
  n->left = std::move(l);
  n->right = std::move(r);
  return n;
}

using Opt = std::optional<SyntaxPtr>;

class Parser {
 public:
  explicit Parser(const std::vector<ExprToken>& t) : t_(t) {}

  // Accepts the input only if it is used up to the End token. A top-level comma makes a tuple, and
  // a trailing comma is allowed: "x, y" weighs 2 + 2 + 2 = 6 and "x," weighs 2 + 2 = 4.
  Opt whole() {
    if (at_end()) return std::nullopt;
    Opt first = star_named();
    if (!first) return std::nullopt;
    SyntaxPtr result = std::move(*first);
    if (is_op(",")) {
      uint64_t w = weight(*result);
      while (is_op(",")) {
        ++pos_;
        if (at_end()) break;
        Opt item = star_named();
        if (!item) return std::nullopt;
        w = wadd(w, weight(**item));
      }
      result = opaque(wadd(w, 2));
    }
    if (!at_end()) return std::nullopt;
    return result;
  }

 private:
  // Counts the calls of the descent functions that are open; too deep fails
  // the parse. Every function below that can be re-entered counts itself.
  class Depth {
   public:
    // The count rises before too_deep is asked, so a guard includes its own call. The destructor
    // lowers it on every return path, including the failing ones.
    explicit Depth(int& d) : d_(d) { ++d_; }
    ~Depth() { --d_; }
    bool too_deep() const { return d_ > kParserMaxDepth; }

   private:
    int& d_;
  };

  // Clamped to the last token, so a position past the end keeps showing that token instead of
  // reading outside the list. The list must not be empty, or size() - 1 would wrap around;
  // parse_expression checks this first.
  const ExprToken& cur() const { return t_[std::min(pos_, t_.size() - 1)]; }
  bool at_end() const { return cur().kind == ExprTokenKind::End; }
  bool is_op(const char* s) const { return cur().kind == ExprTokenKind::Op && cur().text == s; }
  bool is_name(const char* s) const { return cur().kind == ExprTokenKind::Name && cur().text == s; }
  // Looks ahead without moving. Unlike cur(), a position past the end is simply no match.
  bool is_op_at(size_t p, const char* s) const {
    return p < t_.size() && t_[p].kind == ExprTokenKind::Op && t_[p].text == s;
  }
  static uint64_t weight(const SyntaxNode& n) { return expr_node_count(n); }

  // One item of a tuple, list or similar: "*e", "name := value" or a plain expression. The starred
  // operand is read by binary_chain, so a comparison or "or" after it is not part of it.
  Opt star_named() {
    Depth d(depth_);
    if (d.too_deep()) return std::nullopt;
    if (is_op("*")) {
      ++pos_;
      Opt e = binary_chain();
      if (!e) return std::nullopt;
      return opaque(wadd(weight(**e), 2));
    }
    Opt e = expr();
    if (!e) return std::nullopt;
    if (is_op(":=")) {
      ++pos_;
      Opt v = expr();
      if (!v) return std::nullopt;
      return opaque(wadd(wadd(weight(**e), weight(**v)), 1));
    }
    return e;
  }

  // A lambda, a conditional expression or whatever or_test yields. The last part of both special
  // forms is read by expr again, so "a if c else b if d else e" groups to the right.
  Opt expr() {
    Depth d(depth_);
    if (d.too_deep()) return std::nullopt;
    if (is_name("lambda")) {
      ++pos_;
      uint64_t params = 0;
      // The loop ends at ":" or fails: the End token is neither a Name nor an Op, so a missing
      // colon cannot make it run on. Each name counts as a parameter, also one after "=", and a
      // number there is refused.
      while (!is_op(":")) {
        const ExprToken& tok = cur();
        if (tok.kind == ExprTokenKind::Name) {
          if (is_keyword(tok.text)) return std::nullopt;
          ++params;
        } else if (!(tok.kind == ExprTokenKind::Op &&
                     (tok.text == "*" || tok.text == "**" || tok.text == "," || tok.text == "/" || tok.text == "="))) {
          return std::nullopt;
        }
        ++pos_;
      }
      ++pos_;
      Opt body = expr();
      if (!body) return std::nullopt;
      // Doubling is checked on its own because wadd guards only sums. "lambda x, y: x" weighs 2
      // for the body, 4 for two names and 2 more, 8 in all.
      return opaque(wadd(wadd(weight(**body), params > UINT64_MAX / 2 ? UINT64_MAX : 2 * params), 2));
    }
    Opt a = or_test();
    if (!a) return std::nullopt;
    if (is_name("if")) {
      ++pos_;
      // The condition is read by or_test, which stops in front of "else".
      Opt c = or_test();
      if (!c) return std::nullopt;
      if (!is_name("else")) return std::nullopt;
      ++pos_;
      Opt b = expr();
      if (!b) return std::nullopt;
      return opaque(wadd(wadd(wadd(weight(**a), weight(**c)), weight(**b)), 1));
    }
    return a;
  }

  // The "or" level over the "and" level, in one frame: and-groups of
  // not_compare operands joined by "or". A single operand is itself; two or
  // more are Opaque with the sum of their weights + 2, at either level.
  Opt or_test() {
    // For "a and b or c" the and-group weighs 2 + 2 + 2 = 6, the "or" level adds c to make 8, and
    // the result weighs 10.
    Depth d(depth_);
    if (d.too_deep()) return std::nullopt;
    uint64_t or_w = 0;
    bool joined = false;
    for (;;) {
      Opt first = not_compare();
      if (!first) return std::nullopt;
      SyntaxPtr group = std::move(*first);
      if (is_name("and")) {
        uint64_t w = weight(*group);
        while (is_name("and")) {
          ++pos_;
          Opt next = not_compare();
          if (!next) return std::nullopt;
          w = wadd(w, weight(**next));
        }
        group = opaque(wadd(w, 2));
      }
      // Without any "or" the group is returned as it is, so plain arithmetic keeps its proper
      // nodes through this level.
      if (!joined && !is_name("or")) return group;
      joined = true;
      or_w = wadd(or_w, weight(*group));
      if (!is_name("or")) break;
      ++pos_;
    }
    return opaque(wadd(or_w, 2));
  }

  // A chain of comparisons is one flat node: "a < b < c" has operand weights 6 and two operators,
  // so it weighs 6 + 2 + 1 = 9. Without an operator the operand passes through unchanged.
  Opt not_compare() {
    Depth d(depth_);
    if (d.too_deep()) return std::nullopt;
    if (is_name("not")) {
      ++pos_;
      Opt e = not_compare();
      if (!e) return std::nullopt;
      return opaque(wadd(weight(**e), 2));
    }
    Opt first = binary_chain();
    if (!first) return std::nullopt;
    uint64_t w = weight(**first);
    uint64_t ops = 0;
    for (;;) {
      if (is_op("==") || is_op("!=") || is_op("<") || is_op(">") || is_op("<=") || is_op(">=") || is_name("in")) {
        ++pos_;
      } else if (is_name("is")) {
        ++pos_;
        // "is not" is two tokens but one operator, so ops grows by one for it.
        if (is_name("not")) ++pos_;
      } else if (is_name("not")) {
        ++pos_;
        // After an operand, "not" can only begin "not in"; anything else fails here.
        if (!is_name("in")) return std::nullopt;
        ++pos_;
      } else {
        break;
      }
      Opt next = binary_chain();
      if (!next) return std::nullopt;
      w = wadd(w, weight(**next));
      ++ops;
    }
    if (ops == 0) return first;
    return opaque(wadd(wadd(w, ops), 1));
  }

  // The binary operator at the read position: its level (0..3: bit-or,
  // bit-xor, bit-and, shift, kept Opaque; 4: sum; 5: term), or -1.
  int binary_op_level() const {
    if (cur().kind != ExprTokenKind::Op) return -1;
    const std::string& t = cur().text;
    if (t == "|") return 0;
    if (t == "^") return 1;
    if (t == "&") return 2;
    if (t == "<<" || t == ">>") return 3;
    if (t == "+" || t == "-") return 4;
    if (t == "*" || t == "/" || t == "//" || t == "%" || t == "@") return 5;
    return -1;
  }

  // Joins the two operands on top of the stack with the operator on top.
  static void reduce(std::vector<SyntaxPtr>& operands, std::vector<std::pair<int, std::string>>& ops) {
    // The right operand was pushed last, so it comes off first; swapping the two would turn a - b
    // into b - a.
    SyntaxPtr right = std::move(operands.back());
    operands.pop_back();
    SyntaxPtr left = std::move(operands.back());
    operands.pop_back();
    // One of + - * / (a one-character operator), or 0 for the others.
    const std::string& text = ops.back().second;
    const char op = text.size() == 1 && std::string_view("+-*/").find(text[0]) != std::string_view::npos ? text[0] : 0;
    // The operator character is copied before this pop, because text refers into the entry that
    // goes away here.
    ops.pop_back();
    if (op != 0) {
      operands.push_back(binary_node(static_cast<char32_t>(op), std::move(left), std::move(right)));
    } else {
      operands.push_back(opaque(wadd(wadd(weight(*left), weight(*right)), 2)));
    }
  }

  // The six binary levels, all left-associative, over factor operands, in
  // one frame: an operator first joins everything on the stack at its own
  // level or tighter.
  Opt binary_chain() {
    // For "a - b * c + d", "*" (5) is stacked over "-" (4). The "+" (4) then joins b * c first and
    // a - (b * c) second, and d is joined at the end.
    Depth d(depth_);
    if (d.too_deep()) return std::nullopt;
    std::vector<SyntaxPtr> operands;
    std::vector<std::pair<int, std::string>> ops;
    Opt first = factor();
    if (!first) return std::nullopt;
    operands.push_back(std::move(*first));
    // At this test there is one more operand than operators. Levels on the operator stack strictly
    // rise, so at most six operators wait at a time, however long the chain is.
    for (int level = binary_op_level(); level >= 0; level = binary_op_level()) {
      while (!ops.empty() && ops.back().first >= level) reduce(operands, ops);
      ops.emplace_back(level, cur().text);
      ++pos_;
      Opt next = factor();
      if (!next) return std::nullopt;
      operands.push_back(std::move(*next));
    }
    while (!ops.empty()) reduce(operands, ops);
    return std::move(operands.back());
  }

  // A sign or "~" binds looser than "**" on its right: "-x**2" reads the sign, then x**2 as its
  // operand, giving -(x**2).
  Opt factor() {
    Depth d(depth_);
    if (d.too_deep()) return std::nullopt;
    if (is_op("+") || is_op("-")) {
      const char32_t op = static_cast<char32_t>(cur().text[0]);
      ++pos_;
      Opt e = factor();
      if (!e) return std::nullopt;
      auto n = std::make_unique<SyntaxNode>();
      n->kind = SyntaxKind::Unary;
      n->op = op;
      n->left = std::move(*e);
      return n;
    }
    if (is_op("~")) {
      ++pos_;
      Opt e = factor();
      if (!e) return std::nullopt;
      return opaque(wadd(weight(**e), 2));
    }
    if (is_name("await")) return std::nullopt;
    Opt p = primary();
    if (!p) return std::nullopt;
    if (is_op("**")) {
      ++pos_;
      // The exponent is read by factor, not primary. That allows a sign in "2**-1" and groups
      // "2**3**2" as 2**(3**2).
      Opt r = factor();
      if (!r) return std::nullopt;
      // Power is stored as '^'. This cannot be confused with the bit-xor token "^", which reduce
      // turns into an Opaque node.
      return binary_node('^', std::move(*p), std::move(*r));
    }
    return p;
  }

  // Called with the read position at "for" and the element already parsed; the closing bracket is
  // left to the caller. "x for x in y" weighs 2 + 1 for the element and 2 + 2 + 1 for the clause,
  // 8 in all.
  Opt comprehension(SyntaxPtr element) {
    Depth d(depth_);
    if (d.too_deep()) return std::nullopt;
    uint64_t w = wadd(weight(*element), 1);
    while (is_name("for")) {
      ++pos_;
      // The target is read by binary_chain because a looser level would take the "in" as a
      // comparison.
      Opt target = binary_chain();
      if (!target) return std::nullopt;
      if (!is_name("in")) return std::nullopt;
      ++pos_;
      // Read by or_test rather than expr, so a following "if" starts a condition and not a
      // conditional expression.
      Opt iter = or_test();
      if (!iter) return std::nullopt;
      w = wadd(wadd(wadd(w, weight(**target)), weight(**iter)), 1);
    }
    while (is_name("if")) {
      ++pos_;
      Opt cond = or_test();
      if (!cond) return std::nullopt;
      w = wadd(w, weight(**cond));
    }
    return opaque(w);
  }

  // The smallest units: names, literals and bracketed forms. It does not look at what follows, as
  // subscripts, attributes and calls are added by primary.
  Opt atom() {
    Depth d(depth_);
    if (d.too_deep()) return std::nullopt;
    const ExprToken& tok = cur();
    switch (tok.kind) {
      case ExprTokenKind::Name: {
        // These three are also in kKeywords, so they must be tested before is_keyword refuses the
        // name.
        if (tok.text == "True" || tok.text == "False" || tok.text == "None") {
          ++pos_;
          return constant();
        }
        if (is_keyword(tok.text)) return std::nullopt;
        auto n = std::make_unique<SyntaxNode>();
        n->kind = SyntaxKind::Name;
        n->name = tok.text;
        ++pos_;
        return n;
      }
      // Adjacent strings are one literal, as in Python, so a run of them yields a single constant
      // of weight 1.
      case ExprTokenKind::String:
        while (cur().kind == ExprTokenKind::String) ++pos_;
        return constant();
      case ExprTokenKind::Number: {
        Opt n = read_number_literal(tok.text);
        if (!n) return std::nullopt;
        ++pos_;
        return n;
      }
      case ExprTokenKind::End:
        return std::nullopt;
      case ExprTokenKind::Op:
        break;
    }
    if (is_op("...")) {
      ++pos_;
      return constant();
    }
    if (is_op("(")) {
      ++pos_;
      if (is_op(")")) {
        ++pos_;
        return opaque(2);
      }
      Opt e = star_named();
      if (!e) return std::nullopt;
      if (is_op(")")) {
        ++pos_;
        // Plain parentheses leave no node and no weight of their own; the grouping survives only
        // in the shape of the tree.
        return e;
      }
      if (is_name("for")) {
        Opt c = comprehension(std::move(*e));
        if (!c || !is_op(")")) return std::nullopt;
        ++pos_;
        return c;
      }
      if (!is_op(",")) return std::nullopt;
      uint64_t w = weight(**e);
      while (is_op(",")) {
        ++pos_;
        // Allows the trailing comma, so "(a,)" is a tuple of weight 2 + 2 = 4 while "(a)" is just
        // a.
        if (is_op(")")) break;
        Opt item = star_named();
        if (!item) return std::nullopt;
        w = wadd(w, weight(**item));
      }
      if (!is_op(")")) return std::nullopt;
      ++pos_;
      return opaque(wadd(w, 2));
    }
    if (is_op("[")) {
      ++pos_;
      uint64_t w = 0;
      // Testing for "]" at the top accepts both "[]", with weight 2, and a trailing comma.
      while (!is_op("]")) {
        Opt item = star_named();
        if (!item) return std::nullopt;
        if (is_name("for")) {
          Opt c = comprehension(std::move(*item));
          if (!c) return std::nullopt;
          w = wadd(w, weight(**c));
          break;
        }
        w = wadd(w, weight(**item));
        if (!is_op(",")) break;
        ++pos_;
      }
      if (!is_op("]")) return std::nullopt;
      ++pos_;
      return opaque(wadd(w, 2));
    }
    if (is_op("{")) {
      ++pos_;
      uint64_t w = 0;
      // Sets and dicts share this loop, told apart only by a ":" after an item. "{a: b}" weighs 2
      // + 2 + 1 = 5 and "{}" weighs 1.
      while (!is_op("}")) {
        if (is_op("**")) ++pos_;
        Opt item = star_named();
        if (!item) return std::nullopt;
        SyntaxPtr last = std::move(*item);
        if (is_op(":")) {
          ++pos_;
          Opt value = expr();
          if (!value) return std::nullopt;
          // The key's weight is added now and the value takes its place in last, so a dict
          // comprehension passes the value as its element and the key is still counted once.
          w = wadd(w, weight(*last));
          last = std::move(*value);
        }
        if (is_name("for")) {
          Opt c = comprehension(std::move(last));
          if (!c) return std::nullopt;
          w = wadd(w, weight(**c));
          break;
        }
        w = wadd(w, weight(*last));
        if (!is_op(",")) break;
        ++pos_;
      }
      if (!is_op("}")) return std::nullopt;
      ++pos_;
      return opaque(wadd(w, 1));
    }
    return std::nullopt;
  }

  // An optional slice part: absent before ':', ',' and ']'.
  bool optional_slice_expr(uint64_t& w) {
    // An absent part is a success that leaves w alone; false means only that an expression was
    // there and could not be parsed.
    if (is_op(":") || is_op(",") || is_op("]")) return true;
    Opt e = expr();
    if (!e) return false;
    w = wadd(w, weight(**e));
    return true;
  }

  // Applies subscripts, attributes and calls from left to right, each wrapping the object read so
  // far, until no such suffix follows.
  Opt primary() {
    Depth d(depth_);
    if (d.too_deep()) return std::nullopt;
    Opt a = atom();
    if (!a) return std::nullopt;
    SyntaxPtr obj = std::move(*a);
    for (;;) {
      if (is_op("[")) {
        ++pos_;
        // w starts with the object's weight. For "a[1:2]" that is 2, plus 1 for each bound, 1 for
        // the slice and 2 for the subscript, 7 in all.
        uint64_t w = weight(*obj);
        for (;;) {
          bool slice = false;
          if (is_op(":")) {
            slice = true;
          } else {
            Opt e = expr();
            if (!e) return std::nullopt;
            w = wadd(w, weight(**e));
          }
          while (is_op(":")) {
            slice = true;
            ++pos_;
            if (!optional_slice_expr(w)) return std::nullopt;
          }
          if (slice) w = wadd(w, 1);
          if (!is_op(",")) break;
          ++pos_;
          // A trailing comma, as in "a[1,]", ends the list here; otherwise the loop would demand
          // another expression.
          if (is_op("]")) break;
        }
        if (!is_op("]")) return std::nullopt;
        ++pos_;
        obj = opaque(wadd(w, 2));
      } else if (is_op(".")) {
        ++pos_;
        if (cur().kind != ExprTokenKind::Name || is_keyword(cur().text)) return std::nullopt;
        ++pos_;
        obj = opaque(wadd(weight(*obj), 2));
      } else if (is_op("(")) {
        ++pos_;
        // Three sums are kept apart: kw is stored in a Call node, star decides whether one can be
        // made, and positional_w is needed only if the call turns Opaque.
        uint64_t kw = 0;
        uint64_t star = 0;
        uint64_t positional_w = 0;
        bool seen_keyword = false;
        std::vector<SyntaxPtr> positional;
        while (!is_op(")")) {
          // Needs two tokens of lookahead, as a name alone could also start a positional argument.
          // The operator text must be exactly "=", so "k == 1" is read as an expression.
          if (cur().kind == ExprTokenKind::Name && is_op_at(pos_ + 1, "=")) {
            pos_ += 2;
            Opt v = expr();
            if (!v) return std::nullopt;
            kw = wadd(kw, wadd(weight(**v), 1));
            seen_keyword = true;
          } else if (is_op("*")) {
            ++pos_;
            Opt v = expr();
            if (!v) return std::nullopt;
            star = wadd(star, wadd(weight(**v), 2));
          } else if (is_op("**")) {
            ++pos_;
            Opt v = expr();
            if (!v) return std::nullopt;
            star = wadd(star, wadd(weight(**v), 1));
            seen_keyword = true;
          } else {
            Opt v = expr();
            if (!v) return std::nullopt;
            if (is_name("for")) {
              Opt c = comprehension(std::move(*v));
              if (!c) return std::nullopt;
              star = wadd(star, weight(**c));
            } else {
              // A positional argument after "k=v" or "**d" is refused, as in Python.
              if (seen_keyword) return std::nullopt;
              positional_w = wadd(positional_w, weight(**v));
              positional.push_back(std::move(*v));
            }
          }
          if (!is_op(",")) break;
          ++pos_;
        }
        if (!is_op(")")) return std::nullopt;
        ++pos_;
        // Zero works as "no starred or comprehension argument" because each of them adds at least
        // 1 to star. Only a call on a plain name becomes a Call; "a.b(x)" and "f(x)(y)" end up
        // Opaque.
        if (star == 0 && obj->kind == SyntaxKind::Name) {
          auto call = std::make_unique<SyntaxNode>();
          call->kind = SyntaxKind::Call;
          call->name = std::move(obj->name);
          call->args = std::move(positional);
          // Only the keyword weight is stored, since expr_node_count visits args itself. "f(x,
          // k=1)" weighs 3 + 2 for the keyword + 2 for x = 7, the same sum the Opaque branch would
          // give.
          call->weight = kw;
          obj = std::move(call);
        } else {
          obj = opaque(wadd(wadd(wadd(wadd(kw, star), positional_w), weight(*obj)), 1));
        }
      } else {
        return obj;
      }
    }
  }

  const std::vector<ExprToken>& t_;
  size_t pos_ = 0;
  int depth_ = 0;
};

// Letters count as digits here because strip_digit_underscores serves hexadecimal literals too.
bool is_hex_char(char c) { return utf8::is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::optional<SyntaxPtr> parse_expression(const std::vector<ExprToken>& tokens) {
  // Parser::cur needs at least one token.
  if (tokens.empty()) return std::nullopt;
  Parser p(tokens);
  return p.whole();
}

// Frees the tree with a list on the heap instead of nested destructor calls. Depth does not bound
// the tree's height: binary_chain loops, so a long sum "x+x+x+..." is a chain leaning left with
// one level per operator.
SyntaxNode::~SyntaxNode() {
  if (!left && !right && args.empty()) return;
  std::vector<SyntaxPtr> pending;
  auto detach = [&pending](SyntaxNode& n) {
    if (n.left) pending.push_back(std::move(n.left));
    if (n.right) pending.push_back(std::move(n.right));
    for (SyntaxPtr& a : n.args) {
      if (a) pending.push_back(std::move(a));
    }
    n.args.clear();
  };
  detach(*this);
  while (!pending.empty()) {
    SyntaxPtr n = std::move(pending.back());
    pending.pop_back();
    // Once its children are moved out, n is a leaf, and its own destructor returns at the first
    // test when the loop body ends.
    detach(*n);
  }
}

// The weight is the sum over the nodes of what each adds itself: 1 for a
// number or constant, 2 for a name, a binary or a unary node, 3 plus the
// keyword weight for a call, the stored weight for an Opaque node.
uint64_t expr_node_count(const SyntaxNode& root) {
  uint64_t w = 0;
  // An explicit stack for the same reason as in the destructor. For "2*x+1" the sum adds 2, the
  // product 2, and the leaves 1, 2 and 1, which makes 8.
  std::vector<const SyntaxNode*> todo{&root};
  while (!todo.empty()) {
    const SyntaxNode& n = *todo.back();
    todo.pop_back();
    switch (n.kind) {
      case SyntaxKind::Integer:
      case SyntaxKind::Float:
      case SyntaxKind::Constant:
        w = wadd(w, 1);
        break;
      case SyntaxKind::Name:
        w = wadd(w, 2);
        break;
      case SyntaxKind::Binary:
        w = wadd(w, 2);
        todo.push_back(n.left.get());
        todo.push_back(n.right.get());
        break;
      case SyntaxKind::Unary:
        w = wadd(w, 2);
        todo.push_back(n.left.get());
        break;
      case SyntaxKind::Call:
        w = wadd(wadd(w, 3), n.weight);
        for (const SyntaxPtr& a : n.args) todo.push_back(a.get());
        break;
      case SyntaxKind::Opaque:
        w = wadd(w, n.weight);
        break;
    }
  }
  return w;
}

// Removes single underscores between digits: "1_000" gives "1000", while "_1", "1_" and "1__0"
// fail. Empty input gives an empty string, not a failure, so callers test for that themselves.
std::optional<std::string> strip_digit_underscores(std::string_view text) {
  if (!text.empty() && text.front() == '_') return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '_') {
      if (i == 0 || i + 1 >= text.size() || !is_hex_char(text[i - 1]) || !is_hex_char(text[i + 1])) {
        return std::nullopt;
      }
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

// Yields an Integer, a Float or, for an imaginary literal, a Constant; nullopt if the text is no
// number. Lowercasing first lets the code below test only "x", "e" and "j" for "0XFF", "1E5" and
// "2J".
std::optional<SyntaxPtr> read_number_literal(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
    const int radix = s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2;
    std::string_view rest = std::string_view(s).substr(2);
    // One underscore may follow the prefix, as in "0x_ff"; strip_digit_underscores would refuse it
    // at the front.
    if (!rest.empty() && rest.front() == '_') rest.remove_prefix(1);
    std::optional<std::string> digits = strip_digit_underscores(rest);
    if (!digits || digits->empty()) return std::nullopt;
    for (char c : *digits) {
      // Anything but a digit or letter gets 99, above every radix used here, so a "." fails the
      // same test as the 2 in "0b12". The digits must be proven here, since nothing reads a result
      // from set_str.
      int v = utf8::is_ascii_digit(c) ? c - '0' : (c >= 'a' && c <= 'z') ? c - 'a' + 10 : 99;
      if (v >= radix) return std::nullopt;
    }
    auto n = std::make_unique<SyntaxNode>();
    n->kind = SyntaxKind::Integer;
    n->integer.set_str(*digits, radix);
    return n;
  }
  if (!s.empty() && s.back() == 'j') {
    if (s.size() == 1) return std::nullopt;
    // The part before "j" must be readable as a number itself, but its value is dropped.
    if (!read_number_literal(std::string_view(s).substr(0, s.size() - 1))) return std::nullopt;
    return constant();
  }
  std::optional<std::string> stripped = strip_digit_underscores(s);
  if (!stripped || stripped->empty()) return std::nullopt;
  const std::string& d = *stripped;
  if (std::all_of(d.begin(), d.end(), utf8::is_ascii_digit)) {
    // Python allows leading zeros only for zero itself: "000" is read as 0 and "010" is refused.
    if (d.size() > 1 && d[0] == '0' && d.find_first_not_of('0') != std::string::npos) return std::nullopt;
    auto n = std::make_unique<SyntaxNode>();
    n->kind = SyntaxKind::Integer;
    n->integer.set_str(d, 10);
    return n;
  }
  // Splits mantissa and exponent: "1.5e-3" gives "1.5" and "-3", whose sign is then skipped to
  // test the digits.
  const size_t e = d.find('e');
  std::string_view mant = std::string_view(d).substr(0, e == std::string::npos ? d.size() : e);
  if (e != std::string::npos) {
    std::string_view ex = std::string_view(d).substr(e + 1);
    if (!ex.empty() && (ex.front() == '+' || ex.front() == '-')) ex.remove_prefix(1);
    if (ex.empty() || !std::all_of(ex.begin(), ex.end(), utf8::is_ascii_digit)) return std::nullopt;
  }
  if (mant.empty() || mant == "." || std::count(mant.begin(), mant.end(), '.') > 1) return std::nullopt;
  // Together with the tests above this keeps words such as "inf" and "nan" away from
  // parse_float_text.
  if (!std::all_of(mant.begin(), mant.end(), [](char c) { return utf8::is_ascii_digit(c) || c == '.'; })) return std::nullopt;
  if (mant.find('.') == std::string_view::npos && e == std::string::npos) return std::nullopt;
  std::optional<double> v = parse_float_text(d);
  if (!v) return std::nullopt;
  auto n = std::make_unique<SyntaxNode>();
  n->kind = SyntaxKind::Float;
  n->number = *v;
  return n;
}

}  // namespace qv
