#pragma once
// A fake server and a client for it, with no proxy from the machine's environment in the way.
#include <gtest/gtest.h>

#include "core/net/http.hpp"
#include "tests/net/without_proxy.hpp"
#include "tests/support/fake_http_server.hpp"

namespace qm::test {

class ServerTest : public testing::Test {
 protected:
  WithoutProxyVariables env;  // before the client, which reads the environment when built
  FakeHttpServer server;
  net::HttpClient client{net::ClientOptions{"Quillmarsh-Test/1", {}}};
};

}  // namespace qm::test
