/*
 * Recognises formula nodes, which are JSON arrays that start with a text head, and checks whole
 * trees of them. The check walks the tree recursively and stops at the first problem, returned as
 * a short message; no value means the tree is well formed. Each head has its own rule for the
 * number and kind of its arguments, which has to agree with how layout_formula reads them. The
 * layout code also uses the node test and the head lookup directly.
 */
#include "desktop/math/formula_tree.h"

#include <cmath>
#include <string_view>

#include "qv_engine/num/parse_float.h"

namespace desktop {

namespace {

// formula_head returns a reference, so its empty result needs an object that outlives the call.
const std::string kEmpty;

// Is v nested deeper than `limit` levels of arrays and objects?
bool deeper_than(const qv::Json& v, int limit) {
  // The limit drops by one per level and the walk ends once it is negative, so the recursion is
  // bounded however deep the value is. With limit 0 a plain number passes and [1] is already too
  // deep.
  if (limit < 0) return true;
  if (v.is_array()) {
    for (const auto& item : v.items())
      if (deeper_than(item, limit - 1)) return true;
  } else if (v.is_object()) {
    for (const auto& m : v.members())
      if (deeper_than(m.second, limit - 1)) return true;
  }
  return false;
}

bool finite_number(const qv::Json& v) {
  if (!v.is_number()) return false;
  auto d = qv::parse_float_text(v.number_text());
  return d.has_value() && std::isfinite(*d);
}

struct Checker {
  std::optional<std::string> node(const qv::Json& v, int depth) {
    // This test comes first because the code below reads a[0] as a text.
    if (!is_formula_node(v)) return "not a node: " + compact_json_text(v);
    if (depth > kFormulaMaxDepth)
      return "nested deeper than " + std::to_string(kFormulaMaxDepth) + " levels";
    const auto& a = v.items();
    const std::string& head = a[0].as_string();
    const size_t n = a.size() - 1;
    auto unknown = [&]() -> std::optional<std::string> {
      return "unknown node " + head + " with " + std::to_string(n) + " arguments";
    };
    auto text_error = [&]() -> std::optional<std::string> { return head + ": text"; };
    auto sub = [&](size_t i) { return node(a[i], depth + 1); };

    if (head.size() == 1) {
      switch (head[0]) {
        case 'i': case 'k': case 'n': case 'o': case 'p': case 'r': case 't':
          if (n < 1 || !a[1].is_string()) return text_error();
          return std::nullopt;
        case 'g':
          if (n < 1 || !a[1].is_array()) return std::string("g: row");
          for (const auto& child : a[1].items())
            if (auto e = node(child, depth + 1)) return e;
          return std::nullopt;
        case 's':
          if (n < 1 || !finite_number(a[1])) return std::string("s: em");
          return std::nullopt;
        case 'f':
          // Further arguments are allowed: the third, the flag for the bar, is not checked, and
          // the layout accepts any value there.
          if (n < 2) return unknown();
          if (auto e = sub(1)) return e;
          return sub(2);
        case 'q':
          if (n < 1) return unknown();
          if (auto e = sub(1)) return e;
          if (n >= 2) return sub(2);
          return std::nullopt;
        case '_': case '^':
          if (n != 2) return unknown();
          if (auto e = sub(1)) return e;
          return sub(2);
        case 'a':
          if (n != 2) return unknown();
          if (!a[1].is_string()) return text_error();
          return sub(2);
        case 'd':
          if (n != 3) return unknown();
          if (!a[1].is_string() || !a[2].is_string()) return text_error();
          return sub(3);
        case 'L':
          if (n != 3) return unknown();
          if (!a[1].is_string()) return text_error();
          // Null means no limit on that side, so it must not be checked as a node.
          if (!a[2].is_null())
            if (auto e = sub(2)) return e;
          if (!a[3].is_null()) return sub(3);
          return std::nullopt;
        case 'm':
          // The column mode is an optional fourth argument and is not checked; the layout falls
          // back to centring.
          if (n < 3) return unknown();
          if (!a[1].is_array()) return std::string("m: rows");
          for (const auto& row : a[1].items()) {
            if (!row.is_array()) return std::string("m: row");
            for (const auto& cell : row.items())
              if (auto e = node(cell, depth + 1)) return e;
          }
          if (!a[2].is_string() || !a[3].is_string()) return text_error();
          return std::nullopt;
        default:
          return unknown();
      }
    }
    if (head == "^_") {
      if (n != 3) return unknown();
      for (size_t i = 1; i <= 3; ++i)
        if (auto e = sub(i)) return e;
      return std::nullopt;
    }
    return unknown();
  }
};

}  // namespace

bool is_formula_node(const qv::Json& v) {
  return v.is_array() && !v.items().empty() && v.items()[0].is_string();
}

// Gives the empty text for anything that is not a node, so callers can compare heads without
// testing first.
const std::string& formula_head(const qv::Json& v) {
  return is_formula_node(v) ? v.items()[0].as_string() : kEmpty;
}

std::string compact_json_text(const qv::Json& v) {
  // Depth is measured before writing, so a very deep value ends up in a message as a placeholder
  // instead of being written out.
  if (deeper_than(v, 64)) return v.is_array() ? "[...]" : "{...}";
  return qv::json_write(v);
}

std::optional<std::string> check_formula_tree(const qv::Json& node) { return Checker{}.node(node, 0); }

}  // namespace desktop
