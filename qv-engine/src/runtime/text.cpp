// str and repr of values, and the integer, complex and text printers under
// them.
#include "qv_engine/runtime/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "qv_engine/fault.h"
#include "qv_engine/modules/re/re.h"
#include "qv_engine/modules/sympy/poly.h"
#include "qv_engine/runtime/convert.h"

namespace qv {

namespace {

// Integer text is refused beyond this many digits, as Python does.
constexpr size_t kMaxIntStrDigits = 4300;
// Bit lengths below this always give at most 4300 digits; above the upper
// bound always more.
constexpr uint64_t kSurelyShortBits = 14285;
constexpr uint64_t kSurelyLongBits = 14288;

// Nesting beyond this many containers is refused, so that printing cannot
// exhaust the stack.
constexpr int kMaxReprDepth = 1000;

// The containers (List, Dict, Set boxes) being printed on this thread, and
// the current nesting depth of repr. A container met again while it is being
// printed prints as "[...]" / "{...}" / "set(...)".
thread_local std::vector<const BoxBase*> t_printing;
thread_local int t_depth = 0;

class DepthGuard {
 public:
  DepthGuard() {
    if (t_depth >= kMaxReprDepth)
      throw ProgramFault("maximum recursion depth exceeded while getting the repr of an object");
    ++t_depth;
  }
  ~DepthGuard() { --t_depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
};

// Marks a container box as being printed for the guard's lifetime. active()
// is false when the box was already being printed.
class PrintingGuard {
 public:
  explicit PrintingGuard(const BoxBase* box) {
    active_ = std::find(t_printing.begin(), t_printing.end(), box) == t_printing.end();
    if (active_) t_printing.push_back(box);
  }
  ~PrintingGuard() {
    if (active_) t_printing.pop_back();
  }
  PrintingGuard(const PrintingGuard&) = delete;
  PrintingGuard& operator=(const PrintingGuard&) = delete;
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

void append_bigint_decimal(std::string& out, const BigInt& v) {
  size_t at = out.size();
  // mpz_sizeinbase may overshoot by one; room for the sign and the NUL.
  out.resize(at + mpz_sizeinbase(v.get_mpz_t(), 10) + 2);
  mpz_get_str(out.data() + at, 10, v.get_mpz_t());
  out.resize(at + std::strlen(out.data() + at));
}

void append_int(std::string& out, int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

void append_repr_bigint_or_size(std::string& out, const BigInt& v) {
  auto r = repr_bigint(v);
  if (r.ok()) {
    out += r.value();
  } else {
    out += "<int of ";
    out += std::to_string(bigint_bit_length(v));
    out += " bits>";
  }
}

void append_complex(std::string& out, double re, double im) {
  std::string imag = float_display(im);
  if (re == 0.0 && !std::signbit(re)) {
    out += imag;
    out += 'j';
    return;
  }
  out += '(';
  out += float_display(re);
  if (imag.empty() || imag[0] != '-') out += '+';
  out += imag;
  out += "j)";
}

void append_repr(std::string& out, const PyValue& v);

void append_items(std::string& out, const std::vector<PyValue>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    append_repr(out, items[i]);
  }
}

void append_repr(std::string& out, const PyValue& v) {
  switch (v.kind()) {
    case PyKind::None:
      out += "None";
      return;
    case PyKind::Bool:
      out += v.as_bool() ? "True" : "False";
      return;
    case PyKind::Int:
      append_int(out, v.as_int());
      return;
    case PyKind::BigInt:
      append_repr_bigint_or_size(out, v.bigint());
      return;
    case PyKind::Float:
      out += repr_float(v.as_float());
      return;
    case PyKind::Complex:
      append_complex(out, v.re(), v.im());
      return;
    case PyKind::Fraction:
      out += "Fraction(";
      append_bigint_decimal(out, v.fraction().get_num());
      out += ", ";
      append_bigint_decimal(out, v.fraction().get_den());
      out += ')';
      return;
    case PyKind::Str:
      out += repr_str(v.str());
      return;
    case PyKind::List: {
      PrintingGuard seen(v.box());
      if (!seen.active()) {
        out += "[...]";
        return;
      }
      DepthGuard depth;
      SharedBorrow b(v.seq().borrow);
      out += '[';
      append_items(out, v.seq().items);
      out += ']';
      return;
    }
    case PyKind::Tuple: {
      // A tuple cannot hold itself except through a mutable container,
      // which is caught there; the depth bound covers deep nesting.
      DepthGuard depth;
      const auto& items = v.tuple().items;
      out += '(';
      append_items(out, items);
      if (items.size() == 1) out += ',';
      out += ')';
      return;
    }
    case PyKind::Dict: {
      PrintingGuard seen(v.box());
      if (!seen.active()) {
        out += "{...}";
        return;
      }
      DepthGuard depth;
      SharedBorrow b(v.dict().borrow);
      out += '{';
      const auto& pairs = v.dict().pairs;
      for (size_t i = 0; i < pairs.size(); ++i) {
        if (i) out += ", ";
        append_repr(out, pairs[i].first);
        out += ": ";
        append_repr(out, pairs[i].second);
      }
      out += '}';
      return;
    }
    case PyKind::Set: {
      PrintingGuard seen(v.box());
      if (!seen.active()) {
        out += "set(...)";
        return;
      }
      DepthGuard depth;
      SharedBorrow b(v.seq().borrow);
      const auto& items = v.seq().items;
      if (items.empty()) {
        out += "set()";
        return;
      }
      out += '{';
      append_items(out, items);
      out += '}';
      return;
    }
    case PyKind::Function:
      out += "<function>";
      return;
    case PyKind::Pattern:
      out += "re.compile(";
      out += repr_str(re_pattern_of(v).pattern);
      out += ')';
      return;
    case PyKind::Match: {
      // The span of the whole match in characters, and its text.
      const ReMatch& m = re_match_of(v);
      std::string_view text = m.text_view();
      const ReSpan& s = m.spans.at(0);
      out += "<re.Match object; span=(";
      out += repr_int(static_cast<int64_t>(char_offset(text, s.start)));
      out += ", ";
      out += repr_int(static_cast<int64_t>(char_offset(text, s.end)));
      out += "), match=";
      out += repr_str(text.substr(s.start, s.end - s.start));
      out += '>';
      return;
    }
    // Symbolic expressions print in their canonical text; a polynomial as
    // Poly(expression, generator, domain='QQ').
    case PyKind::Expr:
      expr_print_to(value_expr(v), out);
      return;
    case PyKind::Poly: {
      const Poly& p = value_poly(v);
      out += "Poly(";
      expr_print_to(poly_display_expr(p), out);
      out += ", ";
      out += *p.gen;
      out += ", domain='QQ')";
      return;
    }
    case PyKind::Mpf:
      out += "mpf('";
      out += repr_float(bigfloat_to_f64(v.mpf()));
      out += "')";
      return;
  }
  throw ProgramFault("unknown value kind");
}

}  // namespace

std::string repr_value(const PyValue& v) {
  std::string out;
  append_repr(out, v);
  return out;
}

std::string str_value(const PyValue& v) {
  switch (v.kind()) {
    case PyKind::Str:
      return std::string(v.str());
    case PyKind::Fraction: {
      std::string out;
      append_bigint_decimal(out, v.fraction().get_num());
      if (v.fraction().get_den() != 1) {
        out += '/';
        append_bigint_decimal(out, v.fraction().get_den());
      }
      return out;
    }
    default:
      return repr_value(v);
  }
}

std::string repr_int(int64_t v) {
  std::string out;
  append_int(out, v);
  return out;
}

PyResult<std::string> repr_bigint(const BigInt& v) {
  const uint64_t bits = bigint_bit_length(v);
  auto too_long = [] {
    return PyError::value("Exceeds the limit (" + std::to_string(kMaxIntStrDigits) +
                          " digits) for integer string conversion; use "
                          "sys.set_int_max_str_digits() to increase the limit");
  };
  if (bits > kSurelyLongBits) return too_long();
  std::string out;
  append_bigint_decimal(out, v);
  if (bits >= kSurelyShortBits) {
    size_t digits = out.size() - (out[0] == '-' ? 1 : 0);
    if (digits > kMaxIntStrDigits) return too_long();
  }
  return out;
}

std::string float_display(double x) {
  std::string s = repr_float(x);
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

std::string repr_str(std::string_view text) {
  const bool has_single = text.find('\'') != std::string_view::npos;
  const bool has_double = text.find('"') != std::string_view::npos;
  const char quote = (has_single && !has_double) ? '"' : '\'';
  static const char kHex[] = "0123456789abcdef";

  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (ch == quote) {
          out += '\\';
          out += ch;
        } else if (c < 32 || c == 127) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;  // printable ASCII and every byte of non-ASCII text
        }
    }
  }
  out += quote;
  return out;
}

std::vector<std::string> repr_items(std::span<const PyValue> items) {
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const PyValue& v : items) out.push_back(repr_value(v));
  return out;
}

}  // namespace qv
