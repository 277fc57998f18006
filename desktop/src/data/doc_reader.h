#pragma once
// The strict reader of the desktop's own documents over the engine's JSON
// value. A record is an object whose members come in any order: a member
// the record does not name is skipped, a named member given twice, a
// required member that is missing, a member of another JSON type, or null
// where null is not allowed is a fault. The first fault is kept, with the
// path of the value where it was found ($[0].topics[2].caps[5], ...).
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qv_engine/json/json.h"

namespace desktop::doc {

// The member of that name when the value is an object, else null.
inline const qv::Json* member(const qv::Json& object, std::string_view name) {
  return object.is_object() ? object.find(name) : nullptr;
}

class Reader {
 public:
  // The first fault, or empty.
  const std::string& fault() const { return fault_; }
  bool ok() const { return fault_.empty(); }

  // Records a fault (only the first is kept) and gives false.
  bool fail(std::string_view path, std::string_view what);

  // Finds the named members of the object at `path`: slots[i] points at the
  // member called names[i], or is nullptr when it is absent.
  bool pick(const qv::Json& value, std::string_view path, std::initializer_list<std::string_view> names,
            std::vector<const qv::Json*>& slots);

  // A string member. Absent: a fault when required, else the text stays as
  // it was (empty). Null is a fault.
  bool text(const qv::Json* member, std::string_view path, std::string_view name, bool required,
            std::string& out);
  // A string member that may also be null (none); absent is none.
  bool optional_text(const qv::Json* member, std::string_view path, std::string_view name,
                     std::optional<std::string>& out);
  // An array member; absent gives nullptr (a fault when required).
  bool array(const qv::Json* member, std::string_view path, std::string_view name, bool required,
             const std::vector<qv::Json>*& out);
  // An object member; absent gives nullptr (a fault when required).
  bool object(const qv::Json* member, std::string_view path, std::string_view name, bool required,
              const std::vector<qv::JsonMember>*& out);

 private:
  std::string fault_;
};

// Paths: "$[3]", "$.caps", "$.caps[\"alias_frequency\"]".
std::string index_path(std::string_view path, size_t index);
std::string member_path(std::string_view path, std::string_view name);
std::string key_path(std::string_view path, std::string_view key);

// The fault text of a JSON text that does not read.
std::string parse_fault(const qv::JsonError& error);

}  // namespace desktop::doc
