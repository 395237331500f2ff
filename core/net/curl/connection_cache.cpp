/*
 * Owns the libcurl share object and the mutexes that let transfers on several threads use it.
 */
#include "core/net/curl/connection_cache.hpp"

namespace qm::net {

void ensure_curl_ready() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

ConnectionCache::ConnectionCache() {
  ensure_curl_ready();
  share_ = curl_share_init();
  if (!share_) return;
  // Comes back to lock and unlock as `self`, so the object must stay at this address while the
  // share exists.
  curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &ConnectionCache::lock);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &ConnectionCache::unlock);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

ConnectionCache::~ConnectionCache() {
  if (share_) curl_share_cleanup(share_);
}

// One mutex for each kind of data, so a thread using the DNS cache need not wait for one using the
// connections.
void ConnectionCache::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<ConnectionCache*>(self)->locks_.at(data).lock();
}

void ConnectionCache::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<ConnectionCache*>(self)->locks_.at(data).unlock();
}

}  // namespace qm::net
