#include "core/instances/instance_lock.hpp"

#include <cstddef>
#include <map>
#include <mutex>
#include <system_error>

#include "platform/utf8_path.hpp"

namespace qm::core {

namespace {

struct Entry {
  std::mutex mutex;
  std::size_t users = 0;  // holders and waiters; the entry goes with the last of them
};

// The table of the locks in use; a map keeps each entry in place while others come and go.
struct LockTable {
  std::mutex guard;
  std::map<std::filesystem::path, Entry> entries;
};

LockTable& lock_table() {
  static LockTable table;
  return table;
}

// Two spellings of one data folder ("data", "./data", its absolute path) share one lock.
std::filesystem::path key_of(const std::filesystem::path& data_dir, std::string_view instance_id) {
  std::error_code ec;
  auto folder = std::filesystem::absolute(data_dir, ec);
  if (ec) folder = data_dir;
  return folder.lexically_normal() / platform::utf8_path(instance_id);
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& data_dir, std::string_view instance_id)
    : key_(key_of(data_dir, instance_id)) {
  auto& table = lock_table();
  Entry* entry = nullptr;
  {
    std::lock_guard guard(table.guard);
    entry = &table.entries[key_];
    ++entry->users;
  }
  entry->mutex.lock();
}

InstanceLock::~InstanceLock() {
  auto& table = lock_table();
  std::lock_guard guard(table.guard);
  const auto found = table.entries.find(key_);
  found->second.mutex.unlock();
  if (--found->second.users == 0) table.entries.erase(found);
}

}  // namespace qm::core
