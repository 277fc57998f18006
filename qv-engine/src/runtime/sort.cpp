// sorted, min and max. The sort is a hand-written stable merge sort: the
// comparison treats a failing pair (and so any NaN) as "not less", which is
// not a strict weak order, and a merge sort stays well defined under it.
#include "qv_engine/runtime/sort.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "qv_engine/runtime/builtins.h"
#include "qv_engine/runtime/compare.h"

namespace qv {

namespace {

// Stable merge sort: short runs by insertion, then bottom-up merges between
// the vector and a buffer. less(a, b) may answer anything: every step reads
// only positions inside the ranges it merges.
template <class T, class Less>
void merge_sort(std::vector<T>& v, Less less) {
  const size_t n = v.size();
  if (n < 2) return;
  constexpr size_t kRun = 16;
  for (size_t lo = 0; lo < n; lo += kRun) {
    size_t hi = std::min(lo + kRun, n);
    for (size_t i = lo + 1; i < hi; ++i) {
      T x = std::move(v[i]);
      size_t j = i;
      while (j > lo && less(x, v[j - 1])) {
        v[j] = std::move(v[j - 1]);
        --j;
      }
      v[j] = std::move(x);
    }
  }
  std::vector<T> buf(n);
  std::vector<T>* src = &v;
  std::vector<T>* dst = &buf;
  for (size_t width = kRun; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n);
      size_t hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        // Take from the right run only when strictly less: equal items keep
        // their order.
        if (less((*src)[j], (*src)[i]))
          (*dst)[k++] = std::move((*src)[j++]);
        else
          (*dst)[k++] = std::move((*src)[i++]);
      }
      while (i < mid) (*dst)[k++] = std::move((*src)[i++]);
      while (j < hi) (*dst)[k++] = std::move((*src)[j++]);
    }
    std::swap(src, dst);
    if (width > n / 2) break;  // the next width would pass n (and could wrap)
  }
  if (src != &v) v.swap(buf);
}

// The comparison of a sort: less when value_sort_cmp says Less; a failure is
// kept (the last one wins) and the pair counts as not less.
struct SortLess {
  std::optional<PyError>* failure;
  bool greater_too = false;  // with a key and reverse: "less" means Greater
  bool operator()(const PyValue& a, const PyValue& b) const {
    auto r = value_sort_cmp(a, b);
    if (!r.ok()) {
      *failure = std::move(r).take_error();
      return false;
    }
    return r.value() == (greater_too ? Ordering::Greater : Ordering::Less);
  }
};

enum class Uniform { Mixed, Floats, Ints };

// Sorting items that are all Floats, or all Bools and Ints, compares their
// numbers directly; value_sort_cmp gives the same order for such pairs.
Uniform uniform_kind(const std::vector<PyValue>& items) {
  bool floats = true, ints = true;
  for (const PyValue& x : items) {
    floats = floats && x.is(PyKind::Float);
    ints = ints && (x.is(PyKind::Int) || x.is(PyKind::Bool));
    if (!floats && !ints) return Uniform::Mixed;
  }
  return floats ? Uniform::Floats : Uniform::Ints;
}

int64_t small_int(const PyValue& x) { return x.is(PyKind::Bool) ? (x.as_bool() ? 1 : 0) : x.as_int(); }

// Sorts items by a number drawn from each: the numbers and the items'
// positions are sorted together (small, trivially moved records), then the
// items are put in that order.
template <class Num, class Get>
void sort_by_number(std::vector<PyValue>& items, Get get) {
  struct Rec {
    Num key;
    size_t at;
  };
  std::vector<Rec> recs(items.size());
  for (size_t i = 0; i < items.size(); ++i) recs[i] = {get(items[i]), i};
  merge_sort(recs, [](const Rec& a, const Rec& b) { return a.key < b.key; });
  std::vector<PyValue> out;
  out.reserve(items.size());
  for (const Rec& r : recs) out.push_back(std::move(items[r.at]));
  items.swap(out);
}

// Sorts items ascending; the failure of a comparison, if any, is returned.
std::optional<PyError> sort_values(std::vector<PyValue>& items) {
  std::optional<PyError> failure;
  if (items.size() < 2) return failure;
  switch (uniform_kind(items)) {
    case Uniform::Floats:
      // Every item takes part in some comparison, and any comparison with a
      // NaN fails the same way.
      for (const PyValue& x : items)
        if (std::isnan(x.as_float())) return PyError::unsupported("nan");
      sort_by_number<double>(items, [](const PyValue& x) { return x.as_float(); });
      return failure;
    case Uniform::Ints:
      sort_by_number<int64_t>(items, small_int);
      return failure;
    case Uniform::Mixed:
      break;
  }
  merge_sort(items, SortLess{&failure});
  return failure;
}

}  // namespace

PyResult<PyValue> py_sorted(const PyValue& iterable, bool reverse) {
  QV_TRY(std::vector<PyValue> items, value_iter(iterable));
  if (auto failure = sort_values(items)) return std::move(*failure);
  if (reverse) std::reverse(items.begin(), items.end());
  return list_from_vec(std::move(items));
}

PyResult<PyValue> py_sorted_key(const PyValue& iterable, const PyValue& key, bool reverse) {
  QV_TRY(std::vector<PyValue> items, value_iter(iterable));
  struct Keyed {
    PyValue key;
    PyValue item;
  };
  std::vector<Keyed> pairs;
  pairs.reserve(items.size());
  KeyPairWalk walk = key_pair_walk(std::move(items), key);
  while (auto kp = next_key_pair(walk)) pairs.push_back({std::move(kp->first), std::move(kp->second)});
  if (walk.failure) return std::move(*walk.failure);
  std::optional<PyError> failure;
  SortLess less{&failure, reverse};
  merge_sort(pairs, [&](const Keyed& a, const Keyed& b) { return less(a.key, b.key); });
  if (failure) return std::move(*failure);
  std::vector<PyValue> out;
  out.reserve(pairs.size());
  for (Keyed& p : pairs) out.push_back(std::move(p.item));
  return list_from_vec(std::move(out));
}

PyResult<PyValue> py_min_max(std::span<const PyValue> args, size_t count, bool is_max) {
  std::vector<PyValue> items;
  if (count == 1 && !args.empty()) {
    QV_TRY(std::vector<PyValue> v, value_iter(args[0]));
    items = std::move(v);
  } else {
    items.assign(args.begin(), args.begin() + static_cast<ptrdiff_t>(std::min(count, args.size())));
  }
  if (items.empty()) return PyError::value("min() arg is an empty sequence");
  size_t best = 0;
  for (size_t i = 1; i < items.size(); ++i) {
    QV_TRY(bool replace, is_max ? py_lt(items[best], items[i]) : py_lt(items[i], items[best]));
    if (replace) best = i;
  }
  return std::move(items[best]);
}

}  // namespace qv
