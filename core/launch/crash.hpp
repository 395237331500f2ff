#pragma once
// Crash reports the game writes into "crash-reports" of its game folder: the folder is listed
// before the start, so that a report of this session is told from older ones.
#include <filesystem>
#include <optional>
#include <set>

namespace qm::core {

using CrashReportNames = std::set<std::filesystem::path>;

std::filesystem::path crash_reports_dir(const std::filesystem::path& game_dir);

// The file names in the folder now; none when it is missing or cannot be listed.
CrashReportNames crash_report_names(const std::filesystem::path& game_dir);

// The most recently written file whose name was not there before; none when there is none.
std::optional<std::filesystem::path> new_crash_report(const std::filesystem::path& game_dir,
                                                      const CrashReportNames& before);

}  // namespace qm::core
