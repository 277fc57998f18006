#pragma once
// Dimensions, exact exponent ratios and the reading of unit text into a
// scale and offset to SI.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "qv_engine/result.h"

namespace qv {

// An exact rational of two 64-bit integers in normal form (denominator > 0,
// no common factor; zero is 0/1).
struct Ratio {
  int64_t num = 0;
  int64_t den = 1;
  bool operator==(const Ratio&) const = default;
};

// Eight exponents: mass, length, time, current, temperature, amount,
// luminous intensity, angle.
struct Dim {
  std::array<Ratio, 8> exp{};
  bool operator==(const Dim&) const = default;
  bool dimensionless() const { return *this == Dim{}; }
};

// "0.5" -> 1/2, "-3/6" -> -1/2, "2" -> 2/1; nullopt for anything else.
std::optional<Ratio> read_ratio(std::string_view text);
// Every exponent multiplied by p/q (q != 0), or nullopt on 64-bit overflow.
std::optional<Dim> dim_pow(const Dim& d, int64_t p, int64_t q);

struct UnitScale {
  Dim dim;
  double scale = 1.0;
  double offset = 0.0;  // 273.15 for degrees Celsius, else 0
};

struct UnitRow {
  Dim dim;
  double scale;
  bool prefix;  // takes a prefix
};
// A row of the 49-unit table by exact name.
std::optional<UnitRow> unit_table(std::string_view name);

// A unit text to its scale, offset and dimension, or a message.
using UnitReading = Result<UnitScale>;
UnitReading read_unit(std::string_view text);

}  // namespace qv
