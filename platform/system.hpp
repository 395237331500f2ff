#pragma once
// The running system as version documents and runtime services name it.
#include <set>
#include <string>
#include <string_view>

namespace qm::platform {

enum class Os { windows, linux, osx };

struct Platform {
  std::string os;    // "windows", "osx" or "linux"
  std::string arch;  // "x86_64", "x86", "arm64"
  std::set<std::string> features;  // rule features the current operation enables

  bool operator==(const Platform&) const = default;
};

// The platform the launcher runs on (no features).
Platform current_platform();
// Named platforms, so tests can check behaviour for a system other than the running one.
Platform windows_x86_64();
Platform linux_x86_64();

// Text between classpath entries: ";" on Windows, ":" elsewhere.
std::string_view classpath_separator(const Platform& p);
// File name of the Java launcher inside a runtime's bin folder.
std::string_view java_executable_name(const Platform& p);
// Whether a Java runtime's archive for the platform may hold links. Windows runtimes hold none, and
// the Windows build's file library cannot see a link once it is written, so there every link entry
// is refused.
bool runtime_archive_links_allowed(const Platform& p);
// "os-arch", as error messages name a platform.
std::string platform_text(const Platform& p);

}  // namespace qm::platform
