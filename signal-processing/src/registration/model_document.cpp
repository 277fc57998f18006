#include "signal_processing/registration/model_document.h"

#include <cstddef>
#include <cstdint>

// Defined in model_document.S: the document's bytes (followed by a zero
// byte that is not part of it) and their count.
extern "C" const char sp_model_document_bytes[];
extern "C" const uint64_t sp_model_document_size;

namespace sp {

std::string_view model_document() {
  return std::string_view(sp_model_document_bytes, static_cast<size_t>(sp_model_document_size));
}

}  // namespace sp
