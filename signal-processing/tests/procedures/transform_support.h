#pragma once
// Shared helpers of the transform, window, convolution and wavelet tests:
// building argument values, calling a body, and reading its outputs (the
// helpers every body test uses).
#include "support/body_call.h"

namespace transform_test {

using namespace sp_test;

}  // namespace transform_test
