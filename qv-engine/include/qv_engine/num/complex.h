#pragma once
// The engine's complex number of doubles, real part first: the runtime's
// Complex operands, cmath's results, the model formulas' values and the
// double-precision polynomial roots all use it. Only the data lives here:
// each family keeps its own formulas (Python's quotient and power in the
// runtime, cmath's branch-cut kernels, Smith's quotient in polyroots), since
// they round differently and results must stay bit for bit.
namespace qv {

struct Complex {
  double re = 0.0;
  double im = 0.0;
  bool operator==(const Complex&) const = default;
};

}  // namespace qv
