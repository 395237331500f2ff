#pragma once
// A JSON value held whole: null, boolean, a number in its class, text, array or object.
#include <concepts>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/json/error.hpp"
#include "core/json/writer.hpp"

namespace qm::json {

class Reader;
class Value;
struct Member;

// Held objects are ordered by key bytes with one member per key, the later value of a repeated key
// winning. The document order keeps every member as written, repeats included, so that a record
// read from such a value still refuses a repeated field.
enum class KeyOrder : std::uint8_t { sorted, document };

using Array = std::vector<Value>;

// Its special members are defined where Member is complete.
class Object {
 public:
  explicit Object(KeyOrder order = KeyOrder::sorted);
  // Sorts and folds repeated keys when the order is `sorted`.
  Object(std::vector<Member> members, KeyOrder order);
  Object(const Object& other);
  Object(Object&& other) noexcept;
  Object& operator=(const Object& other);
  Object& operator=(Object&& other) noexcept;
  ~Object();

  KeyOrder order() const { return order_; }
  std::span<const Member> members() const;
  std::size_t size() const;
  bool empty() const;
  // The member's value; of repeated keys in document order, the last.
  const Value* find(std::string_view key) const;
  // Sorted: replaces the value of an existing key. Document: appends.
  void insert(std::string key, Value value);

  friend bool operator==(const Object& a, const Object& b);

 private:
  std::vector<Member> members_;
  KeyOrder order_;
};

class Value {
 public:
  using Data =
      std::variant<std::nullptr_t, bool, std::uint64_t, std::int64_t, double, std::string, Array, Object>;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool value) : data_(value) {}
  // A non-negative integer is held unsigned, a negative one signed, as when read.
  template <std::integral I>
    requires(!std::same_as<I, bool>)
  Value(I value) {
    if constexpr (std::is_signed_v<I>) {
      if (value < 0) {
        data_ = static_cast<std::int64_t>(value);
        return;
      }
    }
    data_ = static_cast<std::uint64_t>(value);
  }
  Value(double value) : data_(value) {}
  Value(std::string text) : data_(std::move(text)) {}
  Value(std::string_view text) : data_(std::string(text)) {}
  Value(const char* text) : data_(std::string(text)) {}
  Value(Array items) : data_(std::move(items)) {}
  Value(Object object) : data_(std::move(object)) {}

  const Data& data() const { return data_; }
  Data& data() { return data_; }
  bool is_null() const { return std::holds_alternative<std::nullptr_t>(data_); }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&data_);
  }

  friend bool operator==(const Value&, const Value&) = default;

 private:
  Data data_;
};

struct Member {
  std::string key;
  Value value;

  friend bool operator==(const Member&, const Member&) = default;
};

inline std::span<const Member> Object::members() const { return members_; }
inline std::size_t Object::size() const { return members_.size(); }
inline bool Object::empty() const { return members_.empty(); }

// Reads one value at the reader's place; its arrays and objects spend the reader's depth budget.
Result<void> read_held(Reader& reader, Value& out, KeyOrder order = KeyOrder::sorted);
// A whole text holding one value and white space around it.
Result<Value> read_value(std::string_view text, KeyOrder order = KeyOrder::sorted);

// The same content with every object in sorted order.
Value sorted(const Value& value);

void write_value(Writer& writer, const Value& value);
std::string to_text(const Value& value, Style style = Style::compact);

// How the value is named in conversion messages: "null", "integer `5`", "map", ...
std::string found_value(const Value& value);

}  // namespace qm::json
