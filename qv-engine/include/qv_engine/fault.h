#pragma once
// A broken invariant of the program (a borrow conflict, a fixed pattern that
// does not compile, an index out of range, a count overflow). Only the worker
// threads catch it and show it as INTERNAL_ERROR.
#include <stdexcept>
#include <string>

namespace qv {

class ProgramFault : public std::runtime_error {
 public:
  explicit ProgramFault(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace qv
