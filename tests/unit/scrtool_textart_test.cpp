// scrtool export and import as a user runs them: the outputs they write,
// their messages and exit status, and nothing left behind on a failure.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "scrtool_run.h"

namespace vemra::test {
namespace {

using Outcome = ScrtoolResult;

// Gives the sorted names in the current directory, so TempDir has to exist before this is called.
// The sort is needed because directory_iterator promises no order, and the tests compare whole
// lists.
std::vector<std::string> entries() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Three 4000-byte screens end to end. Each cell holds the character in its low byte and the
// attribute in its high byte. The modulo keeps characters within 32 to 231, so they fit one byte
// and miss the control codes. Record 0 starts with 65 % 200 + 32 = 97 under attribute 0x10. The
// attribute differs per record, so a mixed-up record shows as unequal bytes.
std::vector<uint8_t> three_records() {
  std::vector<uint8_t> all;
  for (int k = 0; k < 3; ++k) {
    auto r = make_record([k](int row, int col) {
      return static_cast<uint16_t>(('A' + k + row + col) % 200 + 32) | (0x10 + k) << 8;
    });
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

// Copies n bytes starting at from. Nothing here checks the range, so callers assert the size of a
// file they read before they cut from it.
std::vector<uint8_t> part(const std::vector<uint8_t>& v, size_t from, size_t n) {
  return {v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(from + n)};
}

TEST(ScrtoolTextart, ExportWritesOneNumberedOutputPerRecordAndImportReadsThemBack) {
  TempDir dir;
  const auto file = three_records();
  write_file("screens.scr", file);
  Outcome e = scrtool({"export", "screens.scr", "-o", "s.bin"});
  ASSERT_EQ(e.status, 0) << e.err;
  // The number goes between stem and extension, counted from 01. The source file sorts last
  // because '-' comes before 'c'.
  EXPECT_EQ(entries(),
            (std::vector<std::string>{"s-01.bin", "s-02.bin", "s-03.bin", "screens.scr"}));
  for (int k = 0; k < 3; ++k) {
    std::string name = "s-0" + std::to_string(k + 1) + ".bin";
    auto bin = read_file(name);
    // After the 4000 cell bytes come 129 of SAUCE: an end-of-file byte and the 128-byte record.
    // The assertion also keeps part() inside the data.
    ASSERT_EQ(bin.size(), 4000u + 129) << name;
    EXPECT_EQ(part(bin, 0, 4000), part(file, static_cast<size_t>(k) * 4000, 4000)) << name;
    // All three rounds import to the same name, so an existing back.scr must be replaced. Equality
    // with 4000 bytes also shows that the SAUCE bytes do not end up in the screen.
    ASSERT_EQ(scrtool({"import", name, "-o", "back.scr"}).status, 0);
    EXPECT_EQ(read_file("back.scr"), part(file, static_cast<size_t>(k) * 4000, 4000)) << name;
  }
  // -r picks one, under OUT's own name; --format wins over the extension.
  ASSERT_EQ(
      scrtool({"export", "screens.scr", "-r", "2", "--format", "ansi", "-o", "two.dat"}).status, 0);
  ASSERT_EQ(scrtool({"import", "two.dat", "--format", "ans", "-o", "two.scr"}).status, 0);
  // -r counts from 1, so record 2 is bytes 4000 to 7999 of the source.
  EXPECT_EQ(read_file("two.scr"), part(file, 4000, 4000));
  // The double extension of UTF-8 ANSI is kept whole.
  ASSERT_EQ(scrtool({"export", "screens.scr", "-o", "u.utf8.ans"}).status, 0);
  // The number stands before the whole .utf8.ans, not between its two halves.
  EXPECT_TRUE(std::filesystem::exists("u-03.utf8.ans"));
  // Standard output, for one record.
  Outcome out =
      scrtool({"export", "screens.scr", "-r", "3", "--no-sauce", "-o", "-", "--format", "bin"});
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(std::vector<uint8_t>(out.out.begin(), out.out.end()), part(file, 8000, 4000));
}

TEST(ScrtoolTextart, FailuresNameTheFileAndLeaveNothingBehind) {
  TempDir dir;
  write_file("screens.scr", three_records());
  // One and a half records, so the size is no multiple of 4000.
  write_file("short.scr", std::vector<uint8_t>(6000, 0x41));
  // A plain file used as a directory makes the output path impossible to open. Its single zero
  // byte also serves as the input that is no XBin file.
  write_file("not-a-dir", std::vector<uint8_t>(1, 0));
  // Taken once the inputs exist, so a name that a failed run adds, such as a half-written output,
  // makes the lists differ.
  const auto before = entries();
  struct Case {
    std::vector<std::string> args;
    // 2 stands for a command line that is refused, 1 for a file that is missing, malformed,
    // unwritable or without the wanted record. pic.png does not exist, yet its row wants 2: the
    // format is refused before the missing file is reported.
    int status;
    std::string message;
  } cases[] = {
      {{"export", "screens.scr", "-r", "1", "-o", "not-a-dir/pic.bin"}, 1, "not-a-dir/pic.bin"},
      {{"export", "screens.scr", "-r", "1", "-o", "missing/pic.ans"}, 1, "missing/pic.ans"},
      {{"export", "screens.scr", "-o", "pic.gif"}, 2, "cannot tell the format"},
      {{"export", "screens.scr", "-o", "pic", "--format", "png"}, 2, "needs an extension"},
      {{"export", "screens.scr", "-o", "x.png", "--format", "jpeg"}, 2, "unknown format 'jpeg'"},
      {{"export", "screens.scr", "-r", "4", "-o", "x.png"}, 1, "there is no record 4"},
      {{"export", "screens.scr", "-o", "-", "--format", "txt"},
       2,
       "standard output takes one record"},
      {{"export", "short.scr", "-o", "x.bin"}, 1, "short.scr: 6000 bytes"},
      {{"export", "nothing.scr", "-o", "x.bin"}, 1, "nothing.scr"},
      {{"export", "screens.scr", "-r", "1", "-o", "x.ans", "--colours", "8"}, 2, "--colours"},
      {{"import", "screens.scr", "-o", "x.scr"}, 2, "cannot tell the format"},
      {{"import", "pic.png", "-o", "x.scr"}, 2, "a PNG picture cannot be imported"},
      {{"import", "nothing.bin", "-o", "x.scr"}, 1, "nothing.bin"},
      {{"import", "not-a-dir", "--format", "xbin", "-o", "x.scr"},
       1,
       "not-a-dir: not an XBin file"},
      {{"import", "screens.scr", "--format", "bin", "-o", "missing/x.scr"}, 1, "missing/x.scr"},
      {{"import", "screens.scr", "--format", "bin", "--nine", "-o", "x.scr"},
       2,
       "unknown option --nine"},
  };
  for (const Case& c : cases) {
    Outcome r = scrtool(c.args);
    std::string what = c.args[0] + " " + c.args.back();
    EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
    // Compared after each case, so a leftover is reported against the command that made it. Names
    // are compared here, not contents.
    EXPECT_EQ(entries(), before) << what;
  }
}

// A picture that cannot be written names its output, as any other output
// does; without libansilove there is no picture to write.
TEST(ScrtoolTextart, PictureFailuresNameTheFileAndLeaveNothingBehind) {
#ifndef VEMRA_TEST_PNG
  // GTEST_SKIP returns from the test, so the code below still compiles in such a build but does
  // not run.
  GTEST_SKIP() << "built without libansilove: scrtool writes no PNG pictures";
#endif
  TempDir dir;
  write_file("screens.scr", three_records());
  write_file("not-a-dir", std::vector<uint8_t>(1, 0));
  const auto before = entries();
  for (const char* out : {"not-a-dir/pic.png", "missing/pic.png"}) {
    Outcome r = scrtool({"export", "screens.scr", "-r", "1", "-o", out});
    EXPECT_EQ(r.status, 1) << out << ": " << r.err;
    EXPECT_NE(r.err.find(out), std::string::npos) << out << ": " << r.err;
    // The message must speak of the output path and not of the library that draws the picture.
    EXPECT_EQ(r.err.find("libansilove"), std::string::npos) << out << ": " << r.err;
    EXPECT_EQ(entries(), before) << out;
  }
}

TEST(ScrtoolTextart, ImportNotesGoToStandardErrorWithTheFileName) {
  TempDir dir;
  // 30 rows of ANSI art, one sequence this reader does not know.
  std::string ans = "\x1b[1;33;44mHello\x1b[30;1HBye\x1b[6n";
  // The text has two short pieces, but ESC[30;1H puts the second on row 30, and that makes the
  // picture 30 rows high.
  write_file("art.ans", std::vector<uint8_t>(ans.begin(), ans.end()));
  Outcome r = scrtool({"import", "art.ans", "-o", "art.scr"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("scrtool: art.ans: note: 30 rows"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("note: 1 escape sequence this reader does not know was skipped"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("ESC[6n"), std::string::npos) << r.err;
  auto scr = read_file("art.scr");
  // 30 rows do not fit one 25-row screen, so the import writes two records, 2 * 4000 bytes.
  ASSERT_EQ(scr.size(), 8000u);
  EXPECT_EQ(scr[0], 'H');
  // Bold yellow on blue: ANSI 33 is DOS colour 6, bold adds 8 to give 0xE, and ANSI 44 is DOS
  // background 1.
  EXPECT_EQ(scr[1], 0x1E);
  // Row 30 is the fifth row of the second record: 4000 bytes for the first, then four rows of 80
  // two-byte cells.
  EXPECT_EQ(scr[4000 + 4 * 160], 'B');
}

TEST(ScrtoolTextart, PictureExportWritesAPng) {
  TempDir dir;
  write_file("screens.scr", three_records());
  Outcome r = scrtool({"export", "screens.scr", "-r", "1", "--nine", "-o", "one.png"});
#ifdef VEMRA_TEST_PNG
  ASSERT_EQ(r.status, 0) << r.err;
  auto png = read_file("one.png");
  ASSERT_GT(png.size(), 24u);
  // The letters start at offset 1, after the signature's first byte, 0x89.
  EXPECT_EQ(part(png, 1, 3), (std::vector<uint8_t>{'P', 'N', 'G'}));
  // IHDR: width and height, big-endian.
  EXPECT_EQ(part(png, 16, 8), (std::vector<uint8_t>{0, 0, 0x02, 0xD0, 0, 0, 0x01, 0x90}));
#else
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("libansilove"), std::string::npos);
#endif
}

}  // namespace
}  // namespace vemra::test
