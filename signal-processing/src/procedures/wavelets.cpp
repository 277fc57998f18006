// Haar wavelets: the multi-level orthonormal transform of a power-of-two
// sequence and one level of its inverse. Both scale by multiplying with
// INV_SQRT2 (the double nearest 1/sqrt 2), never by dividing by sqrt 2.
#include <optional>
#include <utility>
#include <vector>

#include "procedures/transform_helpers.h"
#include "qv_engine/runtime/arith.h"
#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"
#include "qv_engine/runtime/containers.h"
#include "qv_engine/runtime/convert.h"
#include "qv_engine/runtime/methods.h"
#include "registration/constants.h"
#include "registration/validators.h"
#include "signal_processing/procedures/procedures.h"

namespace sp {

using namespace transform;

namespace {

// INV_SQRT2 times (a + b) when `sum` is set, else times (a - b); the
// constant is read anew for every coefficient.
PyResult<PyValue> scaled(const PyValue& a, const PyValue& b, bool sum) {
  // The sum or difference is formed first and scaled once, so 4 and 2 give 6 * 0.7071 = 4.243 or 2
  // * 0.7071 = 1.414.
  QV_TRY(PyValue inner, sum ? qv::py_add(a, b) : qv::py_sub(a, b));
  QV_TRY(PyValue c, const_inv_sqrt2());
  return qv::py_mul(c, inner);
}

// The pairwise scaled sums (sum set) or differences of approx.
PyResult<PyValue> haar_half(const PyValue& approx, int64_t half, bool sum) {
  std::vector<PyValue> values;
  values.reserve(static_cast<size_t>(half));
  for (int64_t k = 0; k < half; ++k) {
    // Pair k sits at indices 2k and 2k + 1 and pairs never overlap; with half at len / 2 the last
    // index read is len - 1.
    QV_TRY(PyValue i0, qv::py_mul(I(2), I(k)));
    QV_TRY(PyValue i1, qv::py_add(i0, I(1)));
    QV_TRY(PyValue a, qv::py_getitem(approx, i0));
    QV_TRY(PyValue b, qv::py_getitem(approx, i1));
    QV_TRY(PyValue v, scaled(a, b, sum));
    push_value(values, std::move(v));
  }
  return qv::list_from_vec(std::move(values));
}

}  // namespace

PyResult<PyValue> proc_haar_dwt(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "haar_dwt"));
  QV_TRY(PyValue x, require_number_list(std::move(a[0]), "signal x", 2, 65536));
  QV_TRY(PyValue n, qv::py_len(x));
  QV_TRY(PyValue n_less, qv::py_sub(n, I(1)));
  // n & (n - 1) clears the lowest set bit, so only a power of two leaves 0: 8 & 7 is 0, while 6 &
  // 5 is 4.
  QV_TRY(PyValue bits, qv::py_bitand(n, n_less));
  if (!qv::value_eq(bits, I(0))) return PyError::value("the length must be a power of two");
  QV_TRY(PyValue bit_length, qv::py_call_method(n, "bit_length", {}));
  // For a power of two this is log2(n), the number of halvings down to one element: 8 has bit
  // length 4, hence at most 3 levels. The limit keeps every level's input at an even length.
  QV_TRY(PyValue most, qv::py_sub(bit_length, I(1)));
  QV_TRY(int64_t most_levels, qv::value_to_i64(most));
  QV_TRY(PyValue levels, require_whole(std::move(a[1]), "number of levels", 1, most_levels));
  QV_TRY(int64_t level_count, qv::value_to_i64(levels));
  PyValue approx = x;
  PyValue details = qv::list_from_vec({});
  for (int64_t level = 0; level < level_count; ++level) {
    QV_TRY(PyValue len, qv::py_len(approx));
    QV_TRY(PyValue half, qv::py_floordiv(len, I(2)));
    QV_TRY(int64_t half_count, qv::value_to_i64(half));
    // Differences and sums must both read the same approx, so it is replaced only after both
    // halves are built.
    QV_TRY(PyValue d, haar_half(approx, half_count, false));
    // Coarser levels go in front: details end up coarsest first.
    const PyValue insert_args[2] = {I(0), d};
    QV_CHECK(qv::py_call_method(details, "insert", insert_args));
    QV_TRY(PyValue next, haar_half(approx, half_count, true));
    approx = std::move(next);
  }
  // For x = [4, 2, 5, 5] and two levels, the approximation is about [8] and details about [[-2],
  // [1.414, 0]]: together as many coefficients as samples.
  return qv::dict_from_pairs(
      {out("approximation", std::move(approx)), out("details", std::move(details))});
}

PyResult<PyValue> proc_haar_idwt(ProcArgs args) {
  QV_TRY(auto a, take_args<2>(args, "haar_idwt"));
  QV_TRY(PyValue ca, require_number_list(std::move(a[0]), "approximation coefficients", 1, 32768));
  QV_TRY(PyValue cd, require_number_list(std::move(a[1]), "detail coefficients", 1, 32768));
  QV_TRY(PyValue na, qv::py_len(ca));
  QV_TRY(PyValue nd, qv::py_len(cd));
  // Checked before pairing, because a zip ends at the shorter list and would drop the surplus
  // coefficients silently.
  if (!qv::value_eq(na, nd))
    return PyError::value("the approximation and detail lists must have the same length");
  PyValue x = qv::list_from_vec({});
  QV_TRY(PyValue pairs, qv::py_zip(ca, cd));
  QV_TRY(std::vector<PyValue> pair_items, qv::value_iter(pairs));
  for (const PyValue& pair : pair_items) {
    QV_TRY(PyValue av, qv::py_getitem(pair, I(0)));
    QV_TRY(PyValue dv, qv::py_getitem(pair, I(1)));
    // With a = c(p + q) and d = c(p - q), c(a + d) is 2c²p, which is p up to rounding as c² is
    // 1/2; the difference gives q likewise. So 8 and -2 return 4.243 and 7.071.
    QV_TRY(PyValue u, scaled(av, dv, true));
    QV_TRY(PyValue v, scaled(av, dv, false));
    std::vector<PyValue> both;
    push_value(both, std::move(u));
    push_value(both, std::move(v));
    // Each pair extends x by two samples, even index first, undoing the order in which haar_half
    // read them.
    QV_TRY(PyValue grown, qv::py_iadd(x, qv::list_from_vec(std::move(both))));
    x = std::move(grown);
  }
  return qv::dict_from_pairs({out("x", std::move(x))});
}

}  // namespace sp
