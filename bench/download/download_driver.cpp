// Usage: qm_bench_download <list file> <parallel>
// Each line of the list: url, target path, SHA-1 and size, separated by tabs. Downloads them all
// with download_all (files already current are only checked) and exits 0 on success.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "core/download/download.hpp"

namespace {

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

template <class Number>
bool parse_number(const std::string& text, Number& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

bool read_items(const char* list_path, std::vector<qm::core::DownloadItem>& items) {
  std::ifstream in(list_path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto fields = split_tabs(line);
    std::uint64_t size = 0;
    if (fields.size() != 4 || !parse_number(fields[3], size)) return false;
    items.push_back({fields[0], fields[1], fields[2], size});
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fmt::print(stderr, "usage: {} <list file> <parallel>\n", argv[0]);
    return 2;
  }
  std::vector<qm::core::DownloadItem> items;
  std::size_t parallel = 0;
  if (!parse_number(std::string(argv[2]), parallel) || parallel == 0) {
    fmt::print(stderr, "parallel must be a positive number\n");
    return 2;
  }
  if (!read_items(argv[1], items)) {
    fmt::print(stderr, "cannot read the list {}\n", argv[1]);
    return 2;
  }
  auto options = qm::core::new_download_options(qm::net::HttpClient());
  options.parallel = parallel;

  const auto start = std::chrono::steady_clock::now();
  auto result = qm::core::download_all(std::move(items), options, {});
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (!result) {
    fmt::print(stderr, "{}\n", result.error());
    return 1;
  }
  fmt::print(stderr, "done in {:.3f} s\n", elapsed.count());
  return 0;
}
