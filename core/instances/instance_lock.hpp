#pragma once
// One lock per instance folder for the whole process, so the read-modify-writes of one instance
// (rename, memory, play time, deletion) run one after the other and none is lost.
#include <filesystem>
#include <string_view>

namespace qm::core {

class InstanceLock {
 public:
  // Blocks until no other holder of this instance's lock is left.
  InstanceLock(const std::filesystem::path& data_dir, std::string_view instance_id);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

 private:
  std::filesystem::path key_;
};

}  // namespace qm::core
