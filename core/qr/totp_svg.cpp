/*
 * Turns a URL into a QR code and the code into SVG text. totp_qr_svg runs the two steps in order:
 * encode_qr_level_m builds the grid of modules with the qrcodegen library, and qr_svg draws it.
 * Text too long for a symbol ends at the first step with an empty optional, so nothing is drawn
 * for it.
 */
#include "core/qr/totp_svg.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <qrcodegen.hpp>
#include <stdexcept>

namespace qm::core {

namespace {

constexpr int quiet_zone = 4;
constexpr int min_image_size = 200;

// Text without NUL bytes may be split into numeric and alphanumeric segments; other bytes go as one
// byte segment, since the text helper stops at the first NUL.
std::vector<qrcodegen::QrSegment> segments_of(std::string_view data) {
  if (data.find('\0') == std::string_view::npos) return qrcodegen::QrSegment::makeSegments(std::string(data).c_str());
  return {qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(data.begin(), data.end()))};
}

}  // namespace

std::optional<QrSymbol> encode_qr_level_m(std::string_view data) {
  try {
    // Versions 1 to 40 are open and -1 lets the library choose the mask. With boostEcl left on,
    // the library would raise the level whenever the chosen version had room.
    const auto code = qrcodegen::QrCode::encodeSegments(segments_of(data), qrcodegen::QrCode::Ecc::MEDIUM, 1, 40, -1,
                                                        /*boostEcl=*/false);
    QrSymbol symbol{code.getSize(), {}};
    symbol.dark.reserve(static_cast<std::size_t>(symbol.width * symbol.width));
    for (int row = 0; row < symbol.width; ++row) {
      for (int column = 0; column < symbol.width; ++column) symbol.dark.push_back(code.getModule(column, row));
    }
    return symbol;
  } catch (const std::length_error&) {
    // qrcodegen::data_too_long, and segment lengths beyond what a segment can count.
    return std::nullopt;
  }
}

std::string qr_svg(const QrSymbol& symbol) {
  const int width = symbol.width + 2 * quiet_zone;
  // Rounds up so that the image reaches min_image_size: a 25-module symbol gives width 33, (200 +
  // 32) / 33 = 7 and a size of 231.
  const int module = std::max((min_image_size + width - 1) / width, 1);
  const int size = width * module;
  std::string svg;
  svg.reserve(256 + static_cast<std::size_t>(symbol.width * symbol.width) * 12);
  svg += R"(<?xml version="1.0" standalone="yes"?>)";
  svg += fmt::format(
      R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="{0}" height="{0}" viewBox="0 0 {0} {0}")"
      R"( shape-rendering="crispEdges">)",
      size);
  svg += fmt::format(R"(<rect x="0" y="0" width="{0}" height="{0}" fill="#ffffff"/>)", size);
  svg += R"(<path fill="#000000" d=")";
  for (int row = 0; row < symbol.width; ++row) {
    for (int column = 0; column < symbol.width; ++column) {
      if (!symbol.at(column, row)) continue;
      const int left = (column + quiet_zone) * module;
      const int top = (row + quiet_zone) * module;
      // Each square goes right and down by relative steps, then back by absolute ones: the top
      // left module at size 7 is "M28 28h7v7H28V28".
      fmt::format_to(std::back_inserter(svg), "M{} {}h{}v{}H{}V{}", left, top, module, module, left, top);
    }
  }
  svg += R"("/></svg>)";
  return svg;
}

std::optional<std::string> totp_qr_svg(std::string_view otpauth_url) {
  auto symbol = encode_qr_level_m(otpauth_url);
  if (!symbol) return std::nullopt;
  return qr_svg(*symbol);
}

}  // namespace qm::core
