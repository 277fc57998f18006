// The engine's JSON value: a strict reader with line/column errors and a
// compact writer. Numbers stay as their validated decimal text.
#include "qv_engine/json/json.h"

#include <charconv>

#include "qv_engine/fault.h"
#include "qv_engine/text/utf8.h"

namespace qv {

// ---------------------------------------------------------------- values

Json Json::boolean(bool b) {
  Json j;
  j.v_ = b;
  return j;
}

Json Json::number(std::string text) {
  // The text is checked before it is stored, since write_value later copies it out unchanged.
  // There is no range check: "1e999" is accepted and kept as written.
  if (!json_is_number_text(text)) throw ProgramFault("not a JSON number: " + text);
  Json j;
  j.v_ = NumberText(text);
  return j;
}


Json Json::number_i64(int64_t v) {
  // An int64_t needs at most 20 characters (a minus and 19 digits), so to_chars can't run out of
  // room and its error code isn't looked at. Its output has no leading zeros or plus sign, so it
  // is valid JSON without a check.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  Json j;
  j.v_ = NumberText(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
  return j;
}

Json Json::string(std::string s) {
  Json j;
  j.v_ = std::move(s);
  return j;
}

Json Json::array(std::vector<Json> items) {
  Json j;
  j.v_ = std::move(items);
  return j;
}

Json Json::object(std::vector<JsonMember> members) {
  Json j;
  // Names are stored as given, duplicates included; find, set and remove all act on the first
  // match.
  j.v_ = std::move(members);
  return j;
}

namespace {
[[noreturn]] void wrong_type(const char* wanted) {
  throw ProgramFault(std::string("JSON value is not ") + wanted);
}
}  // namespace

bool Json::as_bool() const {
  // Testing the type first turns a mismatch into a ProgramFault instead of the
  // std::bad_variant_access that std::get would throw. The other accessors follow the same
  // pattern.
  if (!is_bool()) wrong_type("a boolean");
  return std::get<bool>(v_);
}

std::string_view Json::number_text() const {
  if (!is_number()) wrong_type("a number");
  return std::get<NumberText>(v_).view();
}

const std::string& Json::as_string() const {
  if (!is_string()) wrong_type("a string");
  return std::get<std::string>(v_);
}

const std::vector<Json>& Json::items() const {
  if (!is_array()) wrong_type("an array");
  return std::get<std::vector<Json>>(v_);
}

std::vector<Json>& Json::items() {
  if (!is_array()) wrong_type("an array");
  return std::get<std::vector<Json>>(v_);
}

const std::vector<JsonMember>& Json::members() const {
  if (!is_object()) wrong_type("an object");
  return std::get<std::vector<JsonMember>>(v_);
}

std::vector<JsonMember>& Json::members() {
  if (!is_object()) wrong_type("an object");
  return std::get<std::vector<JsonMember>>(v_);
}

const Json* Json::find(std::string_view name) const {
  // Not an object and no such member both give null, while set and remove throw on a non-object.
  // The search is linear and the pointer leads into the member vector, so a later set that
  // appends, or a remove, can leave it dangling or on another member.
  if (!is_object()) return nullptr;
  for (const auto& m : std::get<std::vector<JsonMember>>(v_))
    if (m.first == name) return &m.second;
  return nullptr;
}

Json* Json::find(std::string_view name) {
  // Casting const away is valid because this overload is called on a non-const object.
  return const_cast<Json*>(static_cast<const Json*>(this)->find(name));
}

void Json::set(std::string name, Json value) {
  // members() throws on anything but an object, so a null value does not turn into an object here.
  // An existing name keeps its position and gets the new value; a new one goes to the end.
  auto& ms = members();
  for (auto& m : ms) {
    if (m.first == name) {
      m.second = std::move(value);
      return;
    }
  }
  ms.emplace_back(std::move(name), std::move(value));
}

bool Json::remove(std::string_view name) {
  auto& ms = members();
  for (size_t i = 0; i < ms.size(); ++i) {
    if (ms[i].first == name) {
      // The last member fills the gap, which avoids shifting the rest but changes the order:
      // removing a from a, b, c leaves c, b. The test avoids moving the last member onto itself.
      if (i + 1 != ms.size()) ms[i] = std::move(ms.back());
      ms.pop_back();
      return true;
    }
  }
  return false;
}

void Json::push_back(Json v) { items().push_back(std::move(v)); }

// Vectors compare element by element, so two objects with the same members in a different order
// are not equal.
bool Json::operator==(const Json& o) const { return v_ == o.v_; }

// ---------------------------------------------------------------- numbers

namespace {


// Length of the JSON number at the start of [p, end), or 0 when there is none.
size_t number_length(const char* p, const char* end) {
  const char* s = p;
  if (p < end && *p == '-') ++p;
  // A lone "-" is not a number.
  if (p == end) return 0;
  // A leading zero ends the integer part, so "01" gives length 1. Both callers compare the length
  // with the whole text or run and so reject it.
  if (*p == '0') {
    ++p;
  } else if (*p >= '1' && *p <= '9') {
    while (p < end && utf8::is_ascii_digit(*p)) ++p;
  } else {
    return 0;
  }
  if (p < end && *p == '.') {
    ++p;
    // A point must be followed by a digit. "1." gives 0 rather than the length of the "1" before
    // it.
    if (p == end || !utf8::is_ascii_digit(*p)) return 0;
    while (p < end && utf8::is_ascii_digit(*p)) ++p;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    // An exponent needs a digit after its optional sign, so "1e" and "1e+" give 0 as well.
    if (p == end || !utf8::is_ascii_digit(*p)) return 0;
    while (p < end && utf8::is_ascii_digit(*p)) ++p;
  }
  return static_cast<size_t>(p - s);
}

bool number_char(char c) {
  return utf8::is_ascii_digit(c) || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool json_is_number_text(std::string_view text) {
  // The whole text has to be one number: "1 " has length 1 out of 2 and fails. Without the empty
  // test, a length of 0 would equal the size of an empty text and pass.
  return !text.empty() && number_length(text.data(), text.data() + text.size()) == text.size();
}

// ---------------------------------------------------------------- reader

// Recursive descent over the text; the depth is bounded by kJsonMaxDepth, so
// the recursion is too. The first error stops the reading.
class JsonReader {
 public:
  // The reader keeps pointers into the text and no copy, so the text must outlive it.
  explicit JsonReader(std::string_view text)
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  JsonParse run() {
    JsonParse out;
    skip_ws();
    // The top value starts at depth 0, with no container around it. Whitespace is skipped here
    // because value() expects to stand on the first character of a value.
    if (!value(out.value, 0)) {
      out.error = error_;
      out.value = Json();
      return out;
    }
    skip_ws();
    if (p_ != end_) {
      fail(p_, "trailing characters");
      out.error = error_;
      out.value = Json();
      return out;
    }
    out.ok = true;
    return out;
  }

 private:
  void skip_ws() {
    while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\t' || *p_ == '\r')) ++p_;
  }

  // Records the error at `at`: its line (counted by line feeds) and column
  // (characters since the line's start).
  bool fail(const char* at, const char* message) {
    // The result is false on every call, so that callers can write "return fail(...)" and unwind
    // through each level of the recursion.
    error_.message = message;
    size_t line = 1;
    const char* line_start = begin_;
    for (const char* q = begin_; q < at; ++q) {
      if (*q == '\n') {
        ++line;
        line_start = q + 1;
      }
    }
    error_.line = line;
    error_.column = 1 + utf8::count(std::string_view(line_start, static_cast<size_t>(at - line_start)));
    return false;
  }

  bool literal(std::string_view word) {
    // p_ moves on a match alone, so a failed literal is reported at its first letter. What follows
    // the word is not looked at: "truex" matches here and fails later at the x.
    if (static_cast<size_t>(end_ - p_) >= word.size() && std::string_view(p_, word.size()) == word) {
      p_ += word.size();
      return true;
    }
    return false;
  }

  bool value(Json& out, size_t depth) {
    // The caller has already skipped whitespace. out is assigned once a value has been read in
    // full, and depth is the number of containers open around it.
    if (p_ == end_) return fail(p_, "expected a value");
    switch (*p_) {
      case '{':
        // Containers count themselves in the depth and compare it with kJsonMaxDepth, so that many
        // nested levels are accepted and one more fails. Scalars add nothing.
        return object(out, depth + 1);
      case '[':
        return array(out, depth + 1);
      case '"': {
        std::string s;
        if (!string(s)) return false;
        out.v_ = std::move(s);
        return true;
      }
      case 't':
        if (!literal("true")) return fail(p_, "invalid literal");
        out.v_ = true;
        return true;
      case 'f':
        if (!literal("false")) return fail(p_, "invalid literal");
        out.v_ = false;
        return true;
      case 'n':
        if (!literal("null")) return fail(p_, "invalid literal");
        out.v_ = std::monostate{};
        return true;
      default:
        // Just these characters can start a number, so "+1" and ".5" fall through to "expected a
        // value".
        if (*p_ == '-' || utf8::is_ascii_digit(*p_)) return number(out);
        return fail(p_, "expected a value");
    }
  }

  bool number(Json& out) {
    // The whole run of number characters must be one number, so that "01",
    // "1.e3" or "1-2" are reported as bad numbers, not as what follows them.
    const char* s = p_;
    const char* q = p_;
    while (q < end_ && number_char(*q)) ++q;
    size_t n = number_length(s, q);
    // Zero means there is no valid number at the start, as in "1.e3". A shorter length means the
    // run goes on after one: "01" gives 1 of 2 characters, "1-2" gives 1 of 3. Both are reported
    // at the start of the run.
    if (n == 0 || s + n != q) return fail(s, "invalid number");
    out.v_ = Json::NumberText(std::string_view(s, n));
    p_ = q;
    return true;
  }

  bool hex4(const char* at, uint32_t& cp) {
    // Checks that four characters are left before any is read. p_ is not moved, so the caller
    // advances it after a success; after a failure cp may be half built.
    if (end_ - at < 4) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      int h = hex_value(at[i]);
      if (h < 0) return false;
      cp = cp * 16 + static_cast<uint32_t>(h);
    }
    return true;
  }

  bool string(std::string& out) {
    // p_ is on the opening quote. It is kept because an unterminated string is reported there, not
    // at the end of the text. out may hold partial text after a failure, and both callers drop it.
    const char* open = p_;
    ++p_;
    for (;;) {
      // Plain run: printable ASCII other than '"' and '\'.
      const char* run = p_;
      while (p_ < end_) {
        // char may be signed, and a byte of 0x80 or more would then be negative and pass for a
        // control character.
        unsigned char c = static_cast<unsigned char>(*p_);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) break;
        ++p_;
      }
      out.append(run, p_);
      if (p_ == end_) return fail(open, "unterminated string");
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return true;
      }
      if (c < 0x20) return fail(p_, "control character in string");
      if (c >= 0x80) {
        UChar32 cp;
        // One multi-byte character is checked and then copied as its original bytes, after which
        // the loop looks for the next plain run.
        size_t n = utf8::decode(std::string_view(p_, static_cast<size_t>(end_ - p_)), 0, cp);
        if (n == 0) return fail(p_, "invalid UTF-8");
        out.append(p_, n);
        p_ += n;
        continue;
      }
      // Escape.
      const char* esc = p_;
      if (end_ - p_ < 2) return fail(open, "unterminated string");
      char e = p_[1];
      // Both escape characters are consumed before the switch, so in the 'u' case p_ is on the
      // first hex digit, while esc still marks the backslash for errors.
      p_ += 2;
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          uint32_t cp;
          if (!hex4(p_, cp)) return fail(esc, "invalid escape");
          p_ += 4;
          // A low surrogate has no meaning without a high one before it, and a valid pair consumes
          // its low half below, so one met here stands alone.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail(esc, "lone surrogate in string");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            uint32_t lo;
            if (end_ - p_ < 6 || p_[0] != '\\' || p_[1] != 'u' || !hex4(p_ + 2, lo) ||
                lo < 0xDC00 || lo > 0xDFFF)
              return fail(esc, "lone surrogate in string");
            p_ += 6;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
          }
          utf8::append(out, cp);
          break;
        }
        default:
          return fail(esc, "invalid escape");
      }
    }
  }

  bool array(Json& out, size_t depth) {
    // Tested before the bracket is consumed, so the error points at the bracket that goes too
    // deep.
    if (depth > kJsonMaxDepth) return fail(p_, "nesting too deep");
    ++p_;
    std::vector<Json> items;
    skip_ws();
    // An empty array is recognised here and not after a comma, so "[1,]" reaches value() at the
    // "]" and fails with "expected a value".
    if (p_ < end_ && *p_ == ']') {
      ++p_;
      out.v_ = std::move(items);
      return true;
    }
    for (;;) {
      skip_ws();
      items.emplace_back();
      if (!value(items.back(), depth)) return false;
      skip_ws();
      if (p_ < end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      if (p_ < end_ && *p_ == ']') {
        ++p_;
        out.v_ = std::move(items);
        return true;
      }
      // The end of the text also lands here, so an array that is not closed is reported at the
      // end.
      return fail(p_, "expected ',' or ']'");
    }
  }

  bool object(Json& out, size_t depth) {
    if (depth > kJsonMaxDepth) return fail(p_, "nesting too deep");
    ++p_;
    std::vector<JsonMember> members;
    skip_ws();
    if (p_ < end_ && *p_ == '}') {
      ++p_;
      out.v_ = std::move(members);
      return true;
    }
    for (;;) {
      skip_ws();
      // A trailing comma, as in {"a":1,}, fails here because the "}" is not a quote.
      if (p_ == end_ || *p_ != '"') return fail(p_, "expected a member name");
      // Repeated names are not rejected: {"a":1,"a":2} keeps both members, and find returns the
      // first.
      members.emplace_back();
      if (!string(members.back().first)) return false;
      skip_ws();
      if (p_ == end_ || *p_ != ':') return fail(p_, "expected ':'");
      ++p_;
      skip_ws();
      // The reference into members stays valid during the recursion, because nested containers
      // collect their items in vectors of their own.
      if (!value(members.back().second, depth)) return false;
      skip_ws();
      if (p_ < end_ && *p_ == ',') {
        ++p_;
        continue;
      }
      if (p_ < end_ && *p_ == '}') {
        ++p_;
        out.v_ = std::move(members);
        return true;
      }
      return fail(p_, "expected ',' or '}'");
    }
  }

  // begin_ stays at the start of the text so that fail can count lines from it. p_ is the next
  // unread byte and end_ is one past the last.
  const char* begin_;
  const char* p_;
  const char* end_;
  JsonError error_;
};

JsonParse json_parse(std::string_view text) { return JsonReader(text).run(); }

// ---------------------------------------------------------------- writer

namespace {

void write_string(std::string& out, const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  out.push_back('"');
  // run is the start of the bytes not yet copied. Stretches that need no escape are appended in
  // one piece when an escape or the end is reached.
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, run, i - run);
    run = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 15]);
    }
  }
  out.append(s, run, s.size() - run);
  out.push_back('"');
}

void write_value(std::string& out, const Json& v, size_t depth) {
  switch (v.type()) {
    case Json::Type::Null:
      out += "null";
      return;
    case Json::Type::Bool:
      out += v.as_bool() ? "true" : "false";
      return;
    case Json::Type::Number:
      out += v.number_text();
      return;
    case Json::Type::String:
      write_string(out, v.as_string());
      return;
    case Json::Type::Array: {
      // Depth starts at 0 here and at 1 for the reader's outermost container, so ">=" sets the
      // same limit as the reader's ">". What json_parse accepts is therefore not too deep to
      // write, while a value built in code can be.
      if (depth >= kJsonMaxDepth) throw ProgramFault("JSON value nested too deep to write");
      out.push_back('[');
      bool first = true;
      for (const Json& item : v.items()) {
        if (!first) out.push_back(',');
        first = false;
        write_value(out, item, depth + 1);
      }
      out.push_back(']');
      return;
    }
    case Json::Type::Object: {
      if (depth >= kJsonMaxDepth) throw ProgramFault("JSON value nested too deep to write");
      out.push_back('{');
      bool first = true;
      for (const JsonMember& m : v.members()) {
        if (!first) out.push_back(',');
        first = false;
        write_string(out, m.first);
        out.push_back(':');
        write_value(out, m.second, depth + 1);
      }
      out.push_back('}');
      return;
    }
  }
}

}  // namespace

std::string json_write(const Json& v) {
  // When write_value throws for depth, the partial text is dropped with this local string.
  std::string out;
  write_value(out, v, 0);
  return out;
}

}  // namespace qv
