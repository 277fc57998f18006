// Unit text to SI scale, offset and dimension.
#include "qv_engine/engine/units/units.h"

#include <unicode/uchar.h>

#include <cmath>
#include <vector>

#include "qv_engine/num/kernels.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv {

namespace {

using i128 = __int128;

// Brings a fraction to its one normal form: lowest terms, positive denominator. 6/-4 becomes -6/4,
// the gcd is 2, and the result is -3/2; 0/5 becomes 0/1. A zero denominator gives nullopt.
std::optional<Ratio> normal_ratio(i128 num, i128 den) {
  if (den == 0) return std::nullopt;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // Euclid's algorithm on the magnitudes; the gcd ends up in a. Since den is positive here, a is
  // at least 1, even for a zero numerator.
  i128 a = num < 0 ? -num : num, b = den;
  while (b != 0) {
    i128 t = a % b;
    a = b;
    b = t;
  }
  if (a > 1) {
    num /= a;
    den /= a;
  }
  // The range is tested after reducing, so a large intermediate whose factors cancel is still
  // accepted.
  if (num < INT64_MIN || num > INT64_MAX || den > INT64_MAX) return std::nullopt;
  return Ratio{static_cast<int64_t>(num), static_cast<int64_t>(den)};
}

// Adds for sign 1 and subtracts for sign -1, over the product of the denominators: 1/2 - 1/3 gives
// (3 - 2)/6 = 1/6. With 64-bit parts and positive denominators, each product stays below 2^126, so
// the sum cannot overflow i128.
std::optional<Ratio> ratio_add(Ratio a, Ratio b, int sign) {
  i128 num = i128(a.num) * b.den + sign * (i128(b.num) * a.den);
  return normal_ratio(num, i128(a.den) * b.den);
}

// The code points of the text (a byte that is not UTF-8 becomes U+FFFD,
// which no rule accepts).
std::vector<UChar32> code_points(std::string_view s) {
  const std::u32string c = utf8::code_points(s);
  return std::vector<UChar32>(c.begin(), c.end());
}

std::string to_utf8(const std::vector<UChar32>& cps, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) utf8::append(out, static_cast<char32_t>(cps[i]));
  return out;
}

bool is_unit_digit(UChar32 c) { return c >= '0' && c <= '9'; }
bool is_unit_letter(UChar32 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Besides ASCII letters, a name may hold the degree sign, the micro sign, capital omega and Greek
// mu. Digits are not name characters, so "m2" is refused rather than read as a power.
bool is_name_char(UChar32 c) {
  return is_unit_letter(c) || c == 0x00B0 || c == 0x00B5 || c == 0x03A9 || c == 0x03BC;
}

// Reads an optional sign and one or more ASCII digits as a 64-bit integer.
std::optional<int64_t> read_i64(std::string_view s) {
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  // Empty text and a sign with no digits both stop here.
  if (i == s.size()) return std::nullopt;
  uint64_t mag = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    unsigned d = s[i] - '0';
    // Tests before multiplying that mag * 10 + d still fits 64 unsigned bits; afterwards the wrap
    // would go unnoticed.
    if (mag > (UINT64_MAX - d) / 10) return std::nullopt;
    mag = mag * 10 + d;
  }
  if (neg) {
    // The negative range reaches one further than the positive one, so a magnitude of 2^63 is
    // valid with a minus sign.
    if (mag > uint64_t(INT64_MAX) + 1) return std::nullopt;
    // Negating as unsigned lets 2^63 become INT64_MIN without signed overflow.
    return static_cast<int64_t>(uint64_t(0) - mag);
  }
  if (mag > uint64_t(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(mag);
}

// One unit: its exponents over the eight base dimensions, the factor that takes a value to SI, and
// whether resolve() may put a prefix before it.
struct TableRow {
  std::string_view name;
  // kg, m, s, A, K, mol, cd, rad
  std::array<int8_t, 8> dim;
  double scale;
  bool prefix;
};

// Names match exactly and by case: "cal" is 4.184 J and "Cal" is 4184 J. Scales are relative to
// the SI units of the dim columns, so "g" is 0.001 (kg) and "L" is 0.001 (cubic metres).
constexpr TableRow kUnits[] = {
    {"%", {0, 0, 0, 0, 0, 0, 0, 0}, 0.01, false},
    {"A", {0, 0, 0, 1, 0, 0, 0, 0}, 1, true},
    {"C", {0, 0, 1, 1, 0, 0, 0, 0}, 1, true},
    {"s", {0, 0, 1, 0, 0, 0, 0, 0}, 1, true},
    {"F", {-1, -2, 4, 2, 0, 0, 0, 0}, 1, true},
    {"H", {1, 2, -2, -2, 0, 0, 0, 0}, 1, true},
    {"J", {1, 2, -2, 0, 0, 0, 0, 0}, 1, true},
    {"K", {0, 0, 0, 0, 1, 0, 0, 0}, 1, true},
    {"L", {0, 3, 0, 0, 0, 0, 0, 0}, 0.001, true},
    {"N", {1, 1, -2, 0, 0, 0, 0, 0}, 1, true},
    {"S", {-1, -2, 3, 2, 0, 0, 0, 0}, 1, true},
    {"T", {1, 0, -2, -1, 0, 0, 0, 0}, 1, true},
    {"V", {1, 2, -3, -1, 0, 0, 0, 0}, 1, true},
    {"W", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"g", {1, 0, 0, 0, 0, 0, 0, 0}, 0.001, true},
    {"h", {0, 0, 1, 0, 0, 0, 0, 0}, 3600, false},
    {"m", {0, 1, 0, 0, 0, 0, 0, 0}, 1, true},
    {"t", {1, 0, 0, 0, 0, 0, 0, 0}, 1000, false},
    {"kg", {1, 0, 0, 0, 0, 0, 0, 0}, 1, false},
    {"cd", {0, 0, 0, 0, 0, 0, 1, 0}, 1, false},
    {"hr", {0, 0, 1, 0, 0, 0, 0, 0}, 3600, false},
    {"Pa", {1, -1, -2, 0, 0, 0, 0, 0}, 1, true},
    {"Hz", {0, 0, -1, 0, 0, 0, 0, 0}, 1, true},
    {"\u03A9", {1, 2, -3, -2, 0, 0, 0, 0}, 1, true},
    {"Wb", {1, 2, -2, -1, 0, 0, 0, 0}, 1, true},
    {"eV", {1, 2, -2, 0, 0, 0, 0, 0}, 1.602176634e-19, true},
    {"Wh", {1, 2, -2, 0, 0, 0, 0, 0}, 3600, true},
    {"Nm", {1, 2, -2, 0, 0, 0, 0, 0}, 1, false},
    {"ft", {0, 1, 0, 0, 0, 0, 0, 0}, 0.3048, false},
    {"mi", {0, 1, 0, 0, 0, 0, 0, 0}, 1609.344, false},
    {"yd", {0, 1, 0, 0, 0, 0, 0, 0}, 0.9144, false},
    {"hp", {1, 2, -3, 0, 0, 0, 0, 0}, 745.6998715822702, false},
    {"yr", {0, 0, 1, 0, 0, 0, 0, 0}, 31557600, false},
    {"VA", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"mol", {0, 0, 0, 0, 0, 1, 0, 0}, 1, true},
    {"rad", {0, 0, 0, 0, 0, 0, 0, 1}, 1, true},
    {"min", {0, 0, 1, 0, 0, 0, 0, 0}, 60, false},
    {"day", {0, 0, 1, 0, 0, 0, 0, 0}, 86400, false},
    {"atm", {1, -1, -2, 0, 0, 0, 0, 0}, 101325, false},
    {"bar", {1, -1, -2, 0, 0, 0, 0, 0}, 100000, true},
    {"ohm", {1, 2, -3, -2, 0, 0, 0, 0}, 1, true},
    {"mph", {0, 1, -1, 0, 0, 0, 0, 0}, 0.44704, false},
    {"cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4.184, true},
    {"Cal", {1, 2, -2, 0, 0, 0, 0, 0}, 4184, false},
    {"rpm", {0, 0, -1, 0, 0, 0, 0, 1}, 0.10471975511965977, false},
    {"var", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"VAr", {1, 2, -3, 0, 0, 0, 0, 0}, 1, true},
    {"mho", {-1, -2, 3, 2, 0, 0, 0, 0}, 1, false},
    {"mmHg", {1, -1, -2, 0, 0, 0, 0, 0}, 133.322387415, false},
};
// Adding or removing a row must change this count as well.
static_assert(std::size(kUnits) == 49);

// Names that resolve() knows but unit_table() does not. They have a single base dimension, may
// carry an offset and take no prefix, so "mdeg" is unknown.
struct ParserName {
  std::string_view name;
  int slot;  // dimension slot with exponent 1
  double scale;
  // Added on the way to SI: with scale 1 and offset 273.15, 20 degC is 293.15 K.
  double offset;
};
constexpr ParserName kParserNames[] = {
    {"\u00B0", 7, 0.017453292519943295, 0},
    {"deg", 7, 0.017453292519943295, 0},
    {"rev", 7, 6.283185307179586, 0},
    {"\u00B0C", 4, 1, 273.15},
    {"degC", 4, 1, 273.15},
};

struct Prefix {
  UChar32 c;
  double factor;
};
// Micro has three spellings: the letter u, the micro sign and Greek mu. The last two look alike
// but are different code points.
constexpr Prefix kPrefixes[] = {
    {'G', 1e9}, {'M', 1e6}, {'k', 1e3}, {'c', 0.01}, {'m', 1e-3}, {'u', 1e-6},
    {0x00B5, 1e-6}, {0x03BC, 1e-6}, {'n', 1e-9}, {'p', 1e-12}, {'f', 1e-15},
};

// Recursive descent over the tokens: product() calls factor(), which calls atom(), which returns
// to product() for a parenthesis. They share pos_, and each moves it past what it has read, so an
// object serves for one run(). The caller's text is held as a view for error messages and must
// outlive the parser.
class UnitParser {
 public:
  UnitParser(std::vector<std::string> tokens, std::string_view caller_text)
      : tokens_(std::move(tokens)), caller_(caller_text) {}

  UnitReading run() {
    auto r = product();
    if (!r.ok()) return r;
    // Leftover tokens mean that two units stood side by side: "N m" is refused, while "N*m" is
    // read.
    if (pos_ != tokens_.size()) return not_a_unit();
    return r;
  }

 private:
  UnitReading fail(std::string m) { return qv::fail(std::move(m)); }
  UnitReading not_a_unit() { return fail("not a unit: " + std::string(caller_)); }
  static UnitReading good(UnitScale u) { return u; }
  bool next_is(std::string_view t) const { return pos_ < tokens_.size() && tokens_[pos_] == t; }

  UnitReading product() {
    UnitReading left = factor();
    if (!left.ok()) return left;
    // Operators group from the left with equal rank, so "J/kg*K" means (J/kg)*K.
    while (next_is("*") || next_is("/")) {
      bool divide = tokens_[pos_++] == "/";
      UnitReading right = factor();
      if (!right.ok()) return right;
      UnitScale& a = left.value();
      const UnitScale& b = right.value();
      // A product of offset units has no single scale and offset, so even "degC*1" is refused.
      if (a.offset != 0.0 || b.offset != 0.0)
        return fail("an offset unit cannot be combined with another unit");
      UnitScale c;
      for (size_t i = 0; i < 8; ++i) {
        // Multiplying units adds their exponents and dividing subtracts them: "m/s/s" ends with 1
        // for m and -2 for s.
        auto e = ratio_add(a.dim.exp[i], b.dim.exp[i], divide ? -1 : 1);
        if (!e) return not_a_unit();
        c.dim.exp[i] = *e;
      }
      c.scale = divide ? a.scale / b.scale : a.scale * b.scale;
      c.offset = 0.0;
      left = good(c);
    }
    return left;
  }

  UnitReading factor() {
    UnitReading a = atom();
    if (!a.ok()) return a;
    // One power is taken per atom. In "m^2^3" the second one stays unread and run() refuses the
    // text.
    if (pos_ < tokens_.size() && tokens_[pos_][0] == '^') {
      std::string raw = tokens_[pos_++].substr(1);
      size_t b = 0, e = raw.size();
      // The token still has the parentheses the tokenizer kept: "^( -1 / 2 )" is cut down to
      // "-1/2" for read_ratio().
      auto strip = [](char ch) { return ch == ' ' || ch == '(' || ch == ')'; };
      while (b < e && strip(raw[b])) ++b;
      while (e > b && strip(raw[e - 1])) --e;
      std::string text;
      for (size_t i = b; i < e; ++i)
        if (raw[i] != ' ') text += raw[i];
      auto r = read_ratio(text);
      if (!r) return not_a_unit();
      if (a.value().offset != 0.0) return fail("an offset unit cannot be raised to a power");
      auto d = dim_pow(a.value().dim, r->num, r->den);
      if (!d) return not_a_unit();
      // The scale already includes any prefix, so the power covers it too: "km^2" is 1000 squared,
      // or 1e6 square metres.
      a.value().scale = fm_pow(a.value().scale, static_cast<double>(r->num) / static_cast<double>(r->den));
      a.value().dim = *d;
    }
    return a;
  }

  UnitReading atom() {
    if (pos_ >= tokens_.size()) return not_a_unit();
    const std::string& t = tokens_[pos_];
    if (t == "1") {
      ++pos_;
      return good(UnitScale{});
    }
    if (t == "(") {
      ++pos_;
      // Nesting recurses here; the 60 code point limit in read_unit() bounds its depth.
      UnitReading inner = product();
      if (!inner.ok()) return inner;
      if (!next_is(")")) return fail("unbalanced parenthesis");
      ++pos_;
      return inner;
    }
    // An operator or closing parenthesis where a unit must stand: "/s" is refused, while "1/s" is
    // read.
    if (t[0] == ')' || t[0] == '*' || t[0] == '/' || t[0] == '^') return not_a_unit();
    ++pos_;
    return resolve(t);
  }

  // Whole names are tried before a prefix is split off. "km" is in neither table, so it becomes k
  // and "m", with scale 1e3 * 1.
  UnitReading resolve(const std::string& name) {
    if (auto row = unit_table(name)) return good(UnitScale{row->dim, row->scale, 0.0});
    for (const auto& p : kParserNames) {
      if (p.name == name) {
        UnitScale u;
        u.dim.exp[p.slot] = Ratio{1, 1};
        u.scale = p.scale;
        u.offset = p.offset;
        return good(u);
      }
    }
    std::vector<UChar32> cps = code_points(name);
    if (cps.size() >= 2) {
      for (const auto& p : kPrefixes) {
        if (p.c != cps[0]) continue;
        auto row = unit_table(to_utf8(cps, 1, cps.size()));
        // A row that takes no prefix leaves the name unknown, so "kkg" and "kmin" are refused.
        if (row && row->prefix) return good(UnitScale{row->dim, p.factor * row->scale, 0.0});
      }
    }
    return fail("unknown unit: " + name);
  }

  std::vector<std::string> tokens_;
  std::string_view caller_;
  // Index of the next unread token.
  size_t pos_ = 0;
};

// Splits the normalised text into tokens; false when a character cannot
// start or continue a token.
bool tokenize(const std::vector<UChar32>& s, std::vector<std::string>& out) {
  size_t i = 0, n = s.size();
  auto white_from = [&](size_t j) {
    while (j < n && utf8::is_white_space(s[j])) ++j;
    return j;
  };
  auto digits_from = [&](size_t j) {
    while (j < n && is_unit_digit(s[j])) ++j;
    return j;
  };
  while (i < n) {
    UChar32 c = s[i];
    if (utf8::is_white_space(c)) {
      ++i;
    } else if (c == '(' || c == ')' || c == '*' || c == '/' || c == '%') {
      // The percent sign is a token of its own here, and resolve() later finds it in kUnits like a
      // name.
      out.push_back(std::string(1, static_cast<char>(c)));
      ++i;
    } else if (c == '1') {
      // A 1 counts only when it stands alone, as in "1/s"; "10", "1.5" and "1m" are refused.
      if (i + 1 < n) {
        UChar32 d = s[i + 1];
        if (is_unit_letter(d) || is_unit_digit(d) || u_hasBinaryProperty(d, UCHAR_ALPHABETIC) ||
            u_getIntPropertyValue(d, UCHAR_NUMERIC_TYPE) != U_NT_NONE || d == '.' || d == '_')
          return false;
      }
      out.push_back("1");
      ++i;
    } else if (c == '^') {
      // The whole power becomes one token, caret included. Accepted are "^-2", "^0.5" and
      // "^(1/2)". Without parentheses a slash ends the power, so "m^1/s" is m divided by s.
      size_t j = i + 1;
      if (j < n && s[j] == '(') {
        j = white_from(j + 1);
        if (j < n && s[j] == '-') ++j;
        size_t k = digits_from(j);
        if (k == j) return false;
        j = white_from(k);
        if (j < n && s[j] == '/') {
          j = white_from(j + 1);
          k = digits_from(j);
          if (k == j) return false;
          j = white_from(k);
        }
        if (j >= n || s[j] != ')') return false;
        ++j;
      } else {
        if (j < n && s[j] == '-') ++j;
        size_t k = digits_from(j);
        if (k == j) return false;
        j = k;
        // The dot is taken only with a digit after it; otherwise it stays behind and the main loop
        // refuses it.
        if (j + 1 < n && s[j] == '.' && is_unit_digit(s[j + 1])) j = digits_from(j + 1);
      }
      out.push_back(to_utf8(s, i, j));
      i = j;
    } else if (is_name_char(c)) {
      size_t j = i;
      while (j < n && is_name_char(s[j])) ++j;
      out.push_back(to_utf8(s, i, j));
      i = j;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

// Reads a fraction, a decimal or an integer exactly, without passing through a double: "0.75"
// becomes 75/100 and then 3/4.
std::optional<Ratio> read_ratio(std::string_view raw) {
  std::string_view text = trim_white_space(raw);
  if (size_t slash = text.find('/'); slash != std::string_view::npos) {
    auto num = read_i64(trim_white_space(text.substr(0, slash)));
    auto den = read_i64(trim_white_space(text.substr(slash + 1)));
    if (!num || !den || *den == 0) return std::nullopt;
    return normal_ratio(*num, *den);
  }
  if (size_t dot = text.find('.'); dot != std::string_view::npos) {
    // The sign is noted apart from the digits, since the integer part of "-0.5" is zero and could
    // not carry it.
    bool negative = !text.empty() && text[0] == '-';
    std::string_view ipart = text.substr(0, dot), fpart = text.substr(dot + 1);
    while (!ipart.empty() && (ipart[0] == '+' || ipart[0] == '-')) ipart.remove_prefix(1);
    // At most 18 decimals, so that den reaches 10^18 at most; 10^19 would overflow int64_t.
    if (fpart.size() >= 19) return std::nullopt;
    std::string digits = std::string(ipart) + std::string(fpart);
    auto n = read_i64(digits);
    if (!n) return std::nullopt;
    int64_t den = 1;
    for (size_t i = 0; i < fpart.size(); ++i) den *= 10;
    i128 num = *n;
    if (negative) num = -num;
    return normal_ratio(num, den);
  }
  auto n = read_i64(text);
  if (!n) return std::nullopt;
  return Ratio{*n, 1};
}

// Raises a dimension to the power p/q by multiplying each exponent: square metres to the power 1/2
// give 2/2 = 1. Gives nullopt when q is zero or an exponent leaves 64 bits.
std::optional<Dim> dim_pow(const Dim& d, int64_t p, int64_t q) {
  Dim out;
  for (size_t i = 0; i < 8; ++i) {
    auto r = normal_ratio(i128(d.exp[i].num) * p, i128(d.exp[i].den) * q);
    if (!r) return std::nullopt;
    out.exp[i] = *r;
  }
  return out;
}

// Looks up a whole name in kUnits, without prefixes or the names in kParserNames: "km" and "deg"
// both give nullopt here, though read_unit() accepts them.
std::optional<UnitRow> unit_table(std::string_view name) {
  for (const auto& row : kUnits) {
    if (row.name != name) continue;
    Dim d;
    for (size_t i = 0; i < 8; ++i) d.exp[i] = Ratio{row.dim[i], 1};
    return UnitRow{d, row.scale, row.prefix};
  }
  return std::nullopt;
}

UnitReading read_unit(std::string_view text) {
  // Normalise superscripts, dots and the minus sign, then "**" to "^".
  std::vector<UChar32> cps;
  // A superscript becomes a caret and a digit, so the tokenizer needs one notation for powers:
  // "m²·s" turns into "m^2*s".
  for (UChar32 c : code_points(text)) {
    switch (c) {
      case 0x00B2: cps.push_back('^'); cps.push_back('2'); break;
      case 0x00B3: cps.push_back('^'); cps.push_back('3'); break;
      case 0x00B7:
      case 0x22C5: cps.push_back('*'); break;
      case 0x2212: cps.push_back('-'); break;
      default: cps.push_back(c);
    }
  }
  std::vector<UChar32> norm;
  // Runs after the first pass, so dots already turned into stars are paired as well.
  for (size_t i = 0; i < cps.size(); ++i) {
    if (cps[i] == '*' && i + 1 < cps.size() && cps[i + 1] == '*') {
      norm.push_back('^');
      ++i;
    } else {
      norm.push_back(cps[i]);
    }
  }
  size_t a = 0, b = norm.size();
  while (a < b && utf8::is_white_space(norm[a])) ++a;
  while (b > a && utf8::is_white_space(norm[b - 1])) --b;
  std::vector<UChar32> trimmed(norm.begin() + a, norm.begin() + b);
  // The limit counts code points after the rewriting and trimming, so "m²" counts as three.
  if (trimmed.empty() || trimmed.size() > 60) return fail(std::string("empty or oversized unit"));
  std::vector<std::string> tokens;
  if (!tokenize(trimmed, tokens)) return fail("not a unit: " + std::string(text));
  UnitReading read = UnitParser(std::move(tokens), text).run();
  // A power or product can leave the range of a double ("ms^159" is 1e-477):
  // a scale of zero or infinity would turn every converted value into 0,
  // inf or nan, so such a unit is refused.
  if (read.ok() && !(std::isfinite(read.value().scale) && read.value().scale > 0.0))
    return fail("unit scale out of range: " + std::string(text));
  return read;
}

}  // namespace qv
