#include "tests/support/temp_dir.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "core/fs.hpp"

namespace qm::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::error_code ec;
  const fs::path system_temp = fs::temp_directory_path(ec);
  std::random_device random;
  // A name taken by another process makes create_directory return false; the next try has another.
  for (int attempt = 0; !ec && attempt < 100; ++attempt) {
    const fs::path candidate = system_temp / fmt::format("qm-test-{:08x}{:08x}", random(), random());
    if (fs::create_directory(candidate, ec)) {
      path_ = candidate;
      return;
    }
  }
  std::fprintf(stderr, "no temporary folder: %s\n", ec ? ec.message().c_str() : "every name was taken");
  std::abort();
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path_, ec);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", core::path_text(path).c_str());
    std::abort();
  }
  std::ostringstream s;
  s << in.rdbuf();
  return std::move(s).str();
}

void write_file(const fs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", core::path_text(path).c_str());
    std::abort();
  }
}

}  // namespace qm::test
