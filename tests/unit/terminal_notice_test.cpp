// What the terminal backend tells a person before it can show the picture:
// the notice in a terminal smaller than 80 x 25, and why a TERM is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "terminal/terminal.h"

namespace vemra::test {
namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += l + "|";
  return all;
}

TEST(SizeNotice, SaysTheSizeNeededInTheFirstLineAtAnySize) {
  struct {
    int rows, cols;
    std::vector<std::string> want;
  } cases[] = {
      // Room for it all: the notice in full.
      {24,
       80,
       {"vemra needs a terminal of at least 80 columns and 25 rows;",
        "this one has 80 columns and 24 rows.", "",
        "Please make the window larger (or the font smaller),",
        "and the program goes on where it was.", "", "Ctrl-C quits."}},
      // Narrower or lower: a short line for each thing, the size needed first.
      {6,
       39,
       {"vemra needs at least 80 x 25;", "this one is 39 x 6.", "Please make it larger.",
        "Ctrl-C quits."}},
      {20,
       50,
       {"vemra needs at least 80 x 25;", "this one is 50 x 20.", "Please make it larger.",
        "Ctrl-C quits."}},
      {3, 60, {"vemra needs at least 80 x 25;", "this one is 60 x 3.", "Please make it larger."}},
      {2, 20, {"needs 80 x 25;", "this one is 20 x 2."}},
      {2, 18, {"needs 80 x 25;", "this is 18 x 2."}},
      {1, 12, {"needs 80x25"}},
      {5, 3, {"80x", "3x5", "lar", "^C "}},
      {1, 1, {"8"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows));
    std::vector<std::string> lines = pc::size_notice_lines("vemra", c.rows, c.cols);
    EXPECT_EQ(joined(lines), joined(c.want));
  }
}

TEST(SizeNotice, NeverMoreRowsOrWiderThanTheTerminal) {
  for (int rows = 1; rows <= 25; ++rows)
    for (int cols = 1; cols <= 80; ++cols) {
      if (rows >= 25 && cols >= 80) continue;
      auto lines = pc::size_notice_lines("vemra", rows, cols);
      ASSERT_FALSE(lines.empty());
      ASSERT_LE(lines.size(), static_cast<size_t>(rows)) << cols << " x " << rows;
      for (const auto& l : lines)
        ASSERT_LE(l.size(), static_cast<size_t>(cols)) << cols << " x " << rows;
      // The size needed, as far as the width lets anything be said.
      if (cols >= 5) {
        EXPECT_NE(lines[0].find("80"), std::string::npos) << cols << " x " << rows;
      }
    }
}

class TermName : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* t = std::getenv("TERM");
    had_ = t != nullptr;
    if (t) saved_ = t;
  }
  void TearDown() override {
    if (had_)
      setenv("TERM", saved_.c_str(), 1);
    else
      unsetenv("TERM");
  }
  std::string refusal(const std::string& term) {
    setenv("TERM", term.c_str(), 1);
    pc::TerminfoStrings strings;
    std::string error;
    EXPECT_FALSE(pc::terminfo_setup(-1, &strings, &error)) << term.substr(0, 40);
    return error;
  }
  bool had_ = false;
  std::string saved_;
};

TEST_F(TermName, TooLongIsSaidSoNotAMissingDatabase) {
  std::string error = refusal(std::string(5000, 'x'));
  EXPECT_EQ(error,
            "TERM is 5000 characters long, longer than any terminal type's name can be (at most "
            "512): set it to the terminal's type, such as xterm-256color");
}

TEST_F(TermName, UnknownTypeIsNamedSafelyAndShortly) {
  EXPECT_EQ(refusal("no-such-terminal"),
            "the terminal type 'no-such-terminal' is not in the terminfo database (install its "
            "entry, or set TERM to a type it has, such as xterm-256color)");
  // Control characters in it would be obeyed by the terminal showing the
  // message: they are shown as escapes.
  std::string error = refusal("ab\x1b]0;owned\x07");
  EXPECT_EQ(error.find('\x1b'), std::string::npos);
  EXPECT_EQ(error.find('\x07'), std::string::npos);
  EXPECT_NE(error.find("'ab\\033]0;owned\\a'"), std::string::npos) << error;
  // A long one is begun, with its length.
  error = refusal(std::string(300, 'y'));
  EXPECT_NE(error.find("'" + std::string(64, 'y') + "...' (300 characters) is not in the terminfo"),
            std::string::npos)
      << error;
}

}  // namespace
}  // namespace vemra::test
