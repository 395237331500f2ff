// Feeds arbitrary bytes to the record reader, the held-value reader and the writer. Whatever reads
// must write back to text that reads to the same result.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json/json.hpp"

namespace {

using namespace qm::json;

enum class Mode { system, off, manual };
constexpr auto describe(Tag<Mode>) {
  return enumeration<Mode>({{"system", Mode::system}, {"off", Mode::off}, {"manual", Mode::manual}});
}

struct Inner {
  std::string name;
  // An absent port is left out of the written text and must read back as none, or the comparison
  // of the two records fails.
  std::optional<std::uint16_t> port;
  friend bool operator==(const Inner&, const Inner&) = default;
};
constexpr auto describe(Tag<Inner>) {
  return record<Inner>("Inner", required("name", &Inner::name),
                       defaulted("port", &Inner::port).omit_when_none());
}

// A type of its own and not an alias, so that Tag<Choice> selects the describe overload below. The
// inherited constructors let it be built from any of its alternatives.
struct Choice : std::variant<std::int64_t, std::string, Inner> {
  using variant::variant;
};
constexpr auto describe(Tag<Choice>) { return untagged<Choice, std::int64_t, std::string, Inner>("Choice"); }

// Mixes integer widths, optionals, nested records, containers and a free-form value, so that one
// input can reach many reader paths. The defaulted comparison covers each member, so a field lost
// in writing is noticed.
struct Sample {
  std::int64_t id = 0;
  std::optional<Uuid> owner;
  std::uint64_t size = 0;
  std::uint8_t slot = 0;
  std::uint32_t memory = 0;
  double load = 0;
  bool online = false;
  Mode mode = Mode::system;
  std::vector<Inner> inner;
  std::map<std::string, bool> features;
  std::vector<Choice> choices;
  Value details;
  friend bool operator==(const Sample&, const Sample&) = default;
};
constexpr auto describe(Tag<Sample>) {
  return record<Sample>("Sample", required("id", &Sample::id), optional("owner", &Sample::owner),
                        defaulted("size", &Sample::size), defaulted("slot", &Sample::slot),
                        defaulted("memory", &Sample::memory), defaulted("load", &Sample::load),
                        defaulted("online", &Sample::online), defaulted("mode", &Sample::mode),
                        defaulted("inner", &Sample::inner), defaulted("features", &Sample::features),
                        defaulted("choices", &Sample::choices), defaulted("details", &Sample::details));
}

// Aborting makes the fuzzer record the input as a crash. Unlike assert, it stays active when
// NDEBUG is defined.
void require(bool condition) {
  if (!condition) std::abort();
}

// Input that does not read is ignored, since arbitrary bytes are expected to be rejected. Once a
// value has been read, both writing styles must lead back to an equal one.
template <class T>
void check_records(std::string_view text) {
  auto read_back = read<T>(text);
  if (!read_back) return;
  for (Style style : {Style::compact, Style::pretty}) {
    auto again = read<T>(to_json(*read_back, style));
    require(again && *again == *read_back);
  }
}

void check_held(std::string_view text, KeyOrder order) {
  auto value = read_value(text, order);
  if (!value) return;
  for (Style style : {Style::compact, Style::pretty}) {
    // Reading again uses the same key order as the first time, so both values are built under the
    // same rule before they are compared.
    auto again = read_value(to_text(*value, style), order);
    require(again && *again == *value);
  }
  (void)read_from<Sample>(*value);
  (void)read_from<std::vector<Sample>>(*value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input has no terminating zero, so its length has to travel with the pointer.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_records<Sample>(text);
  check_records<std::vector<Sample>>(text);
  // The same bytes are held once with sorted keys and once in document order, so both ways of
  // keeping keys make the round trip.
  check_held(text, KeyOrder::sorted);
  check_held(text, KeyOrder::document);
  return 0;
}
