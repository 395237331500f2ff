#pragma once
// Untagged variants: the value is first held whole, then tried as each alternative in order.
//
//   struct OneOrMany : std::variant<std::string, std::vector<std::string>> { using variant::variant; };
//   constexpr auto describe(json::Tag<OneOrMany>) {
//     return json::untagged<OneOrMany, std::string, std::vector<std::string>>("OneOrMany");
//   }
#include <string_view>
#include <variant>

#include "core/json/record/containers.hpp"

namespace qm::json {

template <class T, class... Alternatives>
struct UntaggedDescription {
  using category = detail::UntaggedCategory;
  using variant_type = std::variant<Alternatives...>;
  std::string_view name;

  // The first alternative that converts from the value, or "data did not match any variant".
  static Result<void> convert(const Value& value, T& out, std::string_view name) {
    if ((try_alternative<Alternatives>(value, out) || ...)) return {};
    return std::unexpected(no_matching_variant(name));
  }

 private:
  template <class A>
  static bool try_alternative(const Value& value, T& out) {
    A alternative{};
    if (!Kind<A>::convert(value, alternative)) return false;
    out = T(std::move(alternative));
    return true;
  }
};

template <class T, class... Alternatives>
constexpr UntaggedDescription<T, Alternatives...> untagged(std::string_view name) {
  static_assert(std::is_base_of_v<std::variant<Alternatives...>, T>,
                "T derives from std::variant of the alternatives");
  return {name};
}

template <class T>
  requires detail::DescribedAs<T, detail::UntaggedCategory>
struct Kind<T> {
  using Description = detail::DescriptionOf<T>;
  static constexpr auto description = detail::description_of<T>();

  // The held value keeps document order and repeated keys, so that a record alternative refuses a
  // repeated field as it would when read from the text. Its error gets its position from the
  // enclosing array or object.
  static Result<void> read(Reader& reader, T& out) {
    Value held;
    QM_JSON_TRY(read_held(reader, held, KeyOrder::document));
    return convert(held, out);
  }
  static Result<void> convert(const Value& value, T& out) {
    return Description::convert(value, out, description.name);
  }
  static void write(Writer& writer, const T& value) {
    std::visit(
        [&](const auto& alternative) {
          Kind<std::decay_t<decltype(alternative)>>::write(writer, alternative);
        },
        static_cast<const typename Description::variant_type&>(value));
  }
};

}  // namespace qm::json
