#pragma once
// The engine's JSON value: numbers kept as their validated decimal text (so
// 1e400 and 300-digit integers load unchanged), object members in insertion
// order. The reader is strict and keeps duplicate member names visible.
#include <cstddef>
#include <cstdint>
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
  // A number from text its caller wrote as a JSON number itself (the
  // float writer's output): not checked again.
  static Json number_written(std::string text);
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
  const std::string& number_text() const;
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
  struct NumberText {
    std::string text;
    bool operator==(const NumberText&) const = default;
  };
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
