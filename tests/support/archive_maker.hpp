#pragma once
// Runtime archives made in the test with libarchive's writer: ZIP or gzip-compressed tar.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "core/error.hpp"
#include "core/java/archive.hpp"

namespace qm::test {

struct ArchiveEntry {
  enum class Type { file, directory, symlink, hardlink };
  std::string path;
  std::string content;  // file bytes, or the link target
  Type type = Type::file;
  int mode = 0644;

  static ArchiveEntry file(std::string path, std::string content, int mode = 0644) {
    return {std::move(path), std::move(content), Type::file, mode};
  }
  static ArchiveEntry directory(std::string path) {
    return {std::move(path), {}, Type::directory, 0755};
  }
  static ArchiveEntry symlink(std::string path, std::string target) {
    return {std::move(path), std::move(target), Type::symlink, 0777};
  }
  static ArchiveEntry hardlink(std::string path, std::string target) {
    return {std::move(path), std::move(target), Type::hardlink, 0644};
  }
};

// The archive bytes; aborts the test binary when libarchive refuses.
std::string make_archive(core::ArchiveKind kind, const std::vector<ArchiveEntry>& entries);

// A runtime as Adoptium ships it: <top>/bin/java (executable), <top>/lib/modules, <top>/release.
std::vector<ArchiveEntry> runtime_entries(const std::string& top,
                                          const std::string& java_name = "java");

const char* kind_name(core::ArchiveKind kind);

// A failed unpacking as its kind reports it: BadArchive for ZIP, Io for tar.gz (with this error
// code when one is given), both naming the archive.
void expect_failure_naming(const core::CoreError& error, core::ArchiveKind kind,
                           const std::filesystem::path& archive,
                           std::optional<std::error_code> tar_code = std::nullopt);

}  // namespace qm::test
