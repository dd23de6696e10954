/*
 * Checks the C string helpers against tables of inputs and wanted results. Helpers that change a
 * string in place work on a Buffer, which puts the text inside a larger '#'-filled array; those
 * that write elsewhere get a '#'-filled output array. The '#' filling makes a missing terminator
 * or a stray write visible. Counts are signed 16-bit, so several tables include zero and negative
 * values, whose results differ from helper to helper.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "screenlib/strings.h"

namespace vemra::test {
namespace {

// A working buffer with guard bytes around it, to see that nothing is
// written outside the string's own room.
struct Buffer {
  char bytes[200];
  explicit Buffer(const char* s) {
    std::memset(bytes, '#', sizeof bytes);
    // The copy is unchecked: text and terminator, plus whatever a helper adds, must fit the 192
    // bytes from offset 8. The longest result here takes 130.
    std::strcpy(bytes + 8, s);
  }
  char* str() { return bytes + 8; }
  // Looks at the eight bytes in front of the string, where a backward scan over an all-blank or
  // empty string would land if it did not stop at the start.
  bool guard_intact() const {
    for (int i = 0; i < 8; ++i)
      if (bytes[i] != '#') return false;
    return true;
  }
};

TEST(StringsTest, PadAndCut) {
  struct {
    const char* in;
    // The width wanted: shorter text is filled up, longer text is cut, 0 empties the string and a
    // negative width leaves it alone.
    int16_t n;
    char fill;  // 0: pad_to_width
    const char* want;
  } cases[] = {
      {"HELLO", 8, 0, "HELLO   "}, {"FIFTEEN CHARS..", 5, 0, "FIFTE"},
      {"abc", 0, 0, ""},           {"abc", -1, 0, "abc"},
      {"", 3, 0, "   "},           {"abc", 3, 0, "abc"},
      {"12", 5, '_', "12___"},     {"123456", 4, '_', "1234"},
      {"x", -5, '_', "x"},
  };
  for (const auto& c : cases) {
    Buffer b(c.in);
    if (c.fill)
      pad_with_char(b.str(), c.n, c.fill);
    else
      pad_to_width(b.str(), c.n);
    EXPECT_STREQ(b.str(), c.want) << c.in << " " << c.n;
  }
}

TEST(StringsTest, TrimBlanksRight) {
  struct {
    const char* in;
    // Blanks alone are cut. In the last row the trim stops at the tab.
    const char* want;
  } cases[] = {{"   ", ""}, {"ab  ", "ab"}, {" a b", " a b"}, {"", ""}, {"x\t ", "x\t"}};
  for (const auto& c : cases) {
    Buffer b(c.in);
    trim_blanks_right(b.str());
    EXPECT_STREQ(b.str(), c.want) << '"' << c.in << '"';
    EXPECT_TRUE(b.guard_intact());
  }
}

TEST(StringsTest, BlankOutAndUpperCase) {
  Buffer b("a_b__c");
  blank_out(b.str(), '_');
  EXPECT_STREQ(b.str(), "a b  c");
  // '`' and '{' sit just outside 'a' to 'z' in ASCII, so they catch a range that is off by one.
  // Bytes above 0x7F must stay as they are.
  Buffer u("abz AZ09\x81\xe0{`");
  upper_case(u.str());
  EXPECT_STREQ(u.str(), "ABZ AZ09\x81\xe0{`");
}

TEST(StringsTest, FindText) {
  struct {
    const char* in;
    const char* wanted;
    // The position of the first match counted from 1, with 0 for none or for an empty search text.
    // In XXNNY the match at 4 is found only if the search starts afresh at the second N after
    // failing at the first.
    int16_t want;
  } cases[] = {{"NU", "U", 2},     {"", "U", 0},       {"ABC", "A", 1}, {"ABC", "D", 0},
               {"ABCABC", "C", 3}, {"XXNNY", "NY", 4}, {"abc", "", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(find_text(c.in, c.wanted), c.want) << c.in << "/" << c.wanted;
}

TEST(StringsTest, InsertLeadingAndRightJustify) {
  Buffer a("123");
  insert_leading(a.str(), '0', 2);
  EXPECT_STREQ(a.str(), "00123");
  insert_leading(a.str(), '0', 0);
  EXPECT_STREQ(a.str(), "00123");

  struct {
    const char* in;
    // The width of the result. "1,234.56 " has 9 characters including its trailing blank, so 11
    // puts two fill bytes (22, or 0x16) in front. Text that is too long loses its right end.
    int16_t n;
    const char* want;
  } cases[] = {
      {"1,234.56 ", 11,
       "\x16\x16"
       "1,234.56 "},
      {"FIFTEEN CHARS..", 11, "FIFTEEN CHA"},
      {"abc", 3, "abc"},
      {"", 2, "\x16\x16"},
      {"abc", 0, ""},
  };
  for (const auto& c : cases) {
    Buffer b(c.in);
    right_justify(b.str(), c.n, 22);
    EXPECT_STREQ(b.str(), c.want) << c.in << " " << c.n;
  }
  Buffer wide("x");
  // A width beyond 127, the most a signed 8-bit count could hold: 128 dots, then the x at index
  // 128.
  right_justify(wide.str(), 129, '.');
  EXPECT_EQ(std::strlen(wide.str()), 129u);
  EXPECT_EQ(wide.str()[128], 'x');
}

TEST(StringsTest, LeftRightAndRepeat) {
  struct {
    const char* in;
    int16_t n;
    // A count beyond the length gives the whole text on both sides. A negative count differs:
    // left_chars copies everything, right_chars nothing.
    const char* left;
    const char* right;
  } cases[] = {
      {"123450", 4, "1234", "3450"}, {"5", 2, "5", "5"}, {"abc", 0, "", ""},
      {"abc", -1, "abc", ""},        {"", 3, "", ""},    {"abc", 3, "abc", "abc"},
  };
  for (const auto& c : cases) {
    char out[100];
    std::memset(out, '#', sizeof out);
    left_chars(c.in, c.n, out);
    EXPECT_STREQ(out, c.left) << c.in << " " << c.n;
    // Filled again so that the result of left_chars cannot pass for that of right_chars.
    std::memset(out, '#', sizeof out);
    right_chars(c.in, c.n, out);
    EXPECT_STREQ(out, c.right) << c.in << " " << c.n;
  }
  char out[100];
  std::memset(out, '#', sizeof out);
  repeat_char('-', 5, out);
  EXPECT_STREQ(out, "-----");
  repeat_char('-', 0, out);
  EXPECT_STREQ(out, "");
  std::memset(out, '#', sizeof out);
  repeat_char('-', -3, out);
  EXPECT_STREQ(out, "");
  // A negative count writes the terminator and nothing after it.
  EXPECT_EQ(out[1], '#');
}

TEST(StringsTest, CountUnlike) {
  EXPECT_EQ(count_unlike("__9_9", '_'), 2);
  EXPECT_EQ(count_unlike("", 'x'), 0);
  EXPECT_EQ(count_unlike("xxx", 'x'), 0);
  EXPECT_EQ(count_unlike("abc", ' '), 3);
}

}  // namespace
}  // namespace vemra::test
