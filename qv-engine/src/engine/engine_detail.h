#pragma once
// Small shared pieces of the engine's solve and answer code.
#include <string>
#include <string_view>

namespace qv::engine_detail {

// A kind or type name with spaces for underscores, as messages write it.
inline std::string spaced(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c == '_') c = ' ';
  return out;
}

}  // namespace qv::engine_detail
