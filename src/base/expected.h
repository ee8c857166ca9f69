/*
 * Gives the program one result type that holds either a value or an error, taken from the standard
 * library or built here on a variant. An error is wrapped in Unexpected, and that wrapper is what
 * steers construction to the error side. Callers test the result first: the dereference operators
 * and error() rely on the right side being present, while value() checks for itself.
 */
#pragma once
// std::expected where the standard library offers it. libstdc++ 12 hides it from clang 14
// (whose concepts level is below what that header asks for), and the fuzzing build uses
// that clang; there a small equivalent with the subset this code uses stands in.
#include <version>

#if defined(__cpp_lib_expected)
#include <expected>

namespace velmora {
template <class T, class E>
using Expected = std::expected<T, E>;
template <class E>
using Unexpected = std::unexpected<E>;
}  // namespace velmora

#else
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <optional>
#include <variant>

namespace velmora {

template <class E>
class Unexpected {
 public:
  // Leaves out Unexpected itself, so copying or moving one uses the ordinary constructors instead
  // of trying to wrap it again.
  template <class G = E>
  requires(!std::is_same_v<std::remove_cvref_t<G>, Unexpected>) && std::is_constructible_v<E, G> constexpr explicit Unexpected(G&& e)
      : error_(std::forward<G>(e)) {}
  constexpr const E& error() const& noexcept { return error_; }
  constexpr E& error() & noexcept { return error_; }
  constexpr E&& error() && noexcept { return std::move(error_); }

 private:
  E error_;
};
// The constructor takes its own type G, from which E cannot be deduced; this guide lets
// Unexpected(e) name its type by itself.
template <class E>
Unexpected(E) -> Unexpected<E>;

namespace detail {
template <class T>
struct is_unexpected : std::false_type {};
template <class E>
struct is_unexpected<Unexpected<E> > : std::true_type {};
}  // namespace detail

template <class T, class E>
class Expected {
 public:
  using value_type = T;
  using error_type = E;

  constexpr Expected() requires std::is_default_constructible_v<T> : v_(std::in_place_index<0>) {}
  // Implicit, so a function can return a plain value. The exclusions matter for a T that can be
  // built from almost anything: an Expected must still copy or move, and an Unexpected must reach
  // the error constructors below.
  template <class U = T>
  requires(!std::is_same_v<std::remove_cvref_t<U>, Expected>) && (!detail::is_unexpected<std::remove_cvref_t<U> >::value) &&
      (!std::is_same_v<std::remove_cvref_t<U>, std::in_place_t>)&&std::is_constructible_v<T, U> constexpr Expected(U&& v)
      : v_(std::in_place_index<0>, std::forward<U>(v)) {}
  // Chosen by index, not by type, so T and E may be the same type.
  template <class G>
  constexpr Expected(const Unexpected<G>& e) : v_(std::in_place_index<1>, e.error()) {}
  template <class G>
  constexpr Expected(Unexpected<G>&& e) : v_(std::in_place_index<1>, std::move(e).error()) {}

  constexpr bool has_value() const noexcept { return v_.index() == 0; }
  constexpr explicit operator bool() const noexcept { return has_value(); }
  // Unchecked: on an error get_if gives null, so has_value() must have been true.
  constexpr T& operator*() & { return *std::get_if<0>(&v_); }
  constexpr const T& operator*() const& { return *std::get_if<0>(&v_); }
  constexpr T&& operator*() && { return std::move(*std::get_if<0>(&v_)); }
  constexpr T* operator->() { return std::get_if<0>(&v_); }
  constexpr const T* operator->() const { return std::get_if<0>(&v_); }
  constexpr T& value() & { return checked(); }
  // The cast only shares the check with the non-const form; checked() changes nothing.
  constexpr const T& value() const& { return const_cast<Expected*>(this)->checked(); }
  constexpr T&& value() && { return std::move(checked()); }
  constexpr E& error() & { return *std::get_if<1>(&v_); }
  constexpr const E& error() const& { return *std::get_if<1>(&v_); }
  constexpr E&& error() && { return std::move(*std::get_if<1>(&v_)); }
  // Copies the held value, even from a temporary, since there is no overload that moves it out.
  template <class U>
  constexpr T value_or(U&& other) const& {
    return has_value() ? **this : static_cast<T>(std::forward<U>(other));
  }

 private:
  T& checked() {
    // Ends the process, where std::expected would throw std::bad_expected_access.
    if (!has_value()) std::abort();
    return *std::get_if<0>(&v_);
  }
  // Index 0 is the value and index 1 the error; has_value() and the accessors depend on that
  // order.
  std::variant<T, E> v_;
};

// A variant cannot hold void, so success is just a flag and a default-constructed result is a
// success.
template <class E>
class Expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  constexpr Expected() noexcept = default;
  template <class G>
  constexpr Expected(const Unexpected<G>& e) : error_(e.error()), ok_(false) {}
  template <class G>
  constexpr Expected(Unexpected<G>&& e) : error_(std::move(e).error()), ok_(false) {}

  constexpr bool has_value() const noexcept { return ok_; }
  constexpr explicit operator bool() const noexcept { return ok_; }
  constexpr void operator*() const noexcept {}
  constexpr void value() const {
    if (!ok_) std::abort();
  }
  constexpr E& error() & { return error_.value(); }
  constexpr const E& error() const& { return *error_; }
  constexpr E&& error() && { return std::move(*error_); }

 private:
  // Set together with ok_ = false by the constructors from Unexpected, so there is an error to
  // read exactly when ok_ is false.
  std::optional<E> error_;
  bool ok_ = true;
};

}  // namespace velmora
#endif
