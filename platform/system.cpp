/*
 * Answers platform questions from the Platform value passed in, not from the running system, so
 * one build can give another system's answers; only current_platform depends on compile-time
 * macros.
 */
#include "platform/system.hpp"

namespace qm::platform {

Platform windows_x86_64() { return {"windows", "x86_64", {}}; }
Platform linux_x86_64() { return {"linux", "x86_64", {}}; }

Platform current_platform() {
#if defined(_WIN32)
  return windows_x86_64();
#elif defined(__aarch64__)
  return {"linux", "arm64", {}};
#else
  // Any other build that is not for Windows counts as x86_64 Linux.
  return linux_x86_64();
#endif
}

std::string_view classpath_separator(const Platform& p) { return p.os == "windows" ? ";" : ":"; }

std::string_view java_executable_name(const Platform& p) {
  return p.os == "windows" ? "java.exe" : "java";
}

bool runtime_archive_links_allowed(const Platform& p) { return p.os != "windows"; }

std::string platform_text(const Platform& p) { return p.os + "-" + p.arch; }

}  // namespace qm::platform
