/*
 * Finds the crash report of one session by comparing two listings of the same folder:
 * crash_report_names must run before the game starts, and new_crash_report takes its result after
 * the game has ended.
 */
#include "core/launch/crash.hpp"

#include <system_error>

namespace qm::core {

namespace fs = std::filesystem;

namespace {

struct Candidate {
  fs::path path;
  fs::file_time_type written;
};

bool is_newer(const Candidate& candidate, const std::optional<Candidate>& best) {
  if (!best) return true;
  // On equal write times the greater file name wins, so the result does not depend on the order in
  // which the folder is listed.
  if (candidate.written != best->written) return candidate.written > best->written;
  return candidate.path.filename() > best->path.filename();
}

}  // namespace

fs::path crash_reports_dir(const fs::path& game_dir) { return game_dir / "crash-reports"; }

CrashReportNames crash_report_names(const fs::path& game_dir) {
  CrashReportNames names;
  std::error_code error;
  // The error code versions do not throw: a missing folder sets the error and the loop ends with
  // no names.
  for (fs::directory_iterator it(crash_reports_dir(game_dir), error), end; !error && it != end;
       it.increment(error)) {
    names.insert(it->path().filename());
  }
  return names;
}

std::optional<fs::path> new_crash_report(const fs::path& game_dir, const CrashReportNames& before) {
  std::optional<Candidate> best;
  std::error_code error;
  for (fs::directory_iterator it(crash_reports_dir(game_dir), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (before.contains(it->path().filename()) || !it->is_regular_file(ignored)) continue;
    const auto written = it->last_write_time(ignored);
    // A file whose time cannot be read, for example because it has just been removed, is passed
    // over.
    if (ignored) continue;
    Candidate candidate{it->path(), written};
    if (is_newer(candidate, best)) best = std::move(candidate);
  }
  if (!best) return std::nullopt;
  return std::move(best->path);
}

}  // namespace qm::core
