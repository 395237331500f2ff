#pragma once
// A file written chunk by chunk with its digest fed on the way, so nothing is read twice.
// Every failure is Io with the file's path.
#include <cstdio>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/download/digest.hpp"
#include "core/download/sink.hpp"
#include "core/error.hpp"

namespace qm::core {

class HashingFile final : public DownloadSink {
 public:
  HashingFile(std::filesystem::path path, HashAlgorithm algorithm);

  std::expected<void, CoreError> open() override;
  bool is_open() const { return file_ != nullptr; }
  std::expected<void, CoreError> write(std::span<const char> chunk);
  bool accept(std::span<const char> chunk) override;
  std::expected<std::string, CoreError> close() override;
  const std::optional<CoreError>& write_failure() const override { return write_failure_; }

  const std::filesystem::path& path() const { return path_; }

 private:
  struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::filesystem::path path_;
  Digest digest_;
  std::unique_ptr<std::FILE, FileCloser> file_;
  std::optional<CoreError> write_failure_;
};

}  // namespace qm::core
