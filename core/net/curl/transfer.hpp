#pragma once
// One request on the calling thread: redirects are followed here, not by libcurl, so that
// credentials never reach another host, and the final answer is streamed to the sink.
#include <expected>

#include "core/net/curl/easy.hpp"
#include "core/net/http.hpp"

namespace qm::net {

std::expected<ResponseHead, HttpError> run_transfer(const Request& request, const EasySetup& setup,
                                                    const BodySink& sink);

}  // namespace qm::net
