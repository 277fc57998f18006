#pragma once
// The engine's JSON value: numbers kept as their validated decimal text (so
// 1e400 and 300-digit integers load unchanged), object members in insertion
// order. The reader is strict and keeps duplicate member names visible.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace qv {

class Json;
using JsonMember = std::pair<std::string, Json>;

class Json {
 public:
  enum class Type : uint8_t { Null, Bool, Number, String, Array, Object };

  Json() = default;  // null
  static Json null() { return Json(); }
  static Json boolean(bool b);
  // A number from its decimal text; the text must be a JSON number
  // (json_is_number_text), otherwise a program fault.
  static Json number(std::string text);
  static Json number_i64(int64_t v);
  // A number whose text the caller's writer (the float writer) puts
  // straight into its place, not checked again (items.emplace_back(
  // Json::NumberWrittenInPlace{writer})): writer(out) gets
  // kNumberInPlaceRoom bytes to write in, writes a JSON number of at most
  // kNumberInPlaceMax characters and gives its end. No buffer in between
  // and no copy: long arrays of floats go at the writer's speed.
  static constexpr size_t kNumberInPlaceRoom = 32;
  static constexpr size_t kNumberInPlaceMax = 31;
  template <class Writer>
  struct NumberWrittenInPlace {
    Writer writer;
  };
  template <class Writer>
  explicit Json(NumberWrittenInPlace<Writer> n) : v_(std::in_place_index<2>, NumberText::WrittenHere{}, n.writer) {}
  static Json string(std::string s);
  static Json array(std::vector<Json> items = {});
  static Json object(std::vector<JsonMember> members = {});

  Type type() const { return static_cast<Type>(v_.index()); }
  bool is_null() const { return type() == Type::Null; }
  bool is_bool() const { return type() == Type::Bool; }
  bool is_number() const { return type() == Type::Number; }
  bool is_string() const { return type() == Type::String; }
  bool is_array() const { return type() == Type::Array; }
  bool is_object() const { return type() == Type::Object; }

  bool as_bool() const;
  // The number's text; valid while this value lives unchanged.
  std::string_view number_text() const;
  const std::string& as_string() const;
  const std::vector<Json>& items() const;
  std::vector<Json>& items();
  const std::vector<JsonMember>& members() const;
  std::vector<JsonMember>& members();

  // Object access. find gives the first member of that name or nullptr.
  const Json* find(std::string_view name) const;
  Json* find(std::string_view name);
  // Inserting an existing name replaces that member's value in its place;
  // a new name is appended.
  void set(std::string name, Json value);
  // Removes the first member of that name by moving the last member into its
  // place (swap-remove). Gives whether a member was removed.
  bool remove(std::string_view name);
  // Array access.
  void push_back(Json v);

  bool operator==(const Json& o) const;

 private:
  friend class JsonReader;
  // A number's text: up to 31 characters (every float the writer gives,
  // every 64-bit integer) held in place, longer ones on the heap, so that
  // long arrays of numbers cost no allocation per number.
  class NumberText {
   public:
    // The writer may use all 32 bytes; the count goes into the last one
    // afterwards.
    struct WrittenHere {};
    template <class Writer>
    NumberText(WrittenHere, Writer& writer) {
      const char* end = writer(static_cast<char*>(data_));
      data_[kSize] = static_cast<char>(end - data_);
    }
    explicit NumberText(std::string_view text) {
      if (text.size() <= kInline) {
        std::memcpy(data_, text.data(), text.size());
        data_[kSize] = static_cast<char>(text.size());
      } else {
        std::string* heap = new std::string(text);
        std::memcpy(data_, &heap, sizeof heap);
        data_[kSize] = kOnHeap;
      }
    }
    NumberText(const NumberText& o) : NumberText(o.view()) {}
    NumberText(NumberText&& o) noexcept {
      std::memcpy(data_, o.data_, sizeof data_);
      o.data_[kSize] = 0;
    }
    NumberText& operator=(const NumberText& o) {
      if (this != &o) *this = NumberText(o.view());
      return *this;
    }
    NumberText& operator=(NumberText&& o) noexcept {
      if (this != &o) {
        release();
        std::memcpy(data_, o.data_, sizeof data_);
        o.data_[kSize] = 0;
      }
      return *this;
    }
    ~NumberText() { release(); }

    std::string_view view() const {
      if (data_[kSize] == kOnHeap) return *heap();
      return std::string_view(data_, static_cast<size_t>(data_[kSize]));
    }
    bool operator==(const NumberText& o) const { return view() == o.view(); }

   private:
    // The characters in place with their count in the last byte, or the
    // heap text's pointer in the first bytes and kOnHeap in the last.
    static constexpr size_t kInline = 31;
    static constexpr size_t kSize = 31;
    static constexpr char kOnHeap = 32;
    std::string* heap() const {
      std::string* p;
      std::memcpy(&p, data_, sizeof p);
      return p;
    }
    void release() {
      if (data_[kSize] == kOnHeap) delete heap();
      data_[kSize] = 0;
    }
    alignas(8) char data_[32];
  };
  static_assert(sizeof(NumberText) == 32);
  std::variant<std::monostate, bool, NumberText, std::string, std::vector<Json>,
               std::vector<JsonMember>>
      v_;
};

struct JsonError {
  std::string message;  // what went wrong, without the position
  size_t line = 1;      // 1-based
  size_t column = 1;    // 1-based, counted in characters
};

// Strict reading of a whole JSON text: one value with optional surrounding
// white space. Nesting deeper than kJsonMaxDepth is an error.
inline constexpr size_t kJsonMaxDepth = 512;
struct JsonParse {
  bool ok = false;
  Json value;
  JsonError error;
};
JsonParse json_parse(std::string_view text);

// Compact writer: no white space, number text verbatim, strings escaped
// ('"', '\\' and control characters; other UTF-8 as it is). A value nested
// deeper than kJsonMaxDepth is a program fault, so that whatever is written
// reads back.
std::string json_write(const Json& v);
// Is the text a JSON number (RFC 8259 grammar)?
bool json_is_number_text(std::string_view text);

}  // namespace qv
