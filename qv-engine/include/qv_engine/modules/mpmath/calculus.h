#pragma once
// Quadrature, summation, root finding, differentiation and polynomial roots
// of the mpmath module, as the dispatcher hands them their arguments.
#include <optional>
#include <span>

#include "qv_engine/runtime/value.h"

namespace qv {

// Integral of f over the intervals between consecutive points.
PyResult<PyValue> mp_quad(const PyValue& f, const PyValue& points);
// Sum of the items at the working precision plus 64 bits; nullopt (not
// applicable) at 53 bits or less.
std::optional<PyResult<PyValue>> mp_fsum(std::span<const PyValue> items);
// First derivative of args[0] at the point args[1] (args is never empty).
PyResult<PyValue> mp_diff(std::span<const PyValue> args);
// A root of f inside the bracket.
PyResult<PyValue> mp_findroot(const PyValue& f, const PyValue& bracket);
// Roots of the polynomial with these coefficients (highest degree first), in
// doubles.
PyResult<PyValue> mp_polyroots(std::span<const PyValue> coefficients);
// The same on big floats above 53 bits; nullopt when it declines.
std::optional<PyResult<PyValue>> mp_polyroots_big(std::span<const PyValue> coefficients);

}  // namespace qv
