#pragma once
// The QR code an authenticator app scans to take over a two-factor secret, drawn as SVG text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::core {

// A QR Code symbol: width × width modules, row by row from the top, true for dark.
struct QrSymbol {
  int width = 0;
  std::vector<bool> dark;

  bool at(int column, int row) const { return dark[static_cast<std::size_t>(row * width + column)]; }
};

// Level M exactly (never raised to a stronger level), in the smallest version that holds the
// bytes; none when even version 40 cannot.
std::optional<QrSymbol> encode_qr_level_m(std::string_view data);

// A 4-module white quiet zone, square modules of the smallest whole size that makes the image at
// least 200 pixels wide, one black path of squares in row order.
std::string qr_svg(const QrSymbol& symbol);

// None when the URL is too long for a QR code.
std::optional<std::string> totp_qr_svg(std::string_view otpauth_url);

}  // namespace qm::core
