#pragma once
// A loopback service answering one document path, and a fresh data folder, for the tests of the
// documents kept by their SHA-1.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_http_server.hpp"
#include "tests/support/temp_dir.hpp"

namespace qm::test {

class ServedDocument : public testing::Test {
 protected:
  static constexpr const char* document_path = "/v1/packages/document.json";

  std::string document_url() const { return server.url(document_path); }
  void serve(std::string body, int status = 200) {
    server.answer(document_path, Answer::with_body(status, std::move(body)));
  }

  FakeHttpServer server;
  TempDir data;
};

}  // namespace qm::test
