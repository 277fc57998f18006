// Partial derivatives of an expression at a point from Taylor series along
// lines; mixed partials by least squares over a fixed set of directions.
#include <cmath>

#include "qv_engine/modules/mpmath/mpmath.h"
#include "qv_engine/modules/sympy/sympy.h"
#include "qv_engine/runtime/arith.h"

namespace qv {

namespace {

// Most unknowns of the normal system of a mixed partial (C(Q + k - 1, k - 1)
// for total order Q in k variables); beyond it the matrix alone would take
// more memory than a computation may, so it is refused as the work limit.
constexpr uint64_t kMaxMixedUnknowns = 2048;

PyError taylor_error(TaylorResult&& r) {
  if (r.index() == 2) return std::get<PyError>(std::move(r));
  return eval_failure_error(std::get<EvalFailure>(r), true);
}

std::optional<size_t> first_index(const NameList& names, std::string_view name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (*names[i] == name) return i;
  }
  return std::nullopt;
}

double factorial(uint64_t n) {
  double f = 1.0;
  for (uint64_t i = 2; i <= n; ++i) f *= static_cast<double>(i);
  return f;
}

// C(Q + k - 1, k - 1), or none past the cap.
std::optional<uint64_t> unknowns(uint64_t q, uint64_t k) {
  BigInt c = 1;
  for (uint64_t i = 1; i < k; ++i) {
    c *= BigInt(static_cast<unsigned long>(q + i));
    c /= BigInt(static_cast<unsigned long>(i));
    if (c > BigInt(static_cast<unsigned long>(kMaxMixedUnknowns))) return std::nullopt;
  }
  return c.get_ui();
}

}  // namespace

PyResult<double> directional_derivative(const SymExpr& e, const NameList& names, std::span<const double> point,
                                        std::span<const double> direction, uint64_t q) {
  auto line = [&](std::string_view name) -> std::optional<std::pair<double, double>> {
    std::optional<size_t> i = first_index(names, name);
    if (!i || *i >= point.size() || *i >= direction.size()) return std::nullopt;
    return std::make_pair(point[*i], direction[*i]);
  };
  TaylorResult r = expr_taylor(e, LineLookup::of(line), q);
  if (r.index() != 0) return taylor_error(std::move(r));
  const Series& c = std::get<Series>(r);
  const double cq = c.at(q);
  if (q <= 1) return cq;
  double f = 1.0;
  for (uint64_t i = 2; i < q; ++i) f *= static_cast<double>(i);
  return cq * (f * static_cast<double>(q));
}

PyResult<double> numeric_diff_at(const SymExpr& e, const NameList& names, std::span<const double> point,
                                 std::span<const uint64_t> orders) {
  if (point.size() != names.size() || orders.size() != names.size()) {
    throw ProgramFault("numeric_diff_at: one coordinate and one order per variable");
  }
  uint64_t q = 0;
  std::vector<size_t> v;
  for (size_t i = 0; i < orders.size(); ++i) {
    q = q > UINT64_MAX - orders[i] ? UINT64_MAX : q + orders[i];
    if (orders[i] != 0) v.push_back(i);
  }
  if (q == 0) {
    auto at_point = [&](std::string_view name) -> std::optional<std::pair<double, double>> {
      std::optional<size_t> i = first_index(names, name);
      if (!i) return std::nullopt;
      return std::make_pair(point[*i], 0.0);
    };
    TaylorResult r = expr_taylor(e, LineLookup::of(at_point), 0);
    if (r.index() != 0) return taylor_error(std::move(r));
    return std::get<Series>(r)[0];
  }
  if (v.size() == 1) {
    std::vector<double> dir(names.size(), 0.0);
    dir[v[0]] = 1.0;
    return directional_derivative(e, names, point, dir, q);
  }

  // Mixed partial: least squares over the directions with entries -2 .. 2
  // and a positive first entry.
  const uint64_t k = v.size();
  if (q > kMaxTaylorOrder) return PyError::work_limit();
  std::optional<uint64_t> m = unknowns(q, k);
  if (!m) return PyError::work_limit();
  QV_CHECK(charge_work(*m * *m));
  std::vector<std::vector<uint64_t>> a;
  std::vector<uint64_t> prefix;
  multi_indices(k, q, prefix, a);
  size_t idx = a.size();
  for (size_t i = 0; i < a.size(); ++i) {
    bool same = true;
    for (size_t j = 0; j < k; ++j) same = same && a[i][j] == orders[v[j]];
    if (same) {
      idx = i;
      break;
    }
  }
  if (idx == a.size()) throw ProgramFault("numeric_diff_at: the requested orders are not among the tuples");

  const size_t n = a.size();
  std::vector<std::vector<double>> mat(n, std::vector<double>(n, 0.0));
  std::vector<double> y(n, 0.0);
  std::vector<double> a_fact(n * k);
  for (size_t i = 0; i < n; ++i) {
    for (size_t j = 0; j < k; ++j) a_fact[i * k + j] = factorial(a[i][j]);
  }
  const double q_fact = factorial(q);
  // Digits 1..k-1 run over -2 .. 2 (the higher digits of the direction's
  // number); digit 0 takes 1 and then 2 for each of them.
  std::vector<int> digits(k, -2);
  std::vector<double> dir(names.size(), 0.0);
  std::vector<double> row(n);
  for (;;) {
    for (int d0 = 1; d0 <= 2; ++d0) {
      QV_CHECK(work_step());
      digits[0] = d0;
      for (size_t j = 0; j < k; ++j) dir[v[j]] = digits[j];
      QV_TRY(double g, directional_derivative(e, names, point, dir, q));
      for (size_t i = 0; i < n; ++i) {
        double r = q_fact;
        for (size_t j = 0; j < k; ++j) {
          r *= std::pow(static_cast<double>(digits[j]), static_cast<double>(a[i][j])) / a_fact[i * k + j];
        }
        row[i] = r;
      }
      for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) mat[i][j] += row[i] * row[j];
        y[i] += g * row[i];
      }
    }
    size_t j = 1;
    while (j < k && digits[j] == 2) {
      digits[j] = -2;
      ++j;
    }
    if (j == k) break;
    ++digits[j];
  }

  // Gaussian elimination with partial pivoting (a tie goes to the later row).
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < n; ++r) {
      if (std::fabs(mat[r][c]) >= std::fabs(mat[p][c])) p = r;
    }
    if (p != c) {
      std::swap(mat[p], mat[c]);
      std::swap(y[p], y[c]);
    }
    for (size_t r = c + 1; r < n; ++r) {
      const double f = mat[r][c] / mat[c][c];
      for (size_t col = c; col < n; ++col) mat[r][col] -= f * mat[c][col];
      y[r] -= f * y[c];
    }
  }
  std::vector<double> x(n, 0.0);
  for (size_t ii = n; ii-- > 0;) {
    double s = 0.0;
    for (size_t j = ii + 1; j < n; ++j) s += mat[ii][j] * x[j];
    x[ii] = (y[ii] - s) / mat[ii][ii];
  }
  return x[idx];
}

}  // namespace qv
