#pragma once
// Writes JSON text into a growable buffer, compact or pretty (two-space indent, `"key": value`), or
// builds the same content as a held value.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qm::json {

enum class Style : std::uint8_t { compact, pretty };

class Value;

class Writer {
 public:
  static constexpr std::size_t initial_capacity = 128;

  explicit Writer(Style style = Style::compact);
  // Builds a held value instead of text, its objects sorted by key as read_value holds them.
  static Writer holding();
  Writer(Writer&& other) noexcept;
  Writer& operator=(Writer&& other) noexcept;
  ~Writer();

  void null();
  void boolean(bool value);
  void integer(std::int64_t value);
  void integer(std::uint64_t value);
  // Shortest round-trip digits; a value that is not finite is written as null.
  void number(double value);
  void string(std::string_view text);

  void begin_array();
  void end_array();
  void begin_object();
  // The key of the next member; its value follows with one of the calls above.
  void key(std::string_view text);
  void end_object();

  const std::string& text() const { return out_; }
  std::string take() { return std::move(out_); }
  // What a holding writer built: null before any value was written.
  Value take_value();

 private:
  struct Held;

  void before_value();
  void new_line();
  void close(char bracket);

  std::string out_;
  Style style_;
  // Per open container: whether it holds a value yet.
  std::vector<bool> filled_;
  bool after_key_ = false;
  std::unique_ptr<Held> held_;
};

// Appends the text as a JSON string: quotes, backslashes and control characters escaped, nothing else.
void append_quoted(std::string& out, std::string_view text);

}  // namespace qm::json
