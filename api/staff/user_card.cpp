// The user card's reader: the four lists are read as they come, every other member is set aside
// and read as the summary once the object has ended.
#include <array>

#include "api/staff/users.hpp"

namespace qm::json {

namespace {

using api::UserCard;

// The order matters: a key's position is the index that read_list and convert_list switch on, so a
// change here needs the same change in both.
constexpr std::array<std::string_view, 4> list_keys{"sessions", "sign_ins", "nicknames", "bans"};

// One past the last index, 4 here, marks a key that is not a list.
constexpr std::size_t no_list = list_keys.size();

std::size_t list_index(std::string_view key) {
  for (std::size_t i = 0; i < list_keys.size(); ++i) {
    if (list_keys[i] == key) return i;
  }
  return no_list;
}

std::string card_name() { return struct_name("UserCard"); }

// The default case takes index 3, the bans. Callers have to rule out no_list first, since 4 would
// land there too.
Result<void> read_list(Reader& reader, std::size_t index, UserCard& card) {
  switch (index) {
    case 0: return Kind<std::vector<api::SessionInfo>>::read(reader, card.sessions);
    case 1: return Kind<std::vector<api::SignIn>>::read(reader, card.sign_ins);
    case 2: return Kind<std::vector<api::NicknameChange>>::read(reader, card.nicknames);
    default: return Kind<std::vector<api::BanRecord>>::read(reader, card.bans);
  }
}

Result<void> convert_list(const Value& value, std::size_t index, UserCard& card) {
  switch (index) {
    case 0: return Kind<std::vector<api::SessionInfo>>::convert(value, card.sessions);
    case 1: return Kind<std::vector<api::SignIn>>::convert(value, card.sign_ins);
    case 2: return Kind<std::vector<api::NicknameChange>>::convert(value, card.nicknames);
    default: return Kind<std::vector<api::BanRecord>>::convert(value, card.bans);
  }
}

// Goes through the members once: a list is read straight into the card, anything else is kept in
// `aside`. With "email", "bans", "role" in that order, the bans are filled between two insertions.
// After an error the card may hold the lists read so far.
Result<void> read_members(Reader& reader, UserCard& card, Object& aside) {
  std::array<bool, list_keys.size()> seen{};
  bool first = true;
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(first, key);
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) return {};
    const std::size_t index = list_index(key);
    if (index == no_list) {
      // The key is only a view filled by the reader, so it is copied before the next calls move
      // the reader on.
      std::string name(key);
      QM_JSON_TRY(reader.colon());
      Value value;
      QM_JSON_TRY(read_held(reader, value, KeyOrder::document));
      aside.insert(std::move(name), std::move(value));
      continue;
    }
    // Tested before the value is read, so a second "bans" fails instead of touching the first.
    if (seen[index]) return std::unexpected(duplicate_field(key));
    seen[index] = true;
    QM_JSON_TRY(reader.colon());
    QM_JSON_TRY(read_list(reader, index, card));
  }
}

}  // namespace

// The summary is converted last because its keys may follow the lists, so a missing "email" is
// reported only after the whole object was read. A list that never appears is no error; its vector
// keeps what `out` already held.
Result<void> Kind<UserCard>::read(Reader& reader, UserCard& out) {
  if (reader.peek() != '{') return std::unexpected(reader.mismatch(card_name()));
  Object aside(KeyOrder::document);
  QM_JSON_TRY(reader.in_object([&] { return read_members(reader, out, aside); }));
  return Kind<api::UserSummary>::convert(Value(std::move(aside)), out.summary);
}

// The same split for a value already in memory. Members that are not lists are copied into
// `aside`, as the source is const.
Result<void> Kind<UserCard>::convert(const Value& value, UserCard& out) {
  const auto* object = value.get<Object>();
  if (!object) return std::unexpected(invalid_type(found_value(value), card_name()));
  std::array<bool, list_keys.size()> seen{};
  Object aside(KeyOrder::document);
  for (const Member& member : object->members()) {
    const std::size_t index = list_index(member.key);
    if (index == no_list) {
      aside.insert(member.key, member.value);
      continue;
    }
    if (seen[index]) return std::unexpected(duplicate_field(member.key));
    seen[index] = true;
    QM_JSON_TRY(convert_list(member.value, index, out));
  }
  return Kind<api::UserSummary>::convert(Value(std::move(aside)), out.summary);
}

// Walks the summary's own field table so that its keys stand beside the lists in one flat object,
// the shape that read expects. A field added to the UserSummary description is therefore written
// without a change here.
void Kind<UserCard>::write(Writer& writer, const UserCard& card) {
  const RecordTable& summary = detail::RecordOps<api::UserSummary>::table;
  writer.begin_object();
  for (const FieldOps& field : summary.fields) {
    if (field.left_out(&card.summary)) continue;
    writer.key(field.key);
    field.write(writer, &card.summary);
  }
  writer.key("sessions");
  Kind<std::vector<api::SessionInfo>>::write(writer, card.sessions);
  writer.key("sign_ins");
  Kind<std::vector<api::SignIn>>::write(writer, card.sign_ins);
  writer.key("nicknames");
  Kind<std::vector<api::NicknameChange>>::write(writer, card.nicknames);
  writer.key("bans");
  Kind<std::vector<api::BanRecord>>::write(writer, card.bans);
  writer.end_object();
}

}  // namespace qm::json
