/*
 * Builds, searches, compares and writes JSON values held in memory. Reading looks at the next
 * character, fills the matching alternative of the value and recurses for arrays and objects;
 * writing visits the same alternatives and drives a Writer. An object's key order is fixed when it
 * is built, and lookup and insertion depend on it: sorted objects use binary search,
 * document-ordered ones a plain list that may repeat keys.
 */
#include "core/json/value.hpp"

#include <algorithm>

#include "core/json/reader/reader.hpp"

namespace qm::json {
namespace {

bool key_less(const Member& a, const Member& b) { return a.key < b.key; }

// Sorts by key bytes and keeps, of each run of one key, the member that came last.
void fold_sorted(std::vector<Member>& members) {
  // The sort has to be stable: equal keys then stay in the order they were written, so the last of
  // a run is the latest value.
  std::stable_sort(members.begin(), members.end(), key_less);
  auto out = members.begin();
  for (auto it = members.begin(); it != members.end(); ++it) {
    const auto next = std::next(it);
    // A member followed by its own key is dropped. From a=1, b=2, a=3 the sort gives a=1, a=3,
    // b=2; a=1 is skipped, a=3 moves to the first place and b=2 to the second, and the tail is
    // erased.
    if (next != members.end() && next->key == it->key) continue;
    // Until something has been dropped both iterators point at the same member, and the test
    // avoids moving it onto itself.
    if (out != it) *out = std::move(*it);
    ++out;
  }
  members.erase(out, members.end());
}

Result<void> read_held_array(Reader& reader, Array& items, KeyOrder order) {
  // Each element is read in place. The reference stays good during the nested read, which grows
  // only the containers inside that element.
  return reader.each_element([&] { return read_held(reader, items.emplace_back(), order); });
}

Result<void> read_held_object(Reader& reader, Object& object, KeyOrder order) {
  std::vector<Member> members;
  QM_JSON_TRY(reader.each_member([&](std::string_view key) {
    Member& member = members.emplace_back();
    // The key is copied into the member before the value is read, so it no longer depends on the
    // reader's view.
    member.key = key;
    return read_held(reader, member.value, order);
  }));
  // Members are gathered first and ordered once here, not inserted one by one. If a member fails
  // to read, this line is not reached and the object stays empty.
  object = Object(std::move(members), order);
  return {};
}

}  // namespace

Object::Object(KeyOrder order) : order_(order) {}

Object::Object(std::vector<Member> members, KeyOrder order) : members_(std::move(members)), order_(order) {
  if (order_ == KeyOrder::sorted) fold_sorted(members_);
}

Object::Object(const Object& other) = default;
Object::Object(Object&& other) noexcept = default;
Object& Object::operator=(const Object& other) = default;
Object& Object::operator=(Object&& other) noexcept = default;
Object::~Object() = default;

const Value* Object::find(std::string_view key) const {
  if (order_ == KeyOrder::sorted) {
    // Correct only while the members are sorted by key bytes, which the constructor and `insert`
    // maintain.
    const auto it = std::lower_bound(members_.begin(), members_.end(), key,
                                     [](const Member& m, std::string_view k) { return m.key < k; });
    return it != members_.end() && it->key == key ? &it->value : nullptr;
  }
  // Searching from the back finds the last of repeated keys, the same one that folding would keep.
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->key == key) return &it->value;
  }
  return nullptr;
}

void Object::insert(std::string key, Value value) {
  if (order_ == KeyOrder::document) {
    members_.push_back(Member{std::move(key), std::move(value)});
    return;
  }
  // The result is either the member with this key or the place where a new one keeps the order.
  const auto it = std::lower_bound(members_.begin(), members_.end(), key,
                                   [](const Member& m, const std::string& k) { return m.key < k; });
  if (it != members_.end() && it->key == key) {
    it->value = std::move(value);
  } else {
    members_.insert(it, Member{std::move(key), std::move(value)});
  }
}

// The key order setting is not compared, but the sequence of members is: a, b and b, a differ even
// when their values match.
bool operator==(const Object& a, const Object& b) { return a.members_ == b.members_; }

Result<void> read_held(Reader& reader, Value& out, KeyOrder order) {
  switch (reader.peek()) {
    case Reader::end: return std::unexpected(reader.fault(Fault::eof_value));
    case 'n': {
      QM_JSON_TRY(reader.null());
      out = Value();
      return {};
    }
    case 't':
    case 'f': {
      auto value = reader.boolean();
      if (!value) return std::unexpected(std::move(value).error());
      out = Value(*value);
      return {};
    }
    case '"': {
      auto text = reader.string();
      if (!text) return std::unexpected(std::move(text).error());
      out = Value(*text);
      return {};
    }
    // The old content of `out` is replaced before the elements are read, so a failure part way
    // leaves a partly filled array behind.
    case '[': return read_held_array(reader, out.data().emplace<Array>(), order);
    case '{': return read_held_object(reader, out.data().emplace<Object>(order), order);
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
      auto number = reader.number();
      if (!number) return std::unexpected(std::move(number).error());
      // The number is assigned with the type the reader gave it, so the choice between integer and
      // floating point stays with the reader.
      std::visit([&](auto n) { out.data() = n; }, *number);
      return {};
    }
    default: return std::unexpected(reader.fault(Fault::expected_value));
  }
}

Result<Value> read_value(std::string_view text, KeyOrder order) {
  Reader reader(text);
  Value value;
  QM_JSON_TRY(read_held(reader, value, order));
  // `read_held` stops after one value, so what follows it in the text is checked here.
  QM_JSON_TRY(reader.finish());
  return value;
}

Value sorted(const Value& value) {
  if (const auto* items = value.get<Array>()) {
    Array copy;
    copy.reserve(items->size());
    for (const Value& item : *items) copy.push_back(sorted(item));
    return Value(std::move(copy));
  }
  if (const auto* object = value.get<Object>()) {
    std::vector<Member> members;
    members.reserve(object->size());
    // Members are copied in their present sequence, so that of repeated keys the constructor still
    // keeps the last. Values are sorted first, which carries the order down to nested objects.
    for (const Member& m : object->members()) members.push_back(Member{m.key, sorted(m.value)});
    return Value(Object(std::move(members), KeyOrder::sorted));
  }
  return value;
}

void write_value(Writer& writer, const Value& value) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          writer.null();
        } else if constexpr (std::is_same_v<T, bool>) {
          writer.boolean(v);
        } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
          writer.integer(v);
        } else if constexpr (std::is_same_v<T, double>) {
          writer.number(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          writer.string(v);
        } else if constexpr (std::is_same_v<T, Array>) {
          writer.begin_array();
          for (const Value& item : v) write_value(writer, item);
          writer.end_array();
        } else {
          writer.begin_object();
          // Members go out in held order, so a document-ordered object is written with its
          // repeated keys.
          for (const Member& m : v.members()) {
            writer.key(m.key);
            write_value(writer, m.value);
          }
          writer.end_object();
        }
      },
      value.data());
}

std::string to_text(const Value& value, Style style) {
  Writer writer(style);
  write_value(writer, value);
  return writer.take();
}

std::string found_value(const Value& value) {
  // Scalars are passed on with their value, while arrays and objects are named by kind alone,
  // whatever they contain.
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return std::string(found_null);
        } else if constexpr (std::is_same_v<T, bool>) {
          return found_bool(v);
        } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
          return found_integer(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return found_float(v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return found_string(v);
        } else if constexpr (std::is_same_v<T, Array>) {
          return std::string(found_sequence);
        } else {
          return std::string(found_map);
        }
      },
      value.data());
}

}  // namespace qm::json
