/*
 * Parses level filters and routes log events to the registered sinks. event() builds one Record,
 * walks the registry's entries and hands the record to each sink whose own filter lets it through;
 * StdoutSink then passes it to spdlog as one line. A single mutex guards the entries, the id
 * counter and the standard-output flag, and it stays held while sinks write. Entries added through
 * add_sink live as long as their SinkHandle, while the standard-output entry has no handle and
 * stays.
 */
#include "core/log/log.hpp"

#include <spdlog/logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace qm::log {

std::string_view level_name(Level level) {
  switch (level) {
    case Level::trace: return "TRACE";
    case Level::debug: return "DEBUG";
    case Level::info: return "INFO";
    case Level::warn: return "WARN";
    case Level::error: return "ERROR";
  }
  // Reached only by a value outside the enum.
  return "INFO";
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// nullopt inside: "off". Outer nullopt: not a level.
std::optional<std::optional<Level>> parse_level(std::string_view text) {
  std::string lower(text);
  // The lambda takes unsigned char because std::tolower is undefined for negative char values
  // other than EOF.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "off" || lower == "0") return std::optional<Level>{};
  if (lower == "error" || lower == "1") return Level::error;
  if (lower == "warn" || lower == "2") return Level::warn;
  if (lower == "info" || lower == "3") return Level::info;
  if (lower == "debug" || lower == "4") return Level::debug;
  if (lower == "trace" || lower == "5") return Level::trace;
  return std::nullopt;
}

bool valid_target(std::string_view target) {
  return !target.empty() && std::ranges::all_of(target, [](unsigned char c) {
    return std::isalnum(c) || c == '_' || c == ':' || c == '.' || c == '-';
  });
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length: 0xC3 is 110 followed by five bits, so
    // two bytes. A continuation byte in lead position matches no pattern and gives 0, which is
    // refused below.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      // Each following byte must have 10 as its top two bits.
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 0x2) return false;
    }
    i += len;
  }
  return true;
}

}  // namespace

std::optional<Filter> Filter::parse(std::string_view directives) {
  Filter filter;
  while (true) {
    auto comma = directives.find(',');
    auto piece = trim(directives.substr(0, comma));
    // Empty pieces are skipped, so "info,,debug" and a trailing comma both parse.
    if (!piece.empty()) {
      if (piece.find('[') != std::string_view::npos) return std::nullopt;  // span filters: unsupported
      Directive d;
      if (auto eq = piece.find('='); eq != std::string_view::npos) {
        auto target = trim(piece.substr(0, eq));
        auto level = parse_level(trim(piece.substr(eq + 1)));
        // An empty target, as in "=info", is refused here, and so is an unknown level after the
        // equals sign.
        if (!valid_target(target) || !level) return std::nullopt;
        d = {std::string(target), *level};
      } else if (auto level = parse_level(piece)) {
        d = {"", *level};
      } else if (valid_target(piece)) {
        d = {std::string(piece), Level::trace};
      } else {
        return std::nullopt;
      }
      filter.directives_.push_back(std::move(d));
    }
    if (comma == std::string_view::npos) break;
    directives.remove_prefix(comma + 1);
  }
  // Later directives for the same target win, and longer targets are more specific.
  std::ranges::reverse(filter.directives_);
  std::ranges::stable_sort(filter.directives_, std::ranges::greater{},
                           [](const Directive& d) { return d.target.size(); });
  return filter;
}

// Dereferenced without a check because this fixed text always parses; the same holds for all()
// below.
Filter Filter::info() { return *parse("info"); }
Filter Filter::all() { return *parse("trace"); }

Filter Filter::from_env(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || !valid_utf8(value)) return info();
  return parse(value).value_or(info());
}

bool Filter::enabled(Level level, std::string_view target) const {
  for (const auto& d : directives_) {
    // The first match decides, even when it says no, and later directives are not asked. With
    // "info,qm_core=off" an error from qm_core::download is dropped, while other targets reach the
    // empty target, which matches everything. Levels compare by enum order, trace lowest.
    if (target.starts_with(d.target)) return d.level && level >= *d.level;
  }
  return false;
}

bool colour_from_env() {
  const char* value = std::getenv("NO_COLOR");
  // A value that is not valid UTF-8 counts as unset and leaves colour on.
  return value == nullptr || *value == '\0' || !valid_utf8(value);
}

std::string format_message(const Record& record) {
  std::string line(record.message);
  for (const auto& f : record.fields) {
    line += ' ';
    line += f.name;
    line += '=';
    line += f.value;
  }
  return line;
}

namespace {

class StdoutSink final : public Sink {
 public:
  explicit StdoutSink(bool colour) {
    auto sink = std::make_shared<spdlog::sinks::stdout_color_sink_mt>(
        colour ? spdlog::color_mode::always : spdlog::color_mode::never);
    logger_ = std::make_shared<spdlog::logger>("quillmarsh", std::move(sink));
    // The colour markers enclose only the level, which is padded to five characters so that the
    // messages line up. Times are in UTC.
    logger_->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "%Y-%m-%dT%H:%M:%S.%fZ %^%-5l%$ %v", spdlog::pattern_time_type::utc));
    // spdlog's loggers start at info and would drop debug and trace records that the entry's
    // filter has already let through.
    logger_->set_level(spdlog::level::trace);
    // Flushes after every record, whatever its level.
    logger_->flush_on(spdlog::level::trace);
  }

  void write(const Record& record) override {
    // The message is passed as an argument, not as the format text, so braces in it are printed as
    // they are.
    logger_->log(to_spdlog(record.level), "{}: {}", record.target, format_message(record));
  }

 private:
  static spdlog::level::level_enum to_spdlog(Level level) {
    switch (level) {
      case Level::trace: return spdlog::level::trace;
      case Level::debug: return spdlog::level::debug;
      case Level::info: return spdlog::level::info;
      case Level::warn: return spdlog::level::warn;
      case Level::error: return spdlog::level::err;
    }
    return spdlog::level::info;
  }

  std::shared_ptr<spdlog::logger> logger_;
};

struct Entry {
  std::uint64_t id;
  std::shared_ptr<Sink> sink;
  Filter filter;
};

// The one process-wide logging registry.
struct Registry {
  std::mutex mutex;
  std::vector<Entry> entries;
  // Starts at 1 because 0 marks a SinkHandle that owns nothing.
  std::uint64_t next_id = 1;
  bool stdout_installed = false;
};

Registry& registry() {
  // Created on first use, which C++ makes thread-safe, so logging works from other static
  // initialisers too.
  static Registry r;
  return r;
}

std::uint64_t add_entry(std::shared_ptr<Sink> sink, Filter filter) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  auto id = r.next_id++;
  r.entries.push_back({id, std::move(sink), std::move(filter)});
  return id;
}

void remove_entry(std::uint64_t id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // event() writes under the same mutex, so once this returns no write to the removed sink through
  // this entry is running or will start.
  std::erase_if(r.entries, [id](const Entry& e) { return e.id == id; });
}

}  // namespace

bool install_stdout(Filter filter, bool colour) {
  {
    // The inner scope releases the mutex before add_entry locks it again; holding it across that
    // call would deadlock. Setting the flag under the lock lets only one of several concurrent
    // callers go on.
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    if (r.stdout_installed) return false;
    r.stdout_installed = true;
  }
  add_entry(std::make_shared<StdoutSink>(colour), std::move(filter));
  return true;
}

SinkHandle& SinkHandle::operator=(SinkHandle&& other) noexcept {
  // Without this test a self-move would remove the handle's own sink.
  if (this != &other) {
    // The sink held so far is unregistered before the other handle's id is taken over; other is
    // left at 0 and its destructor does nothing.
    if (id_ != 0) remove_entry(id_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

SinkHandle::~SinkHandle() {
  if (id_ != 0) remove_entry(id_);
}

SinkHandle add_sink(std::shared_ptr<Sink> sink, Filter filter) {
  return SinkHandle(add_entry(std::move(sink), std::move(filter)));
}

bool enabled(Level level, std::string_view target) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return std::ranges::any_of(r.entries,
                             [&](const Entry& e) { return e.filter.enabled(level, target); });
}

void event(Level level, std::string_view target, std::string_view message,
           std::initializer_list<Field> fields) {
  // The record only borrows the caller's texts and fields, so a sink that keeps them beyond
  // write() must copy them.
  Record record{level, target, message, std::span<const Field>(fields.begin(), fields.size())};
  auto& r = registry();
  // Held during every write, so records reach a sink one at a time. A sink must not log or add or
  // remove sinks from write(), because this mutex is not recursive.
  std::lock_guard lock(r.mutex);
  for (auto& e : r.entries) {
    if (e.filter.enabled(level, target)) e.sink->write(record);
  }
}

}  // namespace qm::log
