#pragma once
// Installer jars made in the test: an install profile, the version document it names and data
// files, written as a ZIP archive with libarchive's writer.
#include <filesystem>
#include <string>
#include <vector>

#include "core/error.hpp"
#include "tests/support/archive_maker.hpp"
#include "tests/support/digests.hpp"

namespace qm::test {

// The jar's bytes: "install_profile.json" with `profile`, then `entries` in order.
std::string installer_jar(std::string_view profile, std::vector<ArchiveEntry> entries = {});

// Writes the bytes to `path` (folders created) and gives the path back.
std::filesystem::path put_jar(const std::filesystem::path& path, const std::string& bytes);

// A document of the real services' fixtures.
std::string real_fixture(std::string_view relative);



// Pseudo-random bytes that do not compress, so a flipped byte lands inside an entry's data.
std::string incompressible(std::size_t size);

// "bad archive <jar>: <text>" and friends, as assertions on a returned error.
void expect_bad_archive(const core::CoreError& error, const std::filesystem::path& jar);

}  // namespace qm::test
