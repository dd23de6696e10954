#include "pc/quote.h"

#include <gtest/gtest.h>

namespace {

using vemra::pc::quote_text;

TEST(QuoteText, ControlsAreEscapedAndTextIsKept) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"menu.scr", "menu.scr"},
      {"C:\\SCREENS\\MINE.SCR", "C:\\SCREENS\\MINE.SCR"},
      {"x\033]0;PWNED\007.scr", "x\\033]0;PWNED\\a.scr"},
      {"\033[2J", "\\033[2J"},
      {"a\tb\nc\rd\be\vf\fg", "a\\tb\\nc\\rd\\be\\vf\\fg"},
      {std::string("n\0l", 3), "n\\000l"},
      {"del\x7f", "del\\177"},
      {"caf\xc3\xa9 \xe2\x95\x94\xe2\x95\x90", "caf\xc3\xa9 \xe2\x95\x94\xe2\x95\x90"},
      {"csi\xc2\x9b"
       "2J",
       "csi\\302\\2332J"},                 // U+009B, the 8-bit CSI
      {"raw\x9b", "raw\\233"},             // a byte that is no UTF-8
      {"cut\xe2\x95", "cut\\342\\225"},    // a sequence cut short
      {"over\xc0\xaf", "over\\300\\257"},  // an overlong slash
  };
  for (const auto& c : cases) EXPECT_EQ(quote_text(c.in), c.out) << c.in;
}

}  // namespace
