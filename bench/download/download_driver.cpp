// Usage: qm_bench_download <list file> <parallel>
// Each line of the list: url, target path, SHA-1 and size, separated by tabs. Downloads them all
// with download_all (files already current are only checked) and exits 0 on success.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/driver.hpp"
#include "core/download/download.hpp"

namespace {

// Keeps empty fields, so the result has one more element than the line has tabs: "a\t\tb" gives
// "a", "" and "b".
std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    // On the last field `tab` is npos, and npos - start is at least the length that remains, so
    // substr takes the rest.
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Stops at the first malformed line; `items` may then hold earlier lines, which main does not use.
bool read_items(const char* list_path, std::vector<qm::core::DownloadItem>& items) {
  std::ifstream in(list_path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    auto fields = split_tabs(line);
    // The count is tested first so that fields[3] exists; a wrong count and an unreadable size
    // both end as nullopt.
    const auto size = fields.size() == 4 ? qm::bench::whole_number<std::uint64_t>(fields[3]) : std::nullopt;
    if (!size) return false;
    items.push_back({fields[0], fields[1], fields[2], *size});
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Bad arguments or an unreadable list exit with 2, a failed download with 1.
  if (argc != 3) {
    fmt::print(stderr, "usage: {} <list file> <parallel>\n", argv[0]);
    return 2;
  }
  std::vector<qm::core::DownloadItem> items;
  const auto parallel = qm::bench::parallel_count(argv[2]);
  if (!parallel) {
    fmt::print(stderr, "parallel must be a positive number\n");
    return 2;
  }
  if (!read_items(argv[1], items)) {
    fmt::print(stderr, "cannot read the list {}\n", argv[1]);
    return 2;
  }
  auto options = qm::core::new_download_options(qm::net::HttpClient());
  options.parallel = *parallel;

  // Started after the list is read and the options are built, so the time covers download_all
  // alone.
  const qm::bench::Stopwatch watch;
  auto result = qm::core::download_all(std::move(items), options, {});
  const double elapsed = watch.seconds();
  if (!result) {
    fmt::print(stderr, "{}\n", result.error());
    return 1;
  }
  fmt::print(stderr, "done in {:.3f} s\n", elapsed);
  return 0;
}
