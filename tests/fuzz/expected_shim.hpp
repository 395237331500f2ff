/*
 * Supplies the value-or-error types in namespace std when the library does not define its own. A
 * failure is wrapped in unexpected, which converts into an expected of any value type, so a
 * function can return either a plain value or a wrapped error. The general form keeps one of the
 * two in a variant; the void form keeps only an optional error, whose absence means success.
 */
#pragma once
// clang 14 cannot compile libstdc++'s <expected> (it needs constrained destructors), so the fuzz
// build, and only it, brings this stand-in with the few members the JSON layer uses.
#include <version>

#if !defined(__cpp_lib_expected)
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace std {

template <class E>
class unexpected {
 public:
  // The second condition keeps this template from taking over copy and move construction when the
  // argument is itself an unexpected.
  template <class G = E>
    requires(is_constructible_v<E, G> && !is_same_v<remove_cvref_t<G>, unexpected>)
  constexpr explicit unexpected(G&& error) : error_(std::forward<G>(error)) {}
  constexpr const E& error() const& { return error_; }
  constexpr E& error() & { return error_; }
  constexpr E&& error() && { return std::move(error_); }

 private:
  E error_;
};

// Lets unexpected(e) deduce its type. The guide takes its parameter by value, so arrays decay and
// references are dropped.
template <class E>
unexpected(E) -> unexpected<E>;

template <class T, class E>
class expected {
 public:
  using value_type = T;
  using error_type = E;

  constexpr expected()
    requires is_default_constructible_v<T>
      : data_(in_place_index<0>) {}
  // Excluding expected and unexpected arguments leaves copies, moves and errors to their own
  // constructors. The index selects the alternative explicitly, which still works when T and E are
  // the same type.
  template <class U = T>
    requires(is_constructible_v<T, U> && !is_same_v<remove_cvref_t<U>, expected> &&
             !is_same_v<remove_cvref_t<U>, unexpected<E>>)
  constexpr expected(U&& value) : data_(in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  constexpr expected(const unexpected<G>& error) : data_(in_place_index<1>, error.error()) {}
  template <class G>
  constexpr expected(unexpected<G>&& error) : data_(in_place_index<1>, std::move(error).error()) {}

  constexpr bool has_value() const { return data_.index() == 0; }
  constexpr explicit operator bool() const { return has_value(); }
  // Access goes through std::get, so asking for the value while an error is held throws
  // std::bad_variant_access, and so does asking for the error while a value is held.
  constexpr T& operator*() & { return std::get<0>(data_); }
  constexpr const T& operator*() const& { return std::get<0>(data_); }
  constexpr T&& operator*() && { return std::get<0>(std::move(data_)); }
  constexpr T* operator->() { return &std::get<0>(data_); }
  constexpr const T* operator->() const { return &std::get<0>(data_); }
  constexpr T& value() & { return std::get<0>(data_); }
  constexpr const T& value() const& { return std::get<0>(data_); }
  constexpr E& error() & { return std::get<1>(data_); }
  constexpr const E& error() const& { return std::get<1>(data_); }
  constexpr E&& error() && { return std::get<1>(std::move(data_)); }

 private:
  variant<T, E> data_;
};

// A variant cannot hold void, so this form stores the error alone. A default-constructed object is
// a success.
template <class E>
class expected<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  constexpr expected() = default;
  template <class G>
  constexpr expected(const unexpected<G>& error) : error_(error.error()) {}
  template <class G>
  constexpr expected(unexpected<G>&& error) : error_(std::move(error).error()) {}

  constexpr bool has_value() const { return !error_.has_value(); }
  constexpr explicit operator bool() const { return has_value(); }
  // Call this only when has_value() is false: dereferencing an empty optional is undefined.
  constexpr E& error() & { return *error_; }
  constexpr const E& error() const& { return *error_; }
  constexpr E&& error() && { return std::move(*error_); }

 private:
  optional<E> error_;
};

}  // namespace std
#endif
