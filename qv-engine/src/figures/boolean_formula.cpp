// Boolean formula and assignment reading for the figures.
#include "figures/boolean_formula.h"

#include <algorithm>
#include <array>

#include "qv_engine/ask/tokens.h"
#include "qv_engine/text/text.h"
#include "qv_engine/text/utf8.h"

namespace qv::figures {
namespace {

bool ident_char(unsigned char c) { return utf8::is_ascii_letter(c) || utf8::is_ascii_digit(c) || c == '_'; }
bool ascii_blank(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The character at i and its length; a byte that is not UTF-8 is U+FFFD
// with length 1 (it never matches any accepted character).
char32_t formula_char_at(std::string_view s, size_t i, size_t& len) {
  UChar32 cp;
  len = utf8::next(s, i, cp);
  return cp < 0 ? utf8::kReplacement : static_cast<char32_t>(cp);
}

// A lone '-', '=' or '<' is absent here because those count only as the start of an arrow, which
// formula_variables matches by itself.
constexpr std::array<char32_t, 13> kOperatorChars = {
    U'!', U'&', U'^', U'|', U'~', U'\u00AC', U'\u2192', U'\u2194',
    U'\u21D2', U'\u21D4', U'\u2227', U'\u2228', U'\u2295'};

// Compared with the lowercased word, so new entries must be lowercase; "AND" and "and" both match.
constexpr std::array<std::string_view, 9> kOperatorWords = {
    "or", "and", "not", "xor", "iff", "nor", "nand", "xnor", "implies"};

}  // namespace

// All or nothing: one malformed pair discards the pairs already read.
std::optional<std::vector<AssignmentEntry>> assignment_variables(std::string_view text) {
  if (text.empty() || text.size() > kMaxFormulaBytes) return std::nullopt;
  std::vector<AssignmentEntry> entries;
  size_t i = 0;
  const size_t n = text.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  // Each pass reads one pair. Separators may repeat or be plain blanks, so "a=1 b=0" gives two
  // entries.
  while (true) {
    while (i < n && (ascii_blank(at(i)) || at(i) == ',' || at(i) == ';')) ++i;
    // The only successful exit. A text of blanks and commas alone arrives here with no entries and
    // gives nothing.
    if (i >= n) {
      if (entries.empty()) return std::nullopt;
      return entries;
    }
    if (!(utf8::is_ascii_letter(at(i)) || at(i) == '_')) return std::nullopt;
    const size_t name_start = i;
    while (i < n && ident_char(at(i))) ++i;
    std::string name(text.substr(name_start, i - name_start));
    while (i < n && ascii_blank(at(i))) ++i;
    if (i >= n || (at(i) != '=' && at(i) != ':')) return std::nullopt;
    ++i;
    while (i < n && ascii_blank(at(i))) ++i;
    // The whole run of letters and digits is taken before it is judged, so "10" is refused rather
    // than read as 1 with a rest.
    const size_t value_start = i;
    while (i < n && (utf8::is_ascii_letter(at(i)) || utf8::is_ascii_digit(at(i)))) ++i;
    if (i == value_start) return std::nullopt;
    const std::string word = lower_text(text.substr(value_start, i - value_start));
    if (word != "true" && word != "false" && word != "t" && word != "f" && word != "1" &&
        word != "0") {
      return std::nullopt;
    }
    // Names compare by case: "a=1, A=0" is two entries, while "a=1, a=1" is refused although the
    // values agree.
    for (const auto& e : entries) {
      if (e.name == name) return std::nullopt;
    }
    if (entries.size() >= kMaxFormulaVariables) return std::nullopt;
    entries.push_back(AssignmentEntry{std::move(name), value_start, i});
  }
}

std::optional<FormulaVariables> formula_variables(std::string_view text) {
  if (text.size() > kMaxFormulaBytes) return std::nullopt;
  FormulaVariables out;
  size_t operators = 0;
  size_t i = 0;
  const size_t n = text.size();
  auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  while (i < n) {
    size_t len = 1;
    const char32_t c = formula_char_at(text, i, len);
    // U+FFFD is kept out of the blank test, so a malformed byte falls through to the final
    // refusal.
    if (c == U'(' || c == U')' || (c != 0xFFFD && utf8::is_white_space(c))) {
      i += len;
      continue;
    }
    // Counted per character: "a && b" adds two. Only zero or not zero matters at the end.
    if (std::find(kOperatorChars.begin(), kOperatorChars.end(), c) != kOperatorChars.end()) {
      ++operators;
      i += len;
      continue;
    }
    // A lone '=' refuses the text, so "a = 1" is not taken for a formula.
    if (c == U'-' || c == U'=') {
      if (i + 1 < n && at(i + 1) == '>') {
        ++operators;
        i += 2;
        continue;
      }
      return std::nullopt;
    }
    if (c == U'<') {
      const std::string_view rest = text.substr(i);
      if (rest.starts_with("<->") || rest.starts_with("<=>")) {
        ++operators;
        i += 3;
        continue;
      }
      return std::nullopt;
    }
    if (c == U'0' || c == U'1') {
      // A constant must stand alone: "10", "1.5" and "0x" are refused.
      if (i + 1 < n && (at(i + 1) == '.' || utf8::is_ascii_letter(at(i + 1)) || utf8::is_ascii_digit(at(i + 1)))) {
        return std::nullopt;
      }
      ++i;
      continue;
    }
    // The range check must come before the cast, which keeps only the low byte: U+0141 would
    // become 0x41, the letter A.
    if (c < 0x80 && (utf8::is_ascii_letter(static_cast<unsigned char>(c)) || c == U'_')) {
      const size_t start = i;
      while (i < n && ident_char(at(i))) ++i;
      const std::string_view word = text.substr(start, i - start);
      const std::string lower = lower_text(word);
      if (std::find(kOperatorWords.begin(), kOperatorWords.end(), lower) != kOperatorWords.end()) {
        ++operators;
      } else if (lower == "true" || lower == "false") {
        // a constant
      } else {
        // The spelling is kept as written, so "A" and "a" are different variables even though
        // operator words ignore case.
        out.occurrences.push_back(VariableOccurrence{start, i, std::string(word)});
      }
      continue;
    }
    return std::nullopt;
  }
  for (const auto& occ : out.occurrences) out.variables.push_back(occ.name);
  // Sorting must precede unique, which drops only adjacent repeats: "b and a or b" has three
  // occurrences and the variables a, b.
  std::sort(out.variables.begin(), out.variables.end());
  out.variables.erase(std::unique(out.variables.begin(), out.variables.end()), out.variables.end());
  // A bare "x" fails for want of an operator, "1 and 0" for want of a variable. The limit applies
  // to distinct names, not occurrences.
  if (operators == 0 || out.variables.empty() || out.variables.size() > kMaxFormulaVariables) {
    return std::nullopt;
  }
  return out;
}

// Copies the text between spans and swaps each span. With a as 1, b as 0 and the texts "1" and
// "0", "a and b" has spans 0 to 1 and 6 to 7 and becomes "1 and 0".
std::string substitute_variables(std::string_view text,
                                 const std::vector<VariableOccurrence>& occurrences,
                                 const std::function<int(std::string_view)>& bit,
                                 std::string_view true_text, std::string_view false_text) {
  std::string out;
  size_t pos = 0;
  for (const auto& occ : occurrences) {
    // Occurrences out of order or beyond the text are taken as far as they fit.
    if (occ.start < pos || occ.end < occ.start || occ.end > text.size()) continue;
    out.append(text.substr(pos, occ.start - pos));
    // An empty bit function, or a result other than 1, selects the false text.
    out.append(bit && bit(occ.name) == 1 ? true_text : false_text);
    pos = occ.end;
  }
  if (pos < text.size()) out.append(text.substr(pos));
  return out;
}

}  // namespace qv::figures
