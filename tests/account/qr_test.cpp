// The QR code of two-factor setup: level M without boosting, the smallest version, the image's
// size rule and the SVG text drawn module by module.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <charconv>
#include <set>
#include <string>
#include <utility>

#include "core/qr/totp_svg.hpp"

namespace qm::test {
namespace {

using core::QrSymbol;

// The error-correction level written into the symbol's first format-information copy, after its
// mask 101010000010010: bit 14 sits at column 0 and bit 13 at column 1 of row 8.
std::string level_of(const QrSymbol& symbol) {
  const bool high = symbol.at(0, 8) != true;  // bit 14 of the mask is 1
  const bool low = symbol.at(1, 8);           // bit 13 of the mask is 0
  const int bits = (high ? 2 : 0) | (low ? 1 : 0);
  static const char* const names[] = {"M", "L", "H", "Q"};
  return names[bits];
}

struct SizeCase {
  std::string name;
  std::string data;
  int modules;  // width without the quiet zone
  int pixels;   // image width
};

class QrSizes : public testing::TestWithParam<SizeCase> {};

TEST_P(QrSizes, TakeTheSmallestVersionAtLevelMAndAtLeast200Pixels) {
  const SizeCase& c = GetParam();
  const auto symbol = core::encode_qr_level_m(c.data);
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol->width, c.modules);
  EXPECT_EQ(level_of(*symbol), "M");
  const std::string svg = core::qr_svg(*symbol);
  const std::string size = std::to_string(c.pixels);
  EXPECT_NE(svg.find(R"(width=")" + size + R"(" height=")" + size + R"(" viewBox="0 0 )" + size + " " + size + R"(")"),
            std::string::npos);
  EXPECT_EQ(core::totp_qr_svg(c.data), svg);
}

INSTANTIATE_TEST_SUITE_P(
    Account, QrSizes,
    testing::Values(SizeCase{"EmptyIsVersion1", "", 21, 203},
                    // Short enough for level Q or H in version 1, which an encoder that boosts would pick.
                    SizeCase{"ShortStaysAtM", "otpauth://x", 21, 203},
                    SizeCase{"Version5Full", std::string(84, 'a'), 37, 225},
                    SizeCase{"Version6", std::string(85, 'a'), 41, 245},
                    SizeCase{"Version40ByteMode", std::string(2331, 'a'), 177, 370},
                    SizeCase{"EmbeddedNulIsData", std::string("a\0b", 3), 21, 203}),
    [](const auto& info) { return info.param.name; });

TEST(Qr, TooMuchForVersion40AtLevelMIsNone) {
  EXPECT_EQ(core::encode_qr_level_m(std::string(2332, 'a')), std::nullopt);
  EXPECT_EQ(core::totp_qr_svg(std::string(2332, 'a')), std::nullopt);
}

TEST(Qr, TheSvgTextHasItsPartsInOrderWithoutWhiteSpaceBetween) {
  // Two dark modules in the top row of a 3-module symbol: 11 modules with the quiet zone, 19 pixels each.
  const QrSymbol symbol{3, {true, false, true, false, false, false, false, false, false}};
  EXPECT_EQ(core::qr_svg(symbol),
            R"(<?xml version="1.0" standalone="yes"?>)"
            R"(<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="209" height="209" viewBox="0 0 209 209" shape-rendering="crispEdges">)"
            R"(<rect x="0" y="0" width="209" height="209" fill="#ffffff"/>)"
            R"(<path fill="#000000" d="M76 76h19v19H76V76M114 76h19v19H114V76"/></svg>)");
}

// The (left, top) corners of the squares in the path, in the order written.
std::vector<std::pair<int, int>> squares(const std::string& svg, int module) {
  std::vector<std::pair<int, int>> out;
  const auto start = svg.find(R"( d=")") + 4;
  const auto end = svg.find('"', start);
  std::size_t at = start;
  while (at < end) {
    EXPECT_EQ(svg[at], 'M');
    int left = 0;
    int top = 0;
    auto parsed = std::from_chars(svg.data() + at + 1, svg.data() + end, left);
    parsed = std::from_chars(parsed.ptr + 1, svg.data() + end, top);
    const std::string rest = fmt::format("h{0}v{0}H{1}V{2}", module, left, top);
    EXPECT_EQ(std::string(parsed.ptr, rest.size()), rest);
    out.emplace_back(left, top);
    at = static_cast<std::size_t>(parsed.ptr - svg.data()) + rest.size();
  }
  return out;
}

TEST(Qr, EveryDarkModuleIsOneSquareInRowOrderAndNothingElseIsDrawn) {
  const auto symbol = core::encode_qr_level_m("otpauth://totp/Quillmarsh:steve?secret=JBSWY3DPEHPK3PXP");
  ASSERT_TRUE(symbol);
  const int module = (200 + symbol->width + 8 - 1) / (symbol->width + 8);
  std::vector<std::pair<int, int>> expected;
  for (int row = 0; row < symbol->width; ++row) {
    for (int column = 0; column < symbol->width; ++column) {
      if (symbol->at(column, row)) expected.emplace_back((column + 4) * module, (row + 4) * module);
    }
  }
  EXPECT_EQ(squares(core::qr_svg(*symbol), module), expected);
  // The three finder patterns' corners are dark, the module inside their white ring is light.
  EXPECT_TRUE(symbol->at(0, 0));
  EXPECT_TRUE(symbol->at(symbol->width - 1, 0));
  EXPECT_TRUE(symbol->at(0, symbol->width - 1));
  EXPECT_FALSE(symbol->at(1, 1));
}

}  // namespace
}  // namespace qm::test
