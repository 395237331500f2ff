#pragma once
// The connections, name lookups and TLS sessions that every transfer of one client shares,
// from whichever thread it runs on.
#include <curl/curl.h>

#include <array>
#include <mutex>

namespace qm::net {

// libcurl's process-wide set-up, done once by the first caller.
void ensure_curl_ready();

class ConnectionCache {
 public:
  ConnectionCache();
  ~ConnectionCache();
  ConnectionCache(const ConnectionCache&) = delete;
  ConnectionCache& operator=(const ConnectionCache&) = delete;

  // nullptr when libcurl could not make one: transfers then keep their own connections.
  CURLSH* handle() const { return share_; }

 private:
  static void lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
  static void unlock(CURL* handle, curl_lock_data data, void* self);

  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  CURLSH* share_ = nullptr;
};

}  // namespace qm::net
