// Diagnostic texts of runtime errors.
#include "qv_engine/runtime/result.h"

namespace qv {

// WorkLimit shares its text with Unsupported, so a diagnostic cannot tell the two apart; only the
// kind can.
const char* error_kind_name(PyErrorKind kind) {
  switch (kind) {
    case PyErrorKind::Value: return "Value";
    case PyErrorKind::ZeroDivision: return "ZeroDivision";
    case PyErrorKind::Overflow: return "Overflow";
    case PyErrorKind::Type: return "Type";
    case PyErrorKind::Key: return "Key";
    case PyErrorKind::Index: return "Index";
    case PyErrorKind::Unsupported:
    case PyErrorKind::WorkLimit: return "Unsupported";
    case PyErrorKind::Other: return "Other";
  }
  return "Other";
}

// For these three kinds both diagnostic forms print the bare name and leave out any message that
// is set.
bool PyError::has_message() const {
  return kind != PyErrorKind::ZeroDivision && kind != PyErrorKind::Overflow &&
         kind != PyErrorKind::Index;
}

namespace {
std::string quoted(const std::string& m) {
  std::string out = "\"";
  for (char c : m) {
    // The backslash goes in before the character it escapes. Other characters, line breaks
    // included, pass through unchanged.
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}
}  // namespace

// A Type error with the message width gives Type("width"); an Index error gives just Index.
std::string PyError::diagnostic() const {
  std::string out = error_kind_name(kind);
  if (has_message()) {
    out += '(';
    out += quoted(message);
    out += ')';
  }
  return out;
}

std::string PyError::diagnostic_multiline() const {
  std::string out = error_kind_name(kind);
  if (has_message()) out += "(\n    " + quoted(message) + ",\n)";
  return out;
}

}  // namespace qv
