/*
 * Runs work on a new thread with the given stack size and waits for it to finish.
 */
#include "platform/thread.hpp"

#include <pthread.h>

namespace qm::platform {

namespace {

void* run_work(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

bool run_with_stack(std::size_t stack_bytes, std::function<void()> work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_t thread{};
  const bool created = pthread_attr_setstacksize(&attributes, stack_bytes) == 0 &&
                       pthread_create(&thread, &attributes, run_work, &work) == 0;
  pthread_attr_destroy(&attributes);
  // The thread uses the local work through a pointer, so this function must not return before it
  // ends.
  if (created) pthread_join(thread, nullptr);
  return created;
}

}  // namespace qm::platform
