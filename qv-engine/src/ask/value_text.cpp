// Units after numbers, lists of numbers written in questions, and the
// tolerance with which question readers compare numbers.
#include "ask/value_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qv_engine/ask/words.h"
#include "qv_engine/engine/model/text_map.h"
#include "qv_engine/engine/solve/given.h"
#include "qv_engine/engine/units/units.h"
#include "qv_engine/runtime/boundary.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv::ask {

namespace {

constexpr size_t kUnitMaxTokens = 7;
// Most items of one array of a list.
constexpr size_t kListMaxItems = 2000;

// One Mark text that may belong to a unit.
bool is_unit_mark(std::string_view t, size_t i) {
  if (i == 1) return t == "%" || t == "\u00B0";
  return t == "/" || t == "^" || t == "*" || t == "(" || t == ")" || t == "\u00B0" || t == "%" || t == "-";
}

bool ends_incomplete(std::string_view t) {
  if (t.empty()) return false;
  const char c = t.back();
  return c == '(' || c == '*' || c == '-' || c == '/' || c == '^';
}

// UTF-8 to code points; a byte that is not UTF-8 becomes U+FFFD (it then
// reads as no list character).
std::u32string decode(std::string_view s) { return utf8::code_points(s); }

bool is_number_list_item(const Json& v, size_t level);

bool list_array_ok(const Json& v) {
  if (!v.is_array() || v.items().size() > kListMaxItems) return false;
  for (const Json& it : v.items())
    if (!is_number_list_item(it, 1)) return false;
  return true;
}

bool is_number_char(char32_t c) {
  return (c >= U'0' && c <= U'9') || c == U'+' || c == U'-' || c == U'.' || c == U'e' || c == U'E';
}

void skip_space(std::u32string_view c, size_t& cursor) {
  while (cursor < c.size() && utf8::is_white_space(c[cursor])) ++cursor;
}

}  // namespace

size_t list_depth(const Json& v) {
  size_t depth = 0;
  const Json* cur = &v;
  // Bounded by the JSON reader's nesting limit.
  while (cur->is_array()) {
    ++depth;
    if (cur->items().empty()) break;
    cur = &cur->items().front();
  }
  return depth;
}

double json_number_value(const Json& j) {
  if (!j.is_number()) return std::nan("");
  const std::optional<double> x = read_f64_text(j.number_text());
  if (!x || !std::isfinite(*x)) return std::nan("");
  return *x;
}

Json json_float(double x) {
  if (!std::isfinite(x)) return Json::null();
  return Json::number(json_float_text(x));
}

namespace {

// Most unit texts whose readings one thread keeps.
constexpr size_t kUnitMemoEntries = 4096;

// The scale of a unit text, or nothing where it reads as no unit. The unit
// reader is pure, and every candidate reading of a question reads the same
// few texts after its numbers again: the readings are kept per thread
// (forgotten all at once when too many are kept).
const std::optional<UnitScale>& unit_scale(const std::string& text) {
  thread_local TextMap<std::optional<UnitScale>> memo;
  if (auto it = memo.find(text); it != memo.end()) return it->second;
  if (memo.size() >= kUnitMemoEntries) memo.clear();
  UnitReading r = read_unit(text);
  std::optional<UnitScale> scale;
  if (r.ok()) scale = r.value();
  return memo.emplace(text, std::move(scale)).first->second;
}

// A rate of samples written after a number: "16 kS/s", "48 kSa/s", "1 MS/s",
// "2 Msps", "500 sps", "16 ksamples/s", "8000 samples per second". Samples
// per second are hertz. The unit reader's "S" is the siemens, so "S/s"
// would read there as siemens per second: the rate is read here and handed
// on as hertz in the unit reader's spelling ("16 kS/s" as 16 kHz).
struct SamplePrefix {
  std::string_view text;
  std::string_view hertz;  // the prefix of "Hz"
};
// Glued to "S" or "Sa" before "/s", in the unit reader's case; K is kilo
// here as in "KHz".
constexpr SamplePrefix kSampleSymbolPrefixes[] = {{"", ""}, {"k", "k"}, {"K", "k"}, {"M", "M"}, {"G", "G"}};
// Glued to "sps" in any case ("ksps", "MSPS", "msps"): no rate of samples is
// written in millisamples, so m is mega here, as in a rate of bits.
constexpr SamplePrefix kSpsPrefixes[] = {{"", ""}, {"k", "k"}, {"m", "M"}, {"g", "G"}};
// Glued to "samples" ("ksamples/s", "Msamples per second", "kilosamples").
constexpr SamplePrefix kSamplesPrefixes[] = {{"", ""},        {"k", "k"},        {"K", "k"},
                                             {"M", "M"},      {"G", "G"},        {"kilo", "k"},
                                             {"mega", "M"},   {"giga", "G"},     {"Kilo", "k"},
                                             {"Mega", "M"},   {"Giga", "G"}};

bool is_word_token(Tokens t, size_t i, bool spaced) {
  return i < t.size() && t[i].kind == TokenKind::Word && t[i].spaced == spaced;
}

// The prefix whose text the word is, followed by one of the stems ("k" of
// "kbps" with the stem "bps"), or nothing.
template <class Prefix, size_t N>
const Prefix* prefix_before_stem(std::string_view word, const Prefix (&prefixes)[N],
                                 std::span<const std::string_view> stems) {
  for (const Prefix& pre : prefixes) {
    if (!word.starts_with(pre.text)) continue;
    if (std::find(stems.begin(), stems.end(), word.substr(pre.text.size())) != stems.end()) return &pre;
  }
  return nullptr;
}

constexpr std::string_view kSpsStems[] = {"sps"};
constexpr std::string_view kSampleSymbolStems[] = {"S", "Sa"};
constexpr std::string_view kSamplesStems[] = {"samples", "Samples", "SAMPLES"};

// The prefix of "Hz" of a rate of samples written so.
template <size_t N>
std::optional<std::string_view> sample_prefix(std::string_view word, const SamplePrefix (&prefixes)[N],
                                              std::span<const std::string_view> stems) {
  if (const SamplePrefix* pre = prefix_before_stem(word, prefixes, stems)) return pre->hertz;
  return std::nullopt;
}

std::optional<UnitAfter> read_sample_rate_after(Tokens t, size_t p) {
  if (p + 1 >= t.size() || t[p + 1].kind != TokenKind::Word) return std::nullopt;
  const QuestionToken& u = t[p + 1];
  // Every spelling has an "s" (most words after a number have none).
  if (u.lower.find('s') == std::string::npos) return std::nullopt;
  std::optional<std::string_view> hertz;
  size_t count = 0;
  if ((hertz = sample_prefix(u.lower, kSpsPrefixes, kSpsStems))) {
    count = 1;
  } else if (p + 3 < t.size() && t[p + 2].kind == TokenKind::Mark && t[p + 2].text == "/" && !t[p + 2].spaced &&
             is_word_token(t, p + 3, false) &&
             (t[p + 3].lower == "s" || t[p + 3].lower == "sec" || t[p + 3].lower == "second")) {
    hertz = sample_prefix(u.text, kSampleSymbolPrefixes, kSampleSymbolStems);
    if (!hertz) hertz = sample_prefix(u.text, kSamplesPrefixes, kSamplesStems);
    count = 3;
  } else if (is_word_token(t, p + 2, true) && t[p + 2].lower == "per" && is_word_token(t, p + 3, true) &&
             t[p + 3].lower == "second") {
    hertz = sample_prefix(u.text, kSamplesPrefixes, kSamplesStems);
    count = 3;
  }
  if (!hertz) return std::nullopt;
  std::string text = std::string(*hertz) + "Hz";
  UnitReading r = read_unit(text);
  if (!r.ok()) return std::nullopt;
  return UnitAfter{std::move(text), count, r.value()};
}

// The token at p is "=", or ":" before a value: the word before it names
// the value after it.
bool names_next_value(Tokens t, size_t p) {
  if (p >= t.size() || t[p].kind != TokenKind::Mark) return false;
  if (t[p].text == "=") return true;
  return t[p].text == ":" && p + 1 < t.size() &&
         (t[p + 1].kind == TokenKind::Number || t[p + 1].kind == TokenKind::Group);
}

// The SI prefixes a number is written with before its unit is left to its
// name ("16k", "2.4G") or spaced from it ("4.7k ohm").
struct NumberPrefix {
  std::string_view text;
  double scale;
};
constexpr NumberPrefix kNumberPrefixes[] = {{"k", 1e3}, {"M", 1e6}, {"G", 1e9}};

const NumberPrefix* number_prefix(const QuestionToken& t) {
  if (t.kind != TokenKind::Word || t.spaced || t.text.size() != 1) return nullptr;
  for (const NumberPrefix& pre : kNumberPrefixes)
    if (t.text[0] == pre.text[0]) return &pre;
  return nullptr;
}

// The number at p with a prefix glued to it and the unit after a space
// ("4.7k ohm", "4k7 ohms", "1.5k W", "2.4G Hz"): one unit, the prefix's and
// the word's, where the word is a unit a prefix is written before and names
// no value after it ("16k N 512": N is the count's).
std::optional<UnitAfter> read_prefix_before_unit(Tokens t, size_t p) {
  if (p + 2 >= t.size() || t[p].kind != TokenKind::Number || number_prefix(t[p + 1]) == nullptr) return std::nullopt;
  const QuestionToken& u = t[p + 2];
  if (u.kind != TokenKind::Word || !u.spaced) return std::nullopt;
  if (p + 3 < t.size() && (t[p + 3].kind == TokenKind::Number || t[p + 3].kind == TokenKind::Group ||
                           names_next_value(t, p + 3)))
    return std::nullopt;
  std::string stem = u.text;
  if (std::optional<std::string> spelled = unit_word_spelling(u.text)) stem = std::move(*spelled);
  static constexpr std::string_view kStems[] = {"Hz", "ohm", "\u03A9", "W", "V"};
  if (std::find(std::begin(kStems), std::end(kStems), stem) == std::end(kStems)) return std::nullopt;
  std::string text = t[p + 1].text + stem;
  const std::optional<UnitScale>& scale = unit_scale(text);
  if (!scale) return std::nullopt;
  return UnitAfter{std::move(text), 2, *scale};
}

}  // namespace

std::optional<UnitAfter> read_unit_after(Tokens tokens, size_t p) {
  // A rate of samples is hertz, whatever its "S" is to the unit reader.
  if (std::optional<UnitAfter> rate = read_sample_rate_after(tokens, p)) return rate;
  if (std::optional<UnitAfter> prefixed = read_prefix_before_unit(tokens, p)) return prefixed;
  std::optional<UnitAfter> best;
  std::string text;
  for (size_t i = 1; i <= kUnitMaxTokens; ++i) {
    if (p >= tokens.size() || i >= tokens.size() - p) break;
    const QuestionToken& u = tokens[p + i];
    if (i >= 2 && u.spaced) break;
    bool accepted = false;
    switch (u.kind) {
      case TokenKind::Mark:
        accepted = is_unit_mark(u.text, i);
        break;
      case TokenKind::Group:
        accepted = false;
        break;
      case TokenKind::Number:
        accepted = i >= 2;
        break;
      case TokenKind::Word:
        accepted = true;
        break;
    }
    if (!accepted) break;
    text += u.text;
    if (ends_incomplete(text)) continue;
    const std::optional<UnitScale>* scale = &unit_scale(text);
    // A first word in another case or in the plural ("KHz", "ohms") reads
    // as the unit it plainly is, and is handed on in the unit reader's
    // spelling.
    if (!*scale && i == 1 && u.kind == TokenKind::Word) {
      if (std::optional<std::string> spelled = unit_word_spelling(u.text)) {
        text = std::move(*spelled);
        scale = &unit_scale(text);
      }
    }
    if (*scale) best = UnitAfter{text, i, **scale};
  }
  // A word right before "=", or before ":" and a value, is the name of what
  // follows, not the unit of this number ("k=37 N=256", "N: 4096 fs = 44.1
  // kHz").
  if (best && best->token_count == 1 && tokens[p + 1].kind == TokenKind::Word && names_next_value(tokens, p + 2))
    return std::nullopt;
  return best;
}

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool all_digits(std::string_view s) { return !s.empty() && std::all_of(s.begin(), s.end(), is_ascii_digit); }

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// The prefix of a hertz written in another case, as the unit reader writes
// it: k and G have no other meaning in either case; m does (milli, mega).
std::optional<std::string_view> hertz_prefix(std::string_view pre) {
  const std::string lower = lower_text(pre);
  if (pre.empty()) return "";
  if (lower == "k" || lower == "kilo") return "k";
  if (lower == "g" || lower == "giga") return "G";
  if (pre == "M" || lower == "mega") return "M";
  if (pre == "c" || pre == "u" || pre == "n" || pre == "p" || pre == "f") return pre;
  return std::nullopt;
}

std::optional<std::string_view> ohm_prefix(std::string_view pre) {
  const std::string lower = lower_text(pre);
  if (pre.empty()) return "";
  if (lower == "k" || lower == "kilo") return "k";
  if (pre == "M" || lower == "meg" || lower == "mega") return "M";
  if (pre == "m" || lower == "milli") return "m";
  if (lower == "g" || lower == "giga") return "G";
  return std::nullopt;
}

// The prefixes the unit reader takes, spelled out.
struct SpelledPrefix {
  std::string_view word;
  std::string_view symbol;
};
constexpr SpelledPrefix kSpelledPrefixes[] = {{"giga", "G"},  {"mega", "M"},  {"kilo", "k"},
                                              {"centi", "c"}, {"milli", "m"}, {"micro", "u"},
                                              {"nano", "n"},  {"pico", "p"},  {"femto", "f"}};

// Units of the unit reader's table by their names, singular and plural,
// sorted by name. "second" alone is left out: "2 second order sections"
// counts sections.
struct SpelledUnit {
  std::string_view word;
  std::string_view symbol;
  bool alone;  // read without a prefix too
};
constexpr SpelledUnit kSpelledUnits[] = {
    {"ampere", "A", true},        {"amperes", "A", true},       {"coulomb", "C", true},
    {"coulombs", "C", true},      {"day", "day", true},         {"days", "day", true},
    {"electronvolt", "eV", true}, {"electronvolts", "eV", true}, {"farad", "F", true},
    {"farads", "F", true},        {"feet", "ft", true},         {"foot", "ft", true},
    {"gram", "g", true},          {"grams", "g", true},         {"henries", "H", true},
    {"henry", "H", true},         {"henrys", "H", true},        {"hertz", "Hz", true},
    {"hour", "h", true},          {"hours", "h", true},         {"joule", "J", true},
    {"joules", "J", true},        {"kelvin", "K", true},        {"kelvins", "K", true},
    {"liter", "L", true},         {"liters", "L", true},        {"litre", "L", true},
    {"litres", "L", true},        {"meter", "m", true},         {"meters", "m", true},
    {"metre", "m", true},         {"metres", "m", true},        {"mile", "mi", true},
    {"miles", "mi", true},        {"minute", "min", true},      {"minutes", "min", true},
    {"mole", "mol", true},        {"moles", "mol", true},       {"newton", "N", true},
    {"newtons", "N", true},       {"pascal", "Pa", true},       {"pascals", "Pa", true},
    {"radian", "rad", true},      {"radians", "rad", true},     {"second", "s", false},
    {"seconds", "s", true},       {"siemens", "S", true},       {"tesla", "T", true},
    {"teslas", "T", true},        {"volt", "V", true},          {"volts", "V", true},
    {"watt", "W", true},          {"watts", "W", true},         {"weber", "Wb", true},
    {"webers", "Wb", true},       {"yard", "yd", true},         {"yards", "yd", true},
    {"year", "yr", true},         {"years", "yr", true},
};
static_assert(std::is_sorted(std::begin(kSpelledUnits), std::end(kSpelledUnits),
                             [](const SpelledUnit& a, const SpelledUnit& b) { return a.word < b.word; }));

const SpelledUnit* spelled_unit_named(std::string_view word) {
  const auto* it = std::lower_bound(std::begin(kSpelledUnits), std::end(kSpelledUnits), word,
                                    [](const SpelledUnit& u, std::string_view w) { return u.word < w; });
  return it != std::end(kSpelledUnits) && it->word == word ? it : nullptr;
}

// A unit named in words, in any case ("millihertz", "Kilowatts",
// "nanoseconds"), as the unit reader writes it ("mHz", "kW", "ns").
std::optional<std::string> spelled_unit(std::string_view lower) {
  if (const SpelledUnit* u = spelled_unit_named(lower)) {
    if (u->alone) return std::string(u->symbol);
    return std::nullopt;
  }
  for (const SpelledPrefix& sp : kSpelledPrefixes) {
    if (!lower.starts_with(sp.word)) continue;
    const SpelledUnit* u = spelled_unit_named(lower.substr(sp.word.size()));
    if (u == nullptr) return std::nullopt;
    const std::optional<UnitRow> row = unit_table(u->symbol);
    if (!row || !row->prefix) return std::nullopt;
    return std::string(sp.symbol) + std::string(u->symbol);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> unit_word_spelling(std::string_view word) {
  const std::string_view omega = "\u03A9";
  if (ends_with(word, omega) && word.substr(0, word.size() - omega.size()) == "K") return "k" + std::string(omega);
  if (word.empty() || !std::all_of(word.begin(), word.end(), is_ascii_letter)) return std::nullopt;
  const std::string lower = lower_text(word);
  if (std::optional<std::string> spelled = spelled_unit(lower)) return spelled;
  for (std::string_view stem : {"hz", "hertz"}) {
    if (!ends_with(lower, stem)) continue;
    if (std::optional<std::string_view> pre = hertz_prefix(word.substr(0, word.size() - stem.size())))
      return std::string(*pre) + "Hz";
    return std::nullopt;
  }
  for (std::string_view stem : {"ohms", "ohm"}) {
    if (!ends_with(lower, stem)) continue;
    if (std::optional<std::string_view> pre = ohm_prefix(word.substr(0, word.size() - stem.size())))
      return std::string(*pre) + "ohm";
    return std::nullopt;
  }
  return std::nullopt;
}

namespace {

struct RatePrefix {
  std::string_view text;
  double factor;
};
// Glued to a symbol ("Mbit/s", "kbps", "MBPS"), in any case: no rate of bits
// is written in millibits, so m is mega here, the one place where its case
// is not read.
constexpr RatePrefix kRateSymbolPrefixes[] = {{"", 1.0}, {"k", 1e3}, {"m", 1e6}, {"g", 1e9}, {"t", 1e12}};
// Spelled out, in lower case ("megabits per second").
constexpr RatePrefix kRateWordPrefixes[] = {{"", 1.0}, {"kilo", 1e3}, {"mega", 1e6}, {"giga", 1e9}, {"tera", 1e12}};

// The factor of the prefix when the word (lower case) is one of the
// prefixes followed by one of the stems.
template <size_t N>
std::optional<double> rate_prefix(std::string_view word, const RatePrefix (&prefixes)[N],
                                  std::span<const std::string_view> stems) {
  if (const RatePrefix* pre = prefix_before_stem(word, prefixes, stems)) return pre->factor;
  return std::nullopt;
}

constexpr std::string_view kBitStems[] = {"bit", "bits"};
constexpr std::string_view kBpsStems[] = {"bps"};

// A capital B before lower-case letters is a byte ("MB/s", "kBps"), which
// this reading does not take; all in capitals ("MBPS") is a rate of bits.
bool written_as_bytes(std::string_view word, std::string_view stem) {
  const std::string_view rest = word.substr(word.size() - stem.size());
  if (rest.empty() || rest[0] != 'B') return false;
  return rest.size() == 1 || std::any_of(rest.begin() + 1, rest.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool token_is(Tokens t, size_t i, TokenKind kind, std::string_view text, bool spaced) {
  return i < t.size() && t[i].kind == kind && t[i].spaced == spaced && t[i].text == text;
}

bool word_is(Tokens t, size_t i, std::string_view lower) {
  return i < t.size() && t[i].kind == TokenKind::Word && t[i].spaced && t[i].lower == lower;
}

// Prefixes that the unit reader does not take (tera, peta, hecto, deci,
// atto, ...): a known unit under one of them is a unit all the same.
constexpr std::string_view kUnreadPrefixes[] = {"da", "T", "P", "E", "Z", "Y", "h", "d", "a", "z", "y"};

bool is_unit_capital(char c) { return c >= 'A' && c <= 'Z'; }

bool is_number_list_item(const Json& v, size_t level) {
  if (v.is_number()) return true;
  if (!v.is_array() || level > 2 || v.items().size() > kListMaxItems) return false;
  for (const Json& it : v.items())
    if (!is_number_list_item(it, level + 1)) return false;
  return true;
}

std::optional<Json> parse_number_list(std::u32string_view c, size_t& cursor, size_t depth) {
  if (depth > 3 || cursor >= c.size() || c[cursor] != U'[') return std::nullopt;
  ++cursor;
  std::vector<Json> items;
  char32_t separator = 0;  // what parts the items: ',' or ' ', once seen
  for (;;) {
    skip_space(c, cursor);
    if (cursor >= c.size()) return std::nullopt;
    if (c[cursor] == U']') {
      ++cursor;
      return Json::array(std::move(items));
    }
    if (c[cursor] == U'[') {
      std::optional<Json> inner = parse_number_list(c, cursor, depth + 1);
      if (!inner) return std::nullopt;
      items.push_back(std::move(*inner));
    } else {
      std::string num;
      while (cursor < c.size() && is_number_char(c[cursor])) num.push_back(static_cast<char>(c[cursor++]));
      // A digit after a leading 0 ("000" of "[1,000,2,000]") is no number
      // of a list, as JSON has it too.
      const size_t digits = num.find_first_not_of("+-");
      if (digits != std::string::npos && digits + 1 < num.size() && num[digits] == '0' &&
          num[digits + 1] >= '0' && num[digits + 1] <= '9')
        return std::nullopt;
      // The decimal float grammar only: no "inf" or "nan" words can get here.
      std::optional<double> x = read_f64_text(num);
      if (num.empty() || !x || !std::isfinite(*x)) return std::nullopt;
      items.push_back(json_float(*x));
    }
    if (items.size() > kListMaxItems) return std::nullopt;
    const size_t before_space = cursor;
    skip_space(c, cursor);
    if (cursor >= c.size()) return std::nullopt;
    if (c[cursor] == U',' && separator != U' ') {
      separator = U',';
      ++cursor;
      continue;
    }
    if (c[cursor] == U']') {
      ++cursor;
      return Json::array(std::move(items));
    }
    // Items parted by white space alone, as a matrix row is written ("[1 1]",
    // "[1 -0.9]"), where no comma parts them.
    if (cursor > before_space && separator != U',' &&
        (c[cursor] == U'[' || is_number_char(c[cursor]))) {
      separator = U' ';
      continue;
    }
    return std::nullopt;
  }
}

}  // namespace

std::optional<CountUnitAfter> read_count_unit_after(Tokens t, size_t p) {
  if (p + 1 >= t.size() || t[p + 1].kind != TokenKind::Word) return std::nullopt;
  const QuestionToken& u = t[p + 1];
  const std::string& lower = u.lower;
  if (std::optional<double> f = rate_prefix(lower, kRateSymbolPrefixes, kBpsStems)) {
    if (written_as_bytes(u.text, "bps")) return std::nullopt;
    return CountUnitAfter{u.text, 1, *f};
  }
  const bool per_s = token_is(t, p + 2, TokenKind::Mark, "/", false) && p + 3 < t.size() &&
                     t[p + 3].kind == TokenKind::Word && !t[p + 3].spaced && t[p + 3].lower == "s";
  if (per_s) {
    std::optional<double> f = rate_prefix(lower, kRateSymbolPrefixes, kBitStems);
    // "b/s" is a bit in lower case only: "B/s" is a byte.
    if (!f && !lower.empty() && u.text.back() == 'b') {
      static constexpr std::string_view kB[] = {"b"};
      f = rate_prefix(lower, kRateSymbolPrefixes, kB);
    }
    if (f) return CountUnitAfter{u.text + "/" + t[p + 3].text, 3, *f};
  }
  std::optional<double> f = rate_prefix(lower, kRateWordPrefixes, kBitStems);
  if (!f) f = rate_prefix(lower, kRateSymbolPrefixes, kBitStems);
  if (f && word_is(t, p + 2, "per") && word_is(t, p + 3, "second"))
    return CountUnitAfter{u.text + " " + t[p + 2].text + " " + t[p + 3].text, 3, *f};
  return std::nullopt;
}

bool meaning_takes_bit_rate(std::string_view meaning) {
  const std::string lower = lower_text(meaning);
  const std::string_view m = lower;
  const std::string_view said = "in bit/s";
  for (size_t at = m.find(said); at != std::string_view::npos; at = m.find(said, at + 1)) {
    if (at > 0 && m[at - 1] != ' ') continue;
    const std::string_view rest = m.substr(at + said.size());
    // "in bit/s per Hz" is a rate per hertz, not a rate.
    if (rest.empty() || rest[0] == ',' || rest[0] == ';' || rest.substr(0, 2) == " (") return true;
  }
  return false;
}

std::optional<UnknownUnitAfter> read_unknown_unit_after(Tokens t, size_t p) {
  const size_t n = t.size();
  if (p + 1 >= n || t[p + 1].kind != TokenKind::Word) return std::nullopt;
  const std::optional<UnitAfter> known = read_unit_after(t, p);
  // Words joined by "/" (and "^", "*") with nothing between them.
  std::string text = t[p + 1].text;
  size_t end = p + 2;
  bool slash = false;
  while (end < n && !t[end].spaced && end - p <= kUnitMaxTokens) {
    const QuestionToken& u = t[end];
    const bool mark = u.kind == TokenKind::Mark && (u.text == "/" || u.text == "^" || u.text == "*");
    const bool exponent = u.kind == TokenKind::Number && t[end - 1].text == "^";
    if (u.kind != TokenKind::Word && !mark && !exponent) break;
    slash = slash || u.text == "/";
    text += u.text;
    ++end;
  }
  const size_t count = end - p - 1;
  if (slash && count >= 3 && t[end - 1].kind != TokenKind::Mark) {
    const std::optional<CountUnitAfter> rate = read_count_unit_after(t, p);
    if ((known && known->token_count >= count) || (rate && rate->token_count >= count)) return std::nullopt;
    return UnknownUnitAfter{std::move(text), count};
  }
  if (known) return std::nullopt;
  // One word: a known unit under a prefix the unit reader lacks. A single
  // lower-case letter after it ("as", "at", "am") is an ordinary word.
  const std::string& w = t[p + 1].text;
  for (std::string_view pre : kUnreadPrefixes) {
    if (w.size() <= pre.size() || std::string_view(w).substr(0, pre.size()) != pre) continue;
    const std::string_view rest = std::string_view(w).substr(pre.size());
    const std::optional<UnitRow> row = unit_table(rest);
    if (!row || !row->prefix) continue;
    if (rest.size() == 1 && !is_unit_capital(rest[0])) continue;
    return UnknownUnitAfter{w, 1};
  }
  // A unit by its stem that no reading takes: a hertz or an ohm whose prefix
  // is unclear or unknown ("mhz", "THZ"), a baud, a byte per second.
  if (std::all_of(w.begin(), w.end(), is_ascii_letter)) {
    const std::string& lower = t[p + 1].lower;
    for (std::string_view stem : {"hz", "hertz", "ohm", "ohms", "baud", "bauds"})
      if (ends_with(lower, stem)) return UnknownUnitAfter{w, 1};
    if (ends_with(lower, "bps") && written_as_bytes(w, "bps")) return UnknownUnitAfter{w, 1};
  }
  return std::nullopt;
}

std::optional<PrefixAfter> read_prefix_after(Tokens t, size_t p) {
  if (p + 1 >= t.size() || t[p].kind != TokenKind::Number) return std::nullopt;
  // ("2.5e3k" is written by no one.)
  if (t[p].text.find_first_of("eE") != std::string::npos) return std::nullopt;
  const NumberPrefix* pre = number_prefix(t[p + 1]);
  if (pre == nullptr) return std::nullopt;
  // Nothing glued after the letter: "16k/s", "2k2" are no such numbers.
  if (p + 2 < t.size() && !t[p + 2].spaced &&
      (t[p + 2].kind != TokenKind::Mark || t[p + 2].text == "/" || t[p + 2].text == "^" || t[p + 2].text == "-"))
    return std::nullopt;
  if (read_unit_after(t, p)) return std::nullopt;
  return PrefixAfter{pre->text, pre->scale};
}

std::optional<std::string> prefixed_unit(const Kind& kind, std::string_view prefix) {
  // Rates and frequencies ("fs = 48k") and resistances ("10k", "4k7") are
  // written so; a length or a power with a prefix alone is not ("2.4G 1 km"
  // is 2.4 GHz).
  const std::string& unit = kind.unit;
  if (unit != "Hz" && unit != "ohm") return std::nullopt;
  std::string text = std::string(prefix) + unit;
  if (!unit_scale(text)) return std::nullopt;
  return text;
}

bool reads_as_factor(Tokens t, size_t p) {
  if (p + 1 >= t.size() || t[p].kind != TokenKind::Number) return false;
  const QuestionToken& x = t[p + 1];
  if (x.kind != TokenKind::Word || x.spaced || x.text != "x") return false;
  return p + 2 >= t.size() || t[p + 2].spaced || t[p + 2].kind == TokenKind::Mark;
}

size_t value_unit_token_count(Tokens tokens, size_t i) {
  if (i >= tokens.size() || tokens[i].kind != TokenKind::Number) return 0;
  size_t count = 0;
  // The prefix of "16k" and the "x" of "2x" are the number's own.
  if (read_prefix_after(tokens, i) || reads_as_factor(tokens, i)) count = 1;
  if (std::optional<UnitAfter> u = read_unit_after(tokens, i)) count = u->token_count;
  if (std::optional<CountUnitAfter> r = read_count_unit_after(tokens, i)) count = std::max(count, r->token_count);
  if (std::optional<UnknownUnitAfter> u = read_unknown_unit_after(tokens, i)) count = std::max(count, u->token_count);
  return count;
}

namespace {

// What the unit marks of tokens depend on: their kinds, spacing and texts.
bool same_unit_tokens(Tokens a, const std::vector<QuestionToken>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].spaced != b[i].spaced || a[i].text != b[i].text || a[i].lower != b[i].lower)
      return false;
  return true;
}

// The unit marks of the last two token lists asked about on this thread:
// every candidate reading of a question asks for those of the same tokens
// (as written, or with grouped numbers joined).
struct UnitMarksMemo {
  struct Entry {
    std::vector<QuestionToken> tokens;
    std::vector<char> marks;
  };
  std::array<Entry, 2> entries;
  size_t next = 0;
};

}  // namespace

std::vector<char> value_unit_tokens(Tokens tokens) {
  thread_local UnitMarksMemo memo;
  for (const UnitMarksMemo::Entry& e : memo.entries)
    if (same_unit_tokens(tokens, e.tokens)) return e.marks;
  std::vector<char> out(tokens.size(), 0);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const size_t count = value_unit_token_count(tokens, i);
    for (size_t k = i + 1; k <= i + count && k < tokens.size(); ++k) out[k] = 1;
  }
  UnitMarksMemo::Entry& e = memo.entries[memo.next];
  memo.next = (memo.next + 1) % memo.entries.size();
  e.tokens.assign(tokens.begin(), tokens.end());
  e.marks = out;
  return out;
}

namespace {

bool is_chain_comma(const QuestionToken& t) { return t.kind == TokenKind::Mark && t.text == "," && !t.spaced; }

// The number after a comma of a chain: unsigned, right after the comma.
bool is_chain_number(const QuestionToken& t) {
  return t.kind == TokenKind::Number && !t.spaced && !t.text.empty() && is_ascii_digit(t.text[0]);
}

bool is_comma(const QuestionToken& t) { return t.kind == TokenKind::Mark && t.text == ","; }
bool is_list_separator(const QuestionToken& t) { return is_comma(t) || t.lower == "and"; }

// How a number is joined to the chain's other end: by "and" alone, or by a
// comma (",", ", and"); nothing when no number stands there.
enum class Listed { No, ByAnd, ByComma };
Listed listed_before(Tokens t, size_t first) {
  if (first < 2 || !is_list_separator(t[first - 1])) return Listed::No;
  if (t[first - 2].kind == TokenKind::Number) return is_comma(t[first - 1]) ? Listed::ByComma : Listed::ByAnd;
  if (first >= 3 && t[first - 1].lower == "and" && t[first - 2].text == "," && t[first - 3].kind == TokenKind::Number)
    return Listed::ByComma;
  return Listed::No;
}
Listed listed_after(Tokens t, size_t last) {
  if (last + 2 >= t.size() || !is_list_separator(t[last + 1])) return Listed::No;
  if (t[last + 2].kind == TokenKind::Number) return is_comma(t[last + 1]) ? Listed::ByComma : Listed::ByAnd;
  if (last + 3 < t.size() && t[last + 1].text == "," && t[last + 2].lower == "and" &&
      t[last + 3].kind == TokenKind::Number)
    return Listed::ByComma;
  return Listed::No;
}

// A comma that starts a number (",5 kHz", "= ,5 dB"): it stands at the
// start, after white space or after "=", ":", "(" or "[", and digits follow
// it with no space.
bool leading_comma(Tokens t, size_t i) {
  if (!is_comma(t[i]) || i + 1 >= t.size() || !is_chain_number(t[i + 1])) return false;
  if (i == 0) return true;
  // After a number, a comma with white space before it and none after it
  // parts two items of a list typed carelessly ("1 ,2 ,3").
  if (t[i].spaced) return t[i - 1].kind != TokenKind::Number;
  const std::string& before = t[i - 1].text;
  return t[i - 1].kind == TokenKind::Mark && (before == "=" || before == ":" || before == "(" || before == "[");
}

// "1.000" or "12.345.678": groups of three digits after points, as
// thousands are written where the comma is the decimal sign.
bool dotted_thousands(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  const size_t point = s.find('.');
  if (point == std::string_view::npos || point == 0 || point > 3 || !all_digits(s.substr(0, point))) return false;
  for (size_t k = point; k < s.size(); k += 4)
    if (s[k] != '.' || k + 4 > s.size() || !all_digits(s.substr(k + 1, 3))) return false;
  return true;
}

enum class ChainForm { Grouped, Decimal, DottedDecimal, Neither, Items };

// What a chain of numbers joined by commas with no space is ("2,500",
// "2,5", "1,000,2,000", "1,2,3"); whether one of its groups begins with 0,
// which no list item would, and whether one is written with a leading 0
// before another digit ("000", "05"), which no list item is.
ChainForm chain_form(Tokens t, size_t first, size_t last, bool& zero_group, bool& leading_zero_item) {
  std::string_view lead = t[first].text;
  if (!lead.empty() && (lead[0] == '+' || lead[0] == '-')) lead.remove_prefix(1);
  bool grouped = all_digits(lead) && lead.size() <= 3 && lead[0] != '0';
  leading_zero_item = false;
  zero_group = false;
  for (size_t q = first + 2; q <= last; q += 2) {
    std::string_view g = t[q].text;
    if (g.size() >= 2 && g[0] == '0' && is_ascii_digit(g[1])) leading_zero_item = true;
    if (g[0] == '0') zero_group = true;
    const size_t point = g.find('.');
    if (q == last && point != std::string_view::npos) {
      if (!all_digits(g.substr(point + 1))) grouped = false;
      g = g.substr(0, point);
    }
    if (!all_digits(g) || g.size() != 3) grouped = false;
  }
  if (grouped) return ChainForm::Grouped;
  if (last == first + 2 && all_digits(lead) && all_digits(t[last].text)) return ChainForm::Decimal;
  if (last == first + 2 && dotted_thousands(t[first].text) && all_digits(t[last].text)) return ChainForm::DottedDecimal;
  return leading_zero_item ? ChainForm::Neither : ChainForm::Items;
}

std::string chain_text(Tokens t, size_t first, size_t last) {
  std::string text;
  for (size_t q = first; q <= last; ++q) text += t[q].text;
  return text;
}

}  // namespace

std::string comma_decimal_as_point(std::string_view written) {
  const size_t comma = written.rfind(',');
  if (comma == std::string_view::npos) return std::string(written);
  std::string whole(written.substr(0, comma));
  if (dotted_thousands(whole)) std::erase(whole, '.');
  std::string decimal = whole + "." + std::string(written.substr(comma + 1));
  // Only a number is a decimal: "1.5,250" read with a point would be
  // "1.5.250", which is none.
  std::string_view digits = decimal;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  const size_t point = digits.find('.');
  if (point == 0 || !all_digits(digits.substr(0, point)) || !all_digits(digits.substr(point + 1)) ||
      point + 1 == digits.size())
    return {};
  return decimal;
}

std::string decimal_comma_note(std::string_view stated, std::string_view decimal) {
  std::string note = std::string(stated) + ": a comma is read in a number only before groups of three digits";
  if (!decimal.empty()) note += " (a decimal is written " + std::string(decimal) + ")";
  return note;
}

namespace {

// The chain starting at first is assigned to an input that takes a list
// ("h = 1,2", "taps: 1,5"): the symbol as written, or in another case.
bool assigned_to_list(Tokens t, size_t first, std::span<const std::string> list_symbols) {
  if (first < 2 || t[first - 1].kind != TokenKind::Mark || (t[first - 1].text != "=" && t[first - 1].text != ":"))
    return false;
  const QuestionToken& symbol = t[first - 2];
  if (symbol.kind != TokenKind::Word) return false;
  return std::any_of(list_symbols.begin(), list_symbols.end(),
                     [&](const std::string& s) { return s == symbol.text || lower_text(s) == symbol.lower; });
}

}  // namespace

JoinedNumbers join_grouped_numbers(Tokens t, const Procedure& procedure) {
  std::vector<std::string> list_symbols;
  for (const InputSpec& in : procedure.inputs)
    if (in.type == "vector" || in.type == "matrix" || in.type == "edges") list_symbols.push_back(in.symbol);
  return join_grouped_numbers(t, !list_symbols.empty(), list_symbols);
}

JoinedNumbers join_grouped_numbers(Tokens t, bool lists_read, std::span<const std::string> list_symbols) {
  JoinedNumbers out;
  const size_t n = t.size();
  // Most questions have no comma before digits at all.
  bool any = false;
  for (size_t i = 0; i + 1 < n && !any; ++i)
    any = (t[i].kind == TokenKind::Number && i + 2 < n && is_chain_comma(t[i + 1]) && is_chain_number(t[i + 2])) ||
          leading_comma(t, i);
  if (!any) return out;

  bool joined = false;
  std::vector<QuestionToken> tokens;
  tokens.reserve(n);
  for (size_t i = 0; i < n;) {
    // A number that starts with a comma is no number this reader reads:
    // the digits after the comma are not the value.
    if (leading_comma(t, i)) {
      size_t last = i + 1;
      while (last + 2 < n && is_chain_comma(t[last + 1]) && is_chain_number(t[last + 2])) last += 2;
      std::string stated = chain_text(t, i, last);
      if (std::optional<UnitAfter> u = read_unit_after(t, last)) stated += " " + u->text;
      std::string decimal;
      if (last == i + 1) decimal = "0." + t[last].text;
      out.unread.push_back(UnreadNumber{tokens.size(), last + 1 - i, decimal_comma_note(stated, decimal)});
      for (size_t q = i; q <= last; ++q) tokens.push_back(t[q]);
      i = last + 1;
      continue;
    }
    size_t last = i;
    if (t[i].kind == TokenKind::Number)
      while (last + 2 < n && is_chain_comma(t[last + 1]) && is_chain_number(t[last + 2])) last += 2;
    if (last == i) {
      tokens.push_back(t[i++]);
      continue;
    }
    bool zero_group = false;
    bool leading_zero_item = false;
    const ChainForm form = chain_form(t, i, last, zero_group, leading_zero_item);
    const std::string written = chain_text(t, i, last);
    std::string stated = written;
    if (std::optional<UnitAfter> u = read_unit_after(t, last)) stated += " " + u->text;
    std::string note;
    if (form == ChainForm::Grouped && lists_read && last >= i + 4 && !zero_group) {
      note = stated + " could be one number or a list: write it without commas, or with a space after each comma";
    } else if (form == ChainForm::Grouped) {
      QuestionToken number = t[i];
      number.text.clear();
      for (size_t q = i; q <= last; q += 2) number.text += t[q].text;
      number.lower = number.text;
      number.number = read_f64_text(number.text).value_or(std::numeric_limits<double>::quiet_NaN());
      tokens.push_back(std::move(number));
      joined = true;
      i = last + 1;
      continue;
    } else if (form == ChainForm::Decimal) {
      // Two items of a list joined to others by "and" alone ("1,2 and 3");
      // where the list's items are parted by a comma and a space ("1,5,
      // 2,5"), the comma with no space is a decimal comma.
      const Listed before = listed_before(t, i);
      const Listed after = listed_after(t, last);
      // After an assignment to an input that takes a list ("h = 1,2") the
      // comma parts its items.
      const bool items = lists_read && !leading_zero_item &&
                         (((before == Listed::ByAnd || after == Listed::ByAnd) && before != Listed::ByComma &&
                           after != Listed::ByComma) ||
                          (before == Listed::No && after != Listed::ByComma && assigned_to_list(t, i, list_symbols)));
      if (!items) note = decimal_comma_note(stated, t[i].text + "." + t[last].text);
    } else if (form == ChainForm::DottedDecimal) {
      note = decimal_comma_note(stated, comma_decimal_as_point(written));
    } else if (form == ChainForm::Neither) {
      note = stated + " is neither one number nor a list that this reader can read";
    }
    if (!note.empty()) out.unread.push_back(UnreadNumber{tokens.size(), last + 1 - i, std::move(note)});
    for (size_t q = i; q <= last; ++q) tokens.push_back(t[q]);
    i = last + 1;
  }
  if (joined) out.tokens = std::move(tokens);
  return out;
}

namespace {

bool is_mark(const QuestionToken& t, std::string_view text) { return t.kind == TokenKind::Mark && t.text == text; }

bool is_operator(const QuestionToken& t) {
  if (t.kind != TokenKind::Mark) return false;
  return t.text == "+" || t.text == "-" || t.text == "*" || t.text == "/" || t.text == "^";
}

// An imaginary part written as "j25" or "j" ("(50 + j25) ohm" is a load,
// not a formula).
bool is_imaginary_part(const QuestionToken& t) {
  if (t.kind != TokenKind::Word || t.text.empty() || (t.text[0] != 'j' && t.text[0] != 'i')) return false;
  return std::all_of(t.text.begin() + 1, t.text.end(), [](char c) { return is_ascii_digit(c) || c == '.'; });
}

// A word that a formula writes: a symbol or a unit of at most four
// characters ("a1", "z", "f0", "kHz").
bool is_formula_word(const QuestionToken& t) {
  return t.kind == TokenKind::Word && !is_imaginary_part(t) && char_count(t.text) <= 4;
}

bool is_operand(const QuestionToken& t) { return t.kind == TokenKind::Number || is_formula_word(t); }

// The exponent of a power: after "^" or "**", signed or not.
bool is_exponent(Tokens t, size_t i) {
  size_t k = i;
  if (k >= 2 && (is_mark(t[k - 1], "-") || is_mark(t[k - 1], "+")) && !t[k - 1].spaced) --k;
  if (k >= 1 && is_mark(t[k - 1], "^")) return true;
  return k >= 2 && is_mark(t[k - 1], "*") && is_mark(t[k - 2], "*") && !t[k - 1].spaced;
}

// Names of a point of a response by its level ("-3 dB point", "3 dB
// bandwidth"). Those that no value of a level is called by stand alone;
// "bandwidth" and "frequency" only after an article, at the start or with
// the level's minus sign.
constexpr std::string_view kLevelPointNames[] = {"point", "points", "cutoff", "cut-off", "corner", "beamwidth"};
constexpr std::string_view kLevelBandNames[] = {"bandwidth", "frequency", "frequencies"};

bool level_names_point(Tokens t, size_t i) {
  const QuestionToken& number = t[i];
  size_t k = i + 1;
  if (k + 1 < t.size() && is_mark(t[k], "-") && !t[k].spaced && !t[k + 1].spaced) ++k;  // "3-dB"
  if (k >= t.size() || t[k].kind != TokenKind::Word) return false;
  std::string_view noun;
  if (t[k].lower == "db") {
    if (k + 1 >= t.size() || t[k + 1].kind != TokenKind::Word) return false;
    noun = t[k + 1].lower;
  } else if (t[k].lower.starts_with("db-")) {
    noun = std::string_view(t[k].lower).substr(3);  // "3 dB-point"
  } else {
    return false;
  }
  const bool negative = !number.text.empty() && number.text[0] == '-';
  const bool three = std::fabs(number.number) == 3.0;
  if (!negative && !three) return false;
  if (std::find(std::begin(kLevelPointNames), std::end(kLevelPointNames), noun) != std::end(kLevelPointNames))
    return true;
  if (std::find(std::begin(kLevelBandNames), std::end(kLevelBandNames), noun) == std::end(kLevelBandNames))
    return false;
  if (negative || i == 0) return true;
  const QuestionToken& before = t[i - 1];
  if (before.kind == TokenKind::Word)
    return before.lower == "a" || before.lower == "an" || before.lower == "the" || before.lower == "its";
  return before.kind == TokenKind::Mark && before.text != "=" && before.text != ":";
}

}  // namespace

NameDigits name_digits(Tokens t) {
  const size_t n = t.size();
  NameDigits out;
  out.flags.assign(n, 0);
  out.formula.assign(n, 0);
  std::vector<char>& flags = out.flags;
  for (size_t i = 0; i < n; ++i) {
    if (t[i].kind == TokenKind::Number && (is_exponent(t, i) || level_names_point(t, i))) flags[i] = 1;
    // "0..4": the tokenizer makes the points one mark.
    if (t[i].kind == TokenKind::Mark && (t[i].text == ".." || t[i].text == "...") && i > 0 && i + 1 < n &&
        t[i - 1].kind == TokenKind::Number && t[i + 1].kind == TokenKind::Number && !t[i].spaced && !t[i + 1].spaced)
      flags[i - 1] = flags[i + 1] = 1;
  }
  // A list scaled by a number ("[1 1 1]/3", "0.5*[1, 1]"): a value the
  // form cannot hold as written. It is left unread with its note, never
  // read as the list alone.
  for (size_t i = 0; i < n; ++i) {
    if (t[i].kind != TokenKind::Group || t[i].text.empty() || t[i].text[0] != '[' || flags[i]) continue;
    size_t first = i, last = i;
    if (i + 2 < n && (is_mark(t[i + 1], "/") || is_mark(t[i + 1], "*")) && t[i + 2].kind == TokenKind::Number)
      last = i + 2;
    if (i >= 2 && is_mark(t[i - 1], "*") && t[i - 2].kind == TokenKind::Number && !flags[i - 2]) first = i - 2;
    if (first == last) continue;
    std::string written;
    for (size_t k = first; k <= last; ++k) {
      flags[k] = 1;
      out.formula[k] = 1;
      written += (k > first && t[k].spaced ? " " : "") + t[k].text;
    }
    out.unread.push_back(
        UnreadNumber{first, last + 1 - first, written + ": this reader does not read a list scaled by a number"});
    i = last;
  }
  // Formulas in parentheses, each read once with those inside it.
  for (size_t i = 0; i < n; ++i) {
    if (!is_mark(t[i], "(")) continue;
    size_t depth = 0;
    size_t close = n;
    bool symbol = false, op = false, apart = false;
    for (size_t k = i; k < n && close == n; ++k) {
      if (is_mark(t[k], "(")) {
        ++depth;
      } else if (is_mark(t[k], ")")) {
        if (--depth == 0) close = k;
      } else if (t[k].kind == TokenKind::Word) {
        if (is_formula_word(t[k])) symbol = true;
        else if (!is_imaginary_part(t[k])) apart = true;  // words of a sentence
      } else if (is_operator(t[k])) {
        op = true;
      } else if (t[k].kind == TokenKind::Mark && (t[k].text == "," || is_sentence_end_mark(t[k].text))) {
        apart = true;
      }
    }
    if (close == n || !symbol || !op || apart) continue;
    // The terms joined to it by operators: "1/(...)", "(...)^2".
    size_t first = i;
    while (first >= 2 && is_operator(t[first - 1]) && is_operand(t[first - 2])) first -= 2;
    size_t last = close;
    while (last + 2 < n && is_operator(t[last + 1]) && is_operand(t[last + 2])) last += 2;
    // Its numbers are no values of their own. Those other than exponents
    // and a bare 1 (the leading term or numerator "1/(1 + a1 z^-1)") are
    // values the formula states ("1/(1 - 1.3z^-1)"), which are not read.
    bool values = false;
    for (size_t k = first; k <= last; ++k) {
      out.formula[k] = 1;
      if (t[k].kind != TokenKind::Number) continue;
      flags[k] = 1;
      const bool unit = k + 1 <= last && t[k + 1].kind == TokenKind::Word && read_unit_after(t, k).has_value();
      if (!is_exponent(t, k) && (t[k].text != "1" || unit)) values = true;
    }
    if (values) {
      std::string written;
      for (size_t k = first; k <= last; ++k) written += (k > first && t[k].spaced ? " " : "") + t[k].text;
      out.unread.push_back(
          UnreadNumber{first, last + 1 - first, written + ": this reader does not read values written in a formula"});
    }
    i = last;
  }
  return out;
}

namespace {

// A subscript letter or digit as Unicode writes it ("fₛ", "Z₀", "aᵢ"): the
// plain character, or 0 for any other code point.
char plain_subscript(UChar32 cp) {
  if (cp >= 0x2080 && cp <= 0x2089) return static_cast<char>('0' + (cp - 0x2080));
  static constexpr std::pair<UChar32, char> kLetters[] = {
      {0x2090, 'a'}, {0x2091, 'e'}, {0x2092, 'o'}, {0x2093, 'x'}, {0x2095, 'h'}, {0x2096, 'k'},
      {0x2097, 'l'}, {0x2098, 'm'}, {0x2099, 'n'}, {0x209A, 'p'}, {0x209B, 's'}, {0x209C, 't'},
      {0x1D62, 'i'}, {0x1D63, 'r'}, {0x1D64, 'u'}, {0x1D65, 'v'}, {0x2C7C, 'j'}};
  for (const auto& [code, plain] : kLetters)
    if (code == cp) return plain;
  return 0;
}

// One word split where its subscript starts: at its first "_" or subscript
// character ("f_s", "NF_i", "fₛ", "Z₀"), the subscript without its "_"s and
// with subscript characters written plainly. Nothing for a word with no
// subscript, one that starts with it ("_x") or one whose "_" ends it ("re_").
std::optional<std::pair<std::string, std::string>> split_subscript(std::string_view written) {
  std::string base, sub;
  bool in_sub = false;
  for (size_t k = 0; k < written.size();) {
    UChar32 cp = 0;
    const size_t len = utf8::next(written, k, cp);
    const char plain = plain_subscript(cp);
    if (cp == '_' || plain != 0) {
      in_sub = true;
      if (plain != 0) sub.push_back(plain);
    } else {
      (in_sub ? sub : base).append(written, k, len);
    }
    k += len;
  }
  if (base.empty() || sub.empty()) return std::nullopt;
  return std::make_pair(std::move(base), std::move(sub));
}

bool is_mark_text(const QuestionToken& t, std::string_view text) { return t.kind == TokenKind::Mark && t.text == text; }

// The value or the mark that follows a symbol before its value: "=", ":", a
// number or a list.
bool stands_before_value(Tokens t, size_t p) {
  if (p >= t.size()) return false;
  return is_mark_text(t[p], "=") || is_mark_text(t[p], ":") || t[p].kind == TokenKind::Number ||
         t[p].kind == TokenKind::Group;
}

// A letter-led word with no subscript of its own: the argument or the
// subscript of a symbol ("k", "n", "X", "max", "FFT").
bool is_plain_argument(const QuestionToken& t) {
  if (t.kind != TokenKind::Word || t.text.find_first_of("_-'") != std::string::npos) return false;
  return t.text.size() <= 6;
}

// The symbol as a textbook writes it, starting at token p, before a value.
// "f_s", "NF_i", "fₛ", "Z₀" (one word), "f_{s}", "Z_{0}", "n_{max}" (a word
// ending in "_" and its subscript in braces), "a[k]", "A(z)", "b(k)",
// "Re(X)", "Im{X}" (a word and its argument in brackets, glued to it, before
// "=", ":" or a value: "X[2]" is an index and "H(e^jw)" a function).
struct TextbookSymbol {
  size_t end = 0;  // after its last token
  std::string base;
  std::string sub;
  std::string written;  // its tokens' texts joined
};

std::optional<TextbookSymbol> textbook_symbol(Tokens t, size_t p) {
  if (p >= t.size() || t[p].kind != TokenKind::Word) return std::nullopt;
  const std::string& word = t[p].text;
  // "f_{s}": the word's "_" and the subscript in braces glued to it.
  if (word.size() > 1 && word.back() == '_' && p + 3 < t.size() && is_mark_text(t[p + 1], "{") && !t[p + 1].spaced) {
    constexpr size_t kSubscriptTokens = 3;
    std::string sub;
    size_t q = p + 2;
    for (; q < t.size() && q < p + 2 + kSubscriptTokens && !t[q].spaced; ++q) {
      if (t[q].kind == TokenKind::Word || (t[q].kind == TokenKind::Number && std::all_of(t[q].text.begin(), t[q].text.end(), is_ascii_digit)))
        sub += t[q].text;
      else
        break;
    }
    if (!sub.empty() && q < t.size() && is_mark_text(t[q], "}") && !t[q].spaced) {
      std::string base = word.substr(0, word.size() - 1);
      if (std::optional<std::pair<std::string, std::string>> inner = split_subscript(base)) {
        base = std::move(inner->first);
        sub = inner->second + sub;
      }
      if (base.empty() || base.find('_') != std::string::npos) return std::nullopt;
      std::string written;
      for (size_t k = p; k <= q; ++k) written += t[k].text;
      return TextbookSymbol{q + 1, std::move(base), std::move(sub), std::move(written)};
    }
    return std::nullopt;
  }
  if (std::optional<std::pair<std::string, std::string>> split = split_subscript(word))
    return TextbookSymbol{p + 1, std::move(split->first), std::move(split->second), word};
  // "a[k]", "A(z)", "Im{X}": an argument of one word, before a value.
  if (p + 1 >= t.size() || t[p + 1].spaced || word.find_first_of("_-'") != std::string::npos) return std::nullopt;
  const QuestionToken& open = t[p + 1];
  if (open.kind == TokenKind::Group && open.text.size() > 2 && open.text.front() == '[') {
    const std::vector<QuestionToken> inside = tokenize_question(open.text.substr(1, open.text.size() - 2));
    if (inside.size() != 1 || !is_plain_argument(inside[0]) || !stands_before_value(t, p + 2)) return std::nullopt;
    return TextbookSymbol{p + 2, word, inside[0].text, word + open.text};
  }
  if (!is_mark_text(open, "(") && !is_mark_text(open, "{")) return std::nullopt;
  if (p + 3 >= t.size() || !is_plain_argument(t[p + 2]) || t[p + 2].spaced) return std::nullopt;
  if (!is_mark_text(t[p + 3], open.text == "(" ? ")" : "}") || t[p + 3].spaced || !stands_before_value(t, p + 4))
    return std::nullopt;
  return TextbookSymbol{p + 4, word, t[p + 2].text, word + open.text + t[p + 2].text + t[p + 3].text};
}

// The symbol as written with its subscript or argument joined to it, as
// the symbol reads plainly ("f_{s}" and "fₛ" as "fs", "Re{X}" as "ReX"): for
// a word of an input's names written as a symbol.
std::optional<std::string> joined_symbol(std::string_view text) {
  const std::vector<QuestionToken> t = tokenize_question(text);
  if (t.empty()) return std::nullopt;
  if (t.size() == 1 && t[0].kind == TokenKind::Word) {
    if (std::optional<std::pair<std::string, std::string>> split = split_subscript(t[0].text))
      return split->first + split->second;
    return t[0].text;
  }
  // (A written symbol is read before its value; here it stands alone.)
  std::vector<QuestionToken> with_value(t.begin(), t.end());
  QuestionToken value;
  value.kind = TokenKind::Number;
  value.text = value.lower = "1";
  value.spaced = true;
  with_value.push_back(value);
  const std::optional<TextbookSymbol> s = textbook_symbol(with_value, 0);
  if (!s || s->end != t.size()) return std::nullopt;
  return s->base + s->sub;
}

// joined_symbol of an input's name, worked out once per thread (the names
// are the model's, few and read again for every question).
const std::optional<std::string>& joined_name(const std::string& name) {
  constexpr size_t kKeptNames = 4096;
  thread_local TextMap<std::optional<std::string>> kept;
  if (auto it = kept.find(name); it != kept.end()) return it->second;
  if (kept.size() >= kKeptNames) kept.clear();
  return kept.emplace(name, joined_symbol(name)).first->second;
}

// The one input that the text names as a symbol: its symbol, else a word of
// its names written as a symbol, in the case written, else in any case.
// Nothing where none does or several do alike.
const InputSpec* input_named_by_symbol(const Procedure& procedure, std::string_view text, bool& by_symbol) {
  const std::string lower = lower_text(text);
  for (const bool any_case : {false, true}) {
    const InputSpec* found = nullptr;
    size_t count = 0;
    for (const InputSpec& in : procedure.inputs) {
      std::string symbol = in.symbol;
      // ("re_": the symbol's trailing "_" is no part of its name.)
      while (symbol.size() > 1 && symbol.back() == '_') symbol.pop_back();
      if (any_case ? lower_text(symbol) == lower : symbol == text) {
        found = &in;
        ++count;
      }
    }
    if (count == 1) {
      by_symbol = true;
      return found;
    }
    if (count > 1) return nullptr;
    for (const InputSpec& in : procedure.inputs) {
      for (const std::string& w : in.words) {
        if (w.find(' ') != std::string::npos) continue;
        const std::optional<std::string>& joined = joined_name(w);
        if (!joined || !(any_case ? lower_text(*joined) == lower : *joined == text)) continue;
        if (found != &in) ++count;
        found = &in;
        break;
      }
    }
    if (count == 1) {
      by_symbol = false;
      return found;
    }
    if (count > 1) return nullptr;
  }
  return nullptr;
}

}  // namespace

RespelledSymbols respell_symbols(Tokens t, const Procedure& procedure) {
  RespelledSymbols out;
  // Most questions write no symbol with a subscript or an argument.
  bool any = false;
  for (size_t i = 0; i + 1 < t.size() && !any; ++i)
    any = t[i].kind == TokenKind::Word && !t[i + 1].spaced &&
          (t[i + 1].kind == TokenKind::Group || is_mark_text(t[i + 1], "(") || is_mark_text(t[i + 1], "{"));
  for (size_t i = 0; i < t.size() && !any; ++i)
    any = t[i].kind == TokenKind::Word &&
          (t[i].text.find('_') != std::string::npos || t[i].text.find("\xE2\x82") != std::string::npos ||
           t[i].text.find("\xE1\xB5") != std::string::npos || t[i].text.find("\xE2\xB1\xBC") != std::string::npos);
  if (!any) return out;
  bool changed = false;
  out.position.resize(t.size());
  for (size_t i = 0; i < t.size();) {
    out.position[i] = out.tokens.size();
    const std::optional<TextbookSymbol> s = textbook_symbol(t, i);
    if (!s) {
      out.tokens.push_back(t[i++]);
      continue;
    }
    QuestionToken word = t[i];
    // The symbol joined to its subscript names the input it is the symbol
    // or a name of ("f_s" fs, "Z_{L}" RL, "Re{X}" re_); else the symbol
    // alone, the subscript or argument its index ("a_k" a, "x[n]" x, "G_i"
    // the gains, "cA_1" the approximation).
    bool by_symbol = false;
    const std::string joined = s->base + s->sub;
    const InputSpec* in = input_named_by_symbol(procedure, joined, by_symbol);
    if (in != nullptr && by_symbol && in->symbol != joined && lower_text(in->symbol) == lower_text(joined)) {
      // ("A_2" as "A2": the readers judge its case as before.)
      word.text = joined;
    } else if (in != nullptr) {
      word.text = in->symbol;
    } else if ((in = input_named_by_symbol(procedure, s->base, by_symbol)) != nullptr) {
      word.text = in->symbol;
    } else {
      // A symbol that names no input here is one word, as written: an
      // unknown name, never digits or a list of its own ("Z_{0}").
      word.text = s->written;
    }
    word.lower = lower_text(word.text);
    changed = changed || s->end != i + 1 || word.text != t[i].text;
    out.tokens.push_back(std::move(word));
    for (size_t k = i + 1; k < s->end; ++k) out.position[k] = out.tokens.size() - 1;
    i = s->end;
  }
  if (!changed) {
    out.tokens.clear();
    out.position.clear();
  }
  return out;
}

std::string drop_thousands_commas(std::string_view s) {
  const size_t n = s.size();
  bool spaced_comma = false;
  bool digit_comma = false;
  for (size_t k = 0; k + 1 < n; ++k) {
    if (s[k] != ',') continue;
    if (s[k + 1] == ' ' || s[k + 1] == '\t' || s[k + 1] == '\n') spaced_comma = true;
    else if (k > 0 && is_ascii_digit(s[k - 1]) && is_ascii_digit(s[k + 1])) digit_comma = true;
  }
  if (!spaced_comma || !digit_comma) return std::string(s);
  std::string out;
  out.reserve(n);
  for (size_t k = 0; k < n;) {
    if (!is_ascii_digit(s[k])) {
      out.push_back(s[k++]);
      continue;
    }
    const size_t a = k;
    while (k < n && is_ascii_digit(s[k])) ++k;
    const size_t lead = k - a;
    out.append(s.substr(a, lead));
    bool groups = false;
    while (k + 1 < n && s[k] == ',' && is_ascii_digit(s[k + 1])) {
      const size_t b = k + 1;
      size_t e = b;
      while (e < n && is_ascii_digit(s[e])) ++e;
      // Every comma between digits must be a thousands comma, or the text
      // is not such a list.
      if (e - b != 3) return std::string(s);
      groups = true;
      out.append(s.substr(b, 3));
      k = e;
    }
    if (!groups) continue;
    const bool after_point_or_letter = a > 0 && (s[a - 1] == '.' || is_ascii_letter(s[a - 1]));
    const bool exponent = k < n && (s[k] == 'e' || s[k] == 'E');
    if (lead > 3 || s[a] == '0' || after_point_or_letter || exponent) return std::string(s);
  }
  return out;
}

std::optional<std::string> decimal_comma_in_list(std::string_view s) {
  if (s.find(',') == std::string_view::npos || drop_thousands_commas(s) != s) return std::nullopt;
  // The items, parted by a comma and white space.
  std::vector<std::string_view> items;
  size_t start = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    if (s[k] != ',' || k + 1 >= s.size() || !(s[k + 1] == ' ' || s[k + 1] == '\t' || s[k + 1] == '\n')) continue;
    items.push_back(s.substr(start, k - start));
    start = k + 1;
  }
  if (items.empty()) return std::nullopt;
  items.push_back(s.substr(start));
  // Commas inside parentheses that hold no comma and white space part the
  // numbers of a pair or a tuple ("[(1,2), (3,4)]"): they are no decimal
  // commas.
  std::vector<char> in_tuple(s.size(), 0);
  for (size_t open = s.find('('); open != std::string_view::npos; open = s.find('(', open + 1)) {
    const size_t close = s.find_first_of("()", open + 1);
    if (close == std::string_view::npos || s[close] != ')') continue;
    bool spaced = false;
    for (size_t k = open + 1; k + 1 < close; ++k)
      if (s[k] == ',' && (s[k + 1] == ' ' || s[k + 1] == '\t' || s[k + 1] == '\n')) spaced = true;
    if (!spaced) std::fill(in_tuple.begin() + static_cast<std::ptrdiff_t>(open), in_tuple.begin() + static_cast<std::ptrdiff_t>(close), 1);
  }
  // The first number whose comma stands before no group of three digits
  // ("2,5" of "[1,000, 2,5]": its "1,000" may be a thousand as well), else
  // the first with a comma.
  std::optional<std::string> first;
  std::optional<std::string> first_decimal;
  for (std::string_view item : items) {
    const size_t offset = static_cast<size_t>(item.data() - s.data());
    for (size_t k = 0; k < item.size(); ++k) {
      const bool digit_comma = item[k] == ',' && k > 0 && k + 1 < item.size() && is_ascii_digit(item[k - 1]) &&
                               is_ascii_digit(item[k + 1]) && in_tuple[offset + k] == 0;
      // A point between digits in an item with no such comma is a decimal
      // point: the commas part the items ("(1,2,  3.5)").
      if (item[k] == '.' && k > 0 && k + 1 < item.size() && is_ascii_digit(item[k - 1]) &&
          is_ascii_digit(item[k + 1]) && item.find(',') == std::string_view::npos)
        return std::nullopt;
      if (!digit_comma || first_decimal) continue;
      size_t a = k;
      while (a > 0 && (is_ascii_digit(item[a - 1]) || item[a - 1] == '.')) --a;
      size_t b = k + 1;
      while (b < item.size() && is_ascii_digit(item[b])) ++b;
      std::string number(item.substr(a, b - a));
      if (b - (k + 1) != 3) first_decimal = number;
      if (!first) first = std::move(number);
    }
  }
  return first_decimal ? first_decimal : first;
}

std::optional<Json> parse_value_list(std::string_view written) {
  const std::string dropped = drop_thousands_commas(written);
  const std::string_view text = dropped;
  const std::string_view s = trim_white_space(text);
  const bool tuple = s.size() >= 2 && s.front() == '(' && s.back() == ')';
  std::string source;
  if (tuple) {
    source.reserve(s.size());
    source.push_back('[');
    source.append(s.substr(1, s.size() - 2));
    source.push_back(']');
  } else {
    source.assign(text.data(), text.size());
  }
  JsonParse parsed = json_parse(source);
  if (parsed.ok) {
    if (!list_array_ok(parsed.value)) return std::nullopt;
    return std::move(parsed.value);
  }
  const std::u32string c = decode(trim_white_space(source));
  size_t cursor = 0;
  std::optional<Json> list = parse_number_list(c, cursor, 0);
  if (!list || cursor != c.size() || !list_array_ok(*list)) return std::nullopt;
  return list;
}

bool nearly_equal(double a, double b) {
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const double scale = std::fmax(std::fmax(std::fabs(a), std::fabs(b)), 1e-300);
  return std::fabs(a - b) <= 1e-9 * scale;
}

bool number_lists_equal(const Json& a, const Json& b) {
  if (a.is_array() && b.is_array()) {
    if (a.items().size() != b.items().size()) return false;
    for (size_t i = 0; i < a.items().size(); ++i)
      if (!number_lists_equal(a.items()[i], b.items()[i])) return false;
    return true;
  }
  if (a.is_number() && b.is_number()) {
    return nearly_equal(json_number_value(a), json_number_value(b));
  }
  return false;
}

}  // namespace qv::ask
