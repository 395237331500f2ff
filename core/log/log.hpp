#pragma once
// Structured logging: events with a level, a target named after the module, a message and named
// fields. One process-wide registry routes them to sinks (standard output, test captures).
#include <fmt/format.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::log {

enum class Level : std::uint8_t { trace, debug, info, warn, error };

std::string_view level_name(Level level);

struct Field {
  std::string name;
  std::string value;

  Field(std::string_view n, std::string v) : name(n), value(std::move(v)) {}
  Field(std::string_view n, std::string_view v) : name(n), value(v) {}
  Field(std::string_view n, const char* v) : name(n), value(v) {}
  template <class T>
  Field(std::string_view n, const T& v) : name(n), value(fmt::format("{}", v)) {}
};

struct Record {
  Level level;
  std::string_view target;
  std::string_view message;
  std::span<const Field> fields;
};

// A level filter made of comma-separated directives: "level", "target" or "target=level",
// where a target matches itself and every target below it ("qm_core" covers "qm_core::download").
// The most specific matching directive decides; with none matching, the event is off.
class Filter {
 public:
  // nullopt when any directive does not parse. An empty text lets nothing through.
  static std::optional<Filter> parse(std::string_view directives);
  // Every target at INFO and above.
  static Filter info();
  // Every target at every level.
  static Filter all();
  // The filter named by the environment variable: absent, not UTF-8 or unparsable give info().
  static Filter from_env(const char* variable);

  bool enabled(Level level, std::string_view target) const;

 private:
  struct Directive {
    std::string target;  // empty: every target
    std::optional<Level> level;  // nullopt: off
  };
  std::vector<Directive> directives_;  // most specific first
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void write(const Record& record) = 0;
};

// Name of the environment variable that holds the level filter.
inline constexpr const char* filter_variable = "QUILLMARSH_LOG";

// Colour codes are off when NO_COLOR holds a non-empty value.
bool colour_from_env();

// Installs the process-wide standard-output subscriber; false when one is installed already.
bool install_stdout(Filter filter, bool colour);

// Adds a sink with its own filter; the returned handle removes it again when destroyed.
class SinkHandle {
 public:
  SinkHandle() = default;
  explicit SinkHandle(std::uint64_t id) : id_(id) {}
  SinkHandle(SinkHandle&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
  SinkHandle& operator=(SinkHandle&& other) noexcept;
  ~SinkHandle();

 private:
  std::uint64_t id_ = 0;
};
[[nodiscard]] SinkHandle add_sink(std::shared_ptr<Sink> sink, Filter filter);

bool enabled(Level level, std::string_view target);
void event(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields = {});

inline void trace(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  event(Level::trace, target, message, fields);
}
inline void debug(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  event(Level::debug, target, message, fields);
}
inline void info(std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields = {}) {
  event(Level::info, target, message, fields);
}
inline void warn(std::string_view target, std::string_view message,
                 std::initializer_list<Field> fields = {}) {
  event(Level::warn, target, message, fields);
}
inline void error(std::string_view target, std::string_view message,
                  std::initializer_list<Field> fields = {}) {
  event(Level::error, target, message, fields);
}

// One formatted line: "message key=value key=value".
std::string format_message(const Record& record);

}  // namespace qm::log
