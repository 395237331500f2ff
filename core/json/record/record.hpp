#pragma once
// Records described once beside their type, read and written by one generic routine.
//
//   struct AdjustResult { std::int64_t balance = 0; std::string currency; };
//   constexpr auto describe(json::Tag<AdjustResult>) {
//     return json::record<AdjustResult>("AdjustResult",
//         json::required("balance", &AdjustResult::balance),
//         json::defaulted("currency", &AdjustResult::currency, [] { return std::string("coins"); }));
//   }
//
// A record reads from an object (keys matched byte for byte, unknown keys skipped, a repeated field
// refused as soon as its key is read, the first missing required field in declared order named at
// "}") or from an array of its values in declared order, and is written as an object with its
// keys in declared order.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/json/record/containers.hpp"

namespace qm::json {

enum class Presence : std::uint8_t {
  // Absent: "missing field"; short array form: "invalid length".
  required,
  // A std::optional member. Absent from an object, or null: none. Short array form: "invalid length".
  optional,
  // Absent from an object or from the end of the array form: the default. Null is read by the kind,
  // so it fails unless the kind accepts null (an optional or held member).
  defaulted,
};

template <class R, class M, class K>
struct Field {
  using record_type = R;
  using member_type = M;
  using kind = K;

  std::string_view key;
  M R::*member;
  Presence presence;
  M (*fallback)();  // the value of an absent field
  bool omit_none = false;
  bool omit_empty = false;

  // The writer leaves the key out, instead of writing null, when the optional member holds nothing.
  constexpr Field omit_when_none() const {
    static_assert(detail::is_optional<M>, "only an optional member can be left out");
    Field copy = *this;
    copy.omit_none = true;
    return copy;
  }
  // The writer leaves the key out when the list or map member is empty.
  constexpr Field omit_when_empty() const {
    static_assert(requires(const M& m) { m.empty(); }, "only a container member can be left out when empty");
    Field copy = *this;
    copy.omit_empty = true;
    return copy;
  }
};

namespace detail {
template <class K, class M>
using KindFor = std::conditional_t<std::is_void_v<K>, Kind<M>, K>;

template <class M>
M value_initialized() {
  return M{};
}
}  // namespace detail

// K names a kind other than Kind<M> for the member, when its type alone does not say how it reads.
template <class K = void, class R, class M>
constexpr auto required(std::string_view key, M R::*member) {
  return Field<R, M, detail::KindFor<K, M>>{key, member, Presence::required, &detail::value_initialized<M>};
}

template <class K = void, class R, class M>
constexpr auto optional(std::string_view key, std::optional<M> R::*member) {
  using Member = std::optional<M>;
  return Field<R, Member, detail::KindFor<K, Member>>{key, member, Presence::optional,
                                                      &detail::value_initialized<Member>};
}

template <class K = void, class R, class M>
constexpr auto defaulted(std::string_view key, M R::*member,
                         std::type_identity_t<M> (*fallback)() = &detail::value_initialized<M>) {
  return Field<R, M, detail::KindFor<K, M>>{key, member, Presence::defaulted, fallback};
}

template <class R, class... Fields>
struct RecordDescription {
  using category = detail::RecordCategory;
  std::string_view name;
  std::tuple<Fields...> fields;
};

template <class R, class... Fields>
constexpr RecordDescription<R, Fields...> record(std::string_view name, Fields... fields) {
  static_assert(sizeof...(Fields) <= 64, "a record has at most 64 fields");
  static_assert((std::is_same_v<typename Fields::record_type, R> && ...),
                "every field belongs to the record");
  return {name, {fields...}};
}

// The fields of one record type, with the types erased, for the generic routine.
struct FieldOps {
  std::string_view key;
  Presence presence;
  Result<void> (*read)(Reader&, void* record);
  Result<void> (*convert)(const Value&, void* record);
  void (*fill_default)(void* record);
  void (*write)(Writer&, const void* record);
  bool (*left_out)(const void* record);
};

struct RecordTable {
  std::string_view name;
  std::span<const FieldOps> fields;
  // Field index plus one by the hash of a key, 0 where no field hashes; a multiplier of 0 when no
  // hash tells the keys apart, and they are searched in order.
  std::span<const std::uint8_t> slots;
  std::uint32_t multiplier = 0;
  unsigned shift = 0;
};

namespace detail {

// The length of a key with its first, middle and last bytes, which the keys of one record rarely
// all share.
constexpr std::uint32_t key_mix(std::string_view key) {
  if (key.empty()) return 0;
  const auto byte = [&](std::size_t i) { return std::uint32_t{static_cast<unsigned char>(key[i])}; };
  return static_cast<std::uint32_t>(key.size()) ^ (byte(0) << 8) ^ (byte(key.size() / 2) << 16) ^
         (byte(key.size() - 1) << 24);
}

// Slots for N keys, at most one key in each: the key's mix times the multiplier, its top bits.
template <std::size_t N>
struct KeySlots {
  static constexpr unsigned bits = std::bit_width(std::max<std::size_t>(8 * N, 4) - 1);
  std::array<std::uint8_t, std::size_t{1} << bits> slots{};
  std::uint32_t multiplier = 0;
  unsigned shift = 32 - bits;
};

template <std::size_t N>
constexpr KeySlots<N> make_key_slots(const std::array<std::string_view, N>& keys) {
  KeySlots<N> out;
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (key_mix(keys[i]) == key_mix(keys[j])) return out;
    }
  }
  for (std::uint32_t attempt = 0; attempt < 1000; ++attempt) {
    const std::uint32_t multiplier = 0x9E3779B1u + 2 * attempt * 0x85EBCA6Bu;
    out.slots = {};
    bool apart = true;
    for (std::size_t i = 0; i < N && apart; ++i) {
      auto& slot = out.slots[(key_mix(keys[i]) * multiplier) >> out.shift];
      apart = slot == 0;
      slot = static_cast<std::uint8_t>(i + 1);
    }
    if (apart) {
      out.multiplier = multiplier;
      return out;
    }
  }
  out.slots = {};
  return out;
}

}  // namespace detail

Result<void> read_record(Reader& reader, const RecordTable& table, void* record);
Result<void> convert_record(const Value& value, const RecordTable& table, void* record);
void write_record(Writer& writer, const RecordTable& table, const void* record);

namespace detail {

template <class R>
struct RecordOps {
  static constexpr auto description = description_of<R>();
  using FieldTuple = std::remove_cvref_t<decltype(description.fields)>;
  static constexpr std::size_t count = std::tuple_size_v<FieldTuple>;

  template <std::size_t I>
  static constexpr const auto& field() {
    return std::get<I>(description.fields);
  }
  template <std::size_t I>
  using FieldKind = typename std::tuple_element_t<I, FieldTuple>::kind;
  template <std::size_t I>
  using MemberType = typename std::tuple_element_t<I, FieldTuple>::member_type;

  template <std::size_t I>
  static Result<void> read(Reader& reader, void* record) {
    return FieldKind<I>::read(reader, static_cast<R*>(record)->*field<I>().member);
  }
  template <std::size_t I>
  static Result<void> convert(const Value& value, void* record) {
    return FieldKind<I>::convert(value, static_cast<R*>(record)->*field<I>().member);
  }
  template <std::size_t I>
  static void fill_default(void* record) {
    static_cast<R*>(record)->*field<I>().member = field<I>().fallback();
  }
  template <std::size_t I>
  static void write(Writer& writer, const void* record) {
    FieldKind<I>::write(writer, static_cast<const R*>(record)->*field<I>().member);
  }
  template <std::size_t I>
  static bool left_out(const void* record) {
    const auto& member = static_cast<const R*>(record)->*field<I>().member;
    if constexpr (is_optional<MemberType<I>>) {
      return field<I>().omit_none && !member.has_value();
    } else if constexpr (requires { member.empty(); }) {
      return field<I>().omit_empty && member.empty();
    } else {
      return false;
    }
  }

  template <std::size_t... I>
  static constexpr std::array<FieldOps, count> make_ops(std::index_sequence<I...>) {
    return {FieldOps{field<I>().key, field<I>().presence, &read<I>, &convert<I>, &fill_default<I>, &write<I>,
                     &left_out<I>}...};
  }
  static constexpr std::array<FieldOps, count> ops = make_ops(std::make_index_sequence<count>{});
  template <std::size_t... I>
  static constexpr std::array<std::string_view, count> keys(std::index_sequence<I...>) {
    return {field<I>().key...};
  }
  static constexpr KeySlots<count> key_slots = make_key_slots(keys(std::make_index_sequence<count>{}));
  static constexpr RecordTable table{description.name, ops, key_slots.slots, key_slots.multiplier,
                                     key_slots.shift};
};

}  // namespace detail

template <class R>
  requires detail::DescribedAs<R, detail::RecordCategory>
struct Kind<R> {
  static Result<void> read(Reader& reader, R& out) {
    return read_record(reader, detail::RecordOps<R>::table, &out);
  }
  static Result<void> convert(const Value& value, R& out) {
    return convert_record(value, detail::RecordOps<R>::table, &out);
  }
  static void write(Writer& writer, const R& value) {
    write_record(writer, detail::RecordOps<R>::table, &value);
  }
};

}  // namespace qm::json
