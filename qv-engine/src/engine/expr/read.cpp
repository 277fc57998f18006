// Reading expression trees from the model document's one-key JSON nodes.
#include <charconv>
#include <cmath>
#include <string_view>

#include "qv_engine/engine/expr/expr_tree.h"
#include "qv_engine/engine/solve/given.h"

namespace qv::expr {

namespace {

// Turns JSON nodes into expression trees by recursive descent and supplies the constructors those
// trees are built with. A node is recognised by the key it holds; lists of operands go through
// read_list, which calls back into read_node one level deeper, so nesting is bounded in one place.
// The first failure ends the reading and is passed up as text. The function table serves both
// ways, from name to function when reading and from function to name in messages.
struct NamedFunc {
  std::string_view name;
  Func func;
};
// The document's function names; LambertW is settled with its branch.
constexpr NamedFunc kFuncs[] = {
    {"sin", Func::Sin},     {"cos", Func::Cos},     {"tan", Func::Tan},     {"asin", Func::Asin},
    {"acos", Func::Acos},   {"atan", Func::Atan},   {"exp", Func::Exp},     {"expm1", Func::Expm1},
    {"log", Func::Log},     {"log1p", Func::Log1p}, {"Abs", Func::Abs},     {"sinh", Func::Sinh},
    {"cosh", Func::Cosh},   {"tanh", Func::Tanh},   {"LambertW", Func::LambertW0},
};

// A JSON number whose text reads as a finite double.
std::optional<double> read_finite_number(const Json& v) {
  if (!v.is_number()) return std::nullopt;
  std::optional<double> x = read_f64_text(v.number_text());
  if (!x || !std::isfinite(*x)) return std::nullopt;
  return x;
}

// Shortest decimal text without exponent (2 for 2.0).
std::string plain_decimal(double x) {
  // In fixed notation the largest double has 309 digits and a tiny one takes roughly 330
  // characters, so the buffer holds any value and the conversion's error code is not looked at.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

// Declared ahead because nodes and lists read each other.
Result<ExprTree> read_node(const Json& node, size_t depth);

Result<std::vector<ExprTree>> read_list(const Json& list, size_t depth) {
  if (!list.is_array()) return fail("bad list");
  std::vector<ExprTree> out;
  out.reserve(list.items().size());
  for (const Json& item : list.items()) {
    // The depth grows here and nowhere else; function arguments and operands all pass through this
    // call, so the limit in read_node covers every kind of nesting.
    Result<ExprTree> t = read_node(item, depth + 1);
    if (!t.ok()) return fail(t.error());
    out.push_back(std::move(t.value()));
  }
  return out;
}

Result<ExprTree> read_function(const Json& f, const Json& a, size_t depth) {
  // A name that is not a JSON string becomes an empty one, matches no table entry and is refused
  // below.
  std::string_view name = f.is_string() ? std::string_view(f.as_string()) : std::string_view();
  const NamedFunc* found = nullptr;
  for (const NamedFunc& nf : kFuncs)
    if (nf.name == name) found = &nf;
  if (!found) return fail("unsupported function " + std::string(name));
  Func func = found->func;
  // One argument means the principal branch; a second one selects the branch and must be a plain
  // number node holding 0 or -1. An expression that would merely evaluate to -1 is refused, since
  // the branch is settled while reading.
  if (func == Func::LambertW0) {
    if (!a.is_array() || a.items().empty() || a.items().size() > 2)
      return fail("bad LambertW arguments");
    if (a.items().size() == 2) {
      const Json& branch = a.items()[1];
      const Json* n = branch.is_object() ? branch.find("n") : nullptr;
      if (!n || !n->is_number()) return fail("bad LambertW branch");
      std::optional<double> k = read_f64_text(n->number_text());
      if (k && *k == 0.0) {
        func = Func::LambertW0;
      } else if (k && *k == -1.0) {
        func = Func::LambertWm1;
      } else {
        return fail("unsupported LambertW branch " +
                                       plain_decimal(k ? *k : NAN));
      }
    }
  }
  // The whole list is kept, so the branch of a LambertW stays behind as a second child while
  // evaluation uses the first.
  Result<std::vector<ExprTree>> args = read_list(a, depth);
  if (!args.ok()) return fail(args.error());
  // Evaluation needs a first argument; a node without one is refused here so
  // that no evaluation ever reaches for it.
  if (args.value().empty())
    return fail("function " + std::string(name) + " has no argument");
  return ExprTree::function(func, std::move(args.value()));
}

Result<ExprTree> read_node(const Json& node, size_t depth) {
  if (!node.is_object()) return fail("an expression node must be an object");
  // Checked before any descent, so a deeply nested document ends in a failure instead of
  // exhausting the stack.
  if (depth > kJsonMaxDepth) return fail("an expression is nested too deeply");
  // Keys are tried in a fixed order and the first match decides, so a node holding both "n" and
  // "+" is read as a number.
  if (const Json* n = node.find("n")) {
    std::optional<double> x = read_finite_number(*n);
    if (!x) return fail("bad number");
    return ExprTree::number(*x);
  }
  // A "k" that is not a string falls through to the later keys, as does a "q" that is not an
  // array; with no other known key the node ends as unknown.
  if (const Json* k = node.find("k"); k && k->is_string()) {
    const std::string& c = k->as_string();
    if (c == "e") return ExprTree::number(2.718281828459045);
    if (c == "pi") return ExprTree::number(3.141592653589793);
    return fail("unknown constant " + c);
  }
  if (const Json* q = node.find("q"); q && q->is_array()) {
    // Both elements are needed: a shorter list is refused rather than read
    // with a made-up denominator.
    if (q->items().size() < 2) return fail("bad ratio");
    double p = read_finite_number(q->items()[0]).value_or(0.0);
    double d = read_finite_number(q->items()[1]).value_or(1.0);
    return ExprTree::ratio(p, d);
  }
  if (const Json* c = node.find("c")) {
    if (!c->is_array() || c->items().size() < 2) return fail("bad complex");
    double re = read_finite_number(c->items()[0]).value_or(0.0);
    double im = read_finite_number(c->items()[1]).value_or(0.0);
    return ExprTree::complex(re, im);
  }
  if (const Json* s = node.find("s")) {
    if (!s->is_string()) return fail("bad symbol");
    return ExprTree::symbol(s->as_string());
  }
  if (const Json* terms = node.find("+")) {
    Result<std::vector<ExprTree>> l = read_list(*terms, depth);
    if (!l.ok()) return fail(l.error());
    return ExprTree::sum(std::move(l.value()));
  }
  if (const Json* factors = node.find("*")) {
    Result<std::vector<ExprTree>> l = read_list(*factors, depth);
    if (!l.ok()) return fail(l.error());
    return ExprTree::product(std::move(l.value()));
  }
  if (const Json* pw = node.find("^")) {
    Result<std::vector<ExprTree>> l = read_list(*pw, depth);
    if (!l.ok()) return fail(l.error());
    std::vector<ExprTree>& xs = l.value();
    if (xs.size() < 2) return fail("bad power");
    // The exponent is the last element and the base the one before it.
    ExprTree exponent = std::move(xs[xs.size() - 1]);
    ExprTree base = std::move(xs[xs.size() - 2]);
    return ExprTree::power(std::move(base), std::move(exponent));
  }
  const Json* f = node.find("f");
  const Json* a = node.find("a");
  if (f && a) return read_function(*f, *a, depth);
  return fail("unknown expression node");
}

}  // namespace

// These constructors set the fields their kind uses and leave the rest at the defaults of
// ExprTree. The fields a and b change meaning with the kind, so kind has to be looked at first.
ExprTree ExprTree::number(double x) {
  ExprTree t;
  t.kind = NodeKind::Number;
  t.a = x;
  return t;
}
// Numerator and denominator stay apart, undivided: eval_expr recognises a cube root by a
// denominator of exactly 3, which the rounded quotient would hide.
ExprTree ExprTree::ratio(double p, double q) {
  ExprTree t;
  t.kind = NodeKind::Ratio;
  t.a = p;
  t.b = q;
  return t;
}
ExprTree ExprTree::complex(double re, double im) {
  ExprTree t;
  t.kind = NodeKind::Complex;
  t.a = re;
  t.b = im;
  return t;
}
// Holds just the name; the value is looked up at evaluation.
ExprTree ExprTree::symbol(std::string name) {
  ExprTree t;
  t.kind = NodeKind::Symbol;
  t.name = std::move(name);
  return t;
}
ExprTree ExprTree::sum(std::vector<ExprTree> terms) {
  ExprTree t;
  t.kind = NodeKind::Sum;
  t.children = std::move(terms);
  return t;
}
ExprTree ExprTree::product(std::vector<ExprTree> factors) {
  ExprTree t;
  t.kind = NodeKind::Product;
  t.children = std::move(factors);
  return t;
}
// Base first, exponent second: evaluation and the estimates index the children in this order and
// refuse a power whose child count is not two.
ExprTree ExprTree::power(ExprTree base, ExprTree exponent) {
  ExprTree t;
  t.kind = NodeKind::Power;
  t.children.reserve(2);
  t.children.push_back(std::move(base));
  t.children.push_back(std::move(exponent));
  return t;
}
ExprTree ExprTree::function(Func f, std::vector<ExprTree> args) {
  ExprTree t;
  t.kind = NodeKind::Function;
  t.func = f;
  t.children = std::move(args);
  return t;
}

const char* func_name(Func f) {
  // The table's names view string literals, so data() is null-terminated and stays valid for the
  // whole run.
  for (const NamedFunc& nf : kFuncs)
    if (nf.func == f) return nf.name.data();
  // The lower branch of LambertW has no table entry and gets its name here.
  return "LambertW";
}

Result<ExprTree> read_expr(const Json& node) { return read_node(node, 0); }

// The items themselves start at depth 1, one deeper than a root read by read_expr.
Result<std::vector<ExprTree>> read_expr_list(const Json& list) { return read_list(list, 0); }

}  // namespace qv::expr
