#pragma once
// Result<T, E>: a value or an error, the one shape of the engine's results
// that either give something or say why not. A result converts implicitly
// from either side when the two types differ; fail(e) makes the error side
// explicit (needed when they are the same type).
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace qv {

template <class E>
struct Failure {
  E error;
};

// The error side of a result: `return fail(message);`.
template <class E>
Failure<std::decay_t<E>> fail(E&& error) {
  return {std::forward<E>(error)};
}

template <class T, class E = std::string>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  Result(T v) : v_(std::in_place_index<0>, std::move(v)) {}
  Result(E e)
    requires(!std::is_same_v<T, E>)
      : v_(std::in_place_index<1>, std::move(e)) {}
  template <class F>
    requires std::is_constructible_v<E, F&&>
  Result(Failure<F> f) : v_(std::in_place_index<1>, std::move(f.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const E& error() const { return std::get<1>(v_); }
  E&& take_error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, E> v_;
};

}  // namespace qv
