// The strict record reader shared by the catalog and the model description.
#include "data/doc_reader.h"

#include <optional>

namespace desktop::doc {

namespace {

// Checks JSON values against the shape a record expects and builds the fault texts and paths. A
// caller first lets pick map an object's members to slots, then passes each slot to text,
// optional_text, array or object, which take a null slot as an absent member. Failures go through
// fail, which returns false, so checks chain with || or && and stop at the first fault. Arrays and
// objects come out as pointers into the parsed document, which must outlive them.
std::string_view type_name(qv::Json::Type t) {
  switch (t) {
    case qv::Json::Type::Null: return "null";
    case qv::Json::Type::Bool: return "a boolean";
    case qv::Json::Type::Number: return "a number";
    case qv::Json::Type::String: return "a string";
    case qv::Json::Type::Array: return "an array";
    case qv::Json::Type::Object: return "an object";
  }
  return "a value";
}

}  // namespace

// The text doubles as the flag: " at " is always appended, so a recorded fault is never empty. A
// missing id in the first row reads: missing member "id" at $[0].
bool Reader::fail(std::string_view path, std::string_view what) {
  if (fault_.empty()) {
    fault_.assign(what);
    fault_ += " at ";
    fault_ += path;
  }
  return false;
}

bool Reader::pick(const qv::Json& value, std::string_view path, std::initializer_list<std::string_view> names,
                  std::vector<const qv::Json*>& slots) {
  // Clears pointers left from an earlier pick, so one vector can serve several records.
  slots.assign(names.size(), nullptr);
  if (!value.is_object())
    return fail(path, "expected an object, found " + std::string(type_name(value.type())));
  for (const qv::JsonMember& m : value.members()) {
    size_t i = 0;
    for (std::string_view n : names) {
      if (m.first == n) break;
      ++i;
    }
    if (i == names.size()) continue;  // a member the record does not name
    // A filled slot marks the name as seen. A member whose value is null still has an address, so
    // it counts too.
    if (slots[i] != nullptr) return fail(path, "member \"" + m.first + "\" given twice");
    slots[i] = &m.second;
  }
  return true;
}

// A missing member is reported at the record's path, such as $[2], and a wrong type at the
// member's own, such as $[2].id.
bool Reader::text(const qv::Json* member, std::string_view path, std::string_view name, bool required,
                  std::string& out) {
  if (member == nullptr) {
    if (required) return fail(path, "missing member \"" + std::string(name) + "\"");
    return true;
  }
  if (!member->is_string())
    return fail(member_path(path, name), "expected a string, found " + std::string(type_name(member->type())));
  out = member->as_string();
  return true;
}

bool Reader::optional_text(const qv::Json* member, std::string_view path, std::string_view name,
                           std::optional<std::string>& out) {
  // Cleared first, so unlike text() an earlier value does not survive an absent member.
  out.reset();
  if (member == nullptr || member->is_null()) return true;
  if (!member->is_string())
    return fail(member_path(path, name),
                "expected a string or null, found " + std::string(type_name(member->type())));
  out = member->as_string();
  return true;
}

bool Reader::array(const qv::Json* member, std::string_view path, std::string_view name, bool required,
                   const std::vector<qv::Json>*& out) {
  // A null result means absent or failed; an empty array gives a valid pointer to an empty vector.
  out = nullptr;
  if (member == nullptr) {
    if (required) return fail(path, "missing member \"" + std::string(name) + "\"");
    return true;
  }
  if (!member->is_array())
    return fail(member_path(path, name), "expected an array, found " + std::string(type_name(member->type())));
  out = &member->items();
  return true;
}

bool Reader::object(const qv::Json* member, std::string_view path, std::string_view name, bool required,
                    const std::vector<qv::JsonMember>*& out) {
  out = nullptr;
  if (member == nullptr) {
    if (required) return fail(path, "missing member \"" + std::string(name) + "\"");
    return true;
  }
  // A JSON null is present but not an object, so it is a fault even when the member is not
  // required.
  if (!member->is_object())
    return fail(member_path(path, name), "expected an object, found " + std::string(type_name(member->type())));
  out = &member->members();
  return true;
}

std::string index_path(std::string_view path, size_t index) {
  return std::string(path) + "[" + std::to_string(index) + "]";
}

std::string member_path(std::string_view path, std::string_view name) {
  return std::string(path) + "." + std::string(name);
}

// For keys that are data of the document; member_path serves names fixed by the record.
std::string key_path(std::string_view path, std::string_view key) {
  return std::string(path) + "[\"" + std::string(key) + "\"]";
}

std::string parse_fault(const qv::JsonError& error) {
  return error.message + " at line " + std::to_string(error.line) + " column " + std::to_string(error.column);
}

}  // namespace desktop::doc
