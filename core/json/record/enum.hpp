#pragma once
// Enumerations read from the variant's name, or from a one-key object {"name": null}.
//
//   enum class ProxyMode { system, off, manual };
//   constexpr auto describe(json::Tag<ProxyMode>) {
//     return json::enumeration<ProxyMode>({{"system", ProxyMode::system}, {"off", ProxyMode::off},
//                                          {"manual", ProxyMode::manual}});
//   }
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "core/json/record/containers.hpp"

namespace qm::json {

template <class E>
struct Variant {
  std::string_view name;
  E value;
};

template <class E, std::size_t N>
struct EnumDescription {
  using category = detail::EnumCategory;
  std::array<Variant<E>, N> variants;
};

template <class E, std::size_t N>
constexpr EnumDescription<E, N> enumeration(const Variant<E> (&variants)[N]) {
  EnumDescription<E, N> description{};
  for (std::size_t i = 0; i < N; ++i) description.variants[i] = variants[i];
  return description;
}

// The index of the variant named at the reader's place, or in the held value.
Result<std::size_t> read_variant(Reader& reader, std::span<const std::string_view> names);
Result<std::size_t> convert_variant(const Value& value, std::span<const std::string_view> names);

template <class E>
  requires detail::DescribedAs<E, detail::EnumCategory>
struct Kind<E> {
  static constexpr auto description = detail::description_of<E>();
  static constexpr auto names = [] {
    std::array<std::string_view, description.variants.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = description.variants[i].name;
    return out;
  }();

  static Result<void> read(Reader& reader, E& out) { return take(read_variant(reader, names), out); }
  static Result<void> convert(const Value& value, E& out) { return take(convert_variant(value, names), out); }
  static void write(Writer& writer, E value) {
    for (const auto& variant : description.variants) {
      if (variant.value == value) return writer.string(variant.name);
    }
    writer.null();
  }

 private:
  static Result<void> take(Result<std::size_t> index, E& out) {
    if (!index) return std::unexpected(std::move(index).error());
    out = description.variants[*index].value;
    return {};
  }
};

}  // namespace qm::json
