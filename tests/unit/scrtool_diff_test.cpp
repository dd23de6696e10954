// scrtool diff and merge as a user (or git) runs them: what they print,
// the bytes they write and their exit status.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "scrtool_run.h"

namespace vemra::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Screens of blanks (light grey on black); record k's row 1 says "Screen k".
Bytes screens(int count) {
  // A count of 0 gives no bytes. Records with different titles let a test see which one it is
  // looking at.
  Bytes all;
  for (int k = 1; k <= count; ++k) {
    const std::string title = "Screen " + std::to_string(k);
    // make_record asks for each cell by row and column, both counted from 1, and takes the glyph
    // in the low byte and the attribute in the high byte.
    auto r = make_record([&](int row, int col) -> uint16_t {
      // The shift binds before the '|', so 07h goes to the high byte. The cast keeps a glyph above
      // 7Fh from spreading its sign over the attribute.
      if (row == 1 && col <= int(title.size())) return uint8_t(title[col - 1]) | 0x07 << 8;
      return ' ' | 0x07 << 8;
    });
    all.insert(all.end(), r.begin(), r.end());
  }
  return all;
}

// Byte offset of a cell's glyph; its attribute is the next byte. Record, row and column count from
// 1, as in the messages of scrtool: (1, 1, 1) is 0 and (2, 25, 80) is 4000 + 3840 + 158 = 7998.
size_t at(int record, int row, int col) {
  return static_cast<size_t>(record - 1) * 4000 + (row - 1) * 160 + (col - 1) * 2;
}

// Works on its own copy, so calls can be nested to change several cells while the base stays as it
// was. A negative ch or attr leaves that byte alone. The position is not checked and must lie
// within b.
Bytes with(Bytes b, int record, int row, int col, int ch, int attr = -1) {
  if (ch >= 0) b[at(record, row, col)] = static_cast<uint8_t>(ch);
  if (attr >= 0) b[at(record, row, col) + 1] = static_cast<uint8_t>(attr);
  return b;
}

// A full row as a source writes it, between bars: kBlankRow for glyphs, kDots for attributes where
// each cell has the one that the key calls '.'.
const std::string kBlankRow = "|" + std::string(80, ' ') + "|";
const std::string kDots = "|" + std::string(80, '.') + "|";

TEST(ScrtoolDiff, PrintsEachChangeAsTheRowsOfASource) {
  struct Case {
    const char* what;
    Bytes b;
    int status;
    std::string out;
  };
  const Bytes base = screens(2);
  // A glyph change prints a row and an attribute change prints an attr row, so a cell with both
  // prints two pairs. The key lines give the attribute behind each mark, here '.' for 07h and 'a'
  // for the new one. Glyph C4h is printed as the Unicode line character it stands for in code page
  // 437.
  const Case cases[] = {
      {"equal", base, 0, ""},
      {"one glyph", with(base, 2, 3, 5, 'X'), 1,
       "@@ screen 2: 1 cell differs @@\n row 3: column 5\n-" + kBlankRow + "\n+|    X" +
           std::string(75, ' ') + "|\n"},
      {"two attributes", with(with(base, 1, 4, 1, -1, 0x1F), 1, 4, 2, -1, 0x1F), 1,
       "@@ screen 1: 2 cells differ @@\n attr row 4: columns 1-2\n-" + kDots + "\n+|aa" +
           std::string(78, '.') + "|\n key . 07\n key a 1F\n"},
      {"glyph and attribute of one cell", with(base, 1, 25, 80, 0xC4, 0x4E), 1,
       "@@ screen 1: 1 cell differs @@\n row 25: column 80\n-" + kBlankRow + "\n+|" +
           std::string(79, ' ') + "─|\n attr row 25: column 80\n-" + kDots + "\n+|" +
           std::string(79, '.') + "a|\n key . 07\n key a 4E\n"},
      {"cells apart in one row", with(with(base, 1, 2, 1, 'a'), 1, 2, 3, 'b'), 1,
       "@@ screen 1: 2 cells differ @@\n row 2: columns 1, 3\n-" + kBlankRow + "\n+|a b" +
           std::string(77, ' ') + "|\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file("a.scr", base);
    write_file("b.scr", c.b);
    ScrtoolResult r = scrtool({"diff", "a.scr", "b.scr"});
    EXPECT_EQ(r.status, c.status) << c.what << r.err;
    // The two header lines are added here, so the table holds just the changes. Equal files print
    // nothing at all, not even the header.
    EXPECT_EQ(r.out, c.out.empty() ? "" : "--- a.scr\n+++ b.scr\n" + c.out) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST(ScrtoolDiff, RecordsOnlyOneFileHasAreListedAtTheEnd) {
  TempDir dir;
  write_file("two.scr", screens(2));
  // Differs in a shared record as well, so the test sees both kinds of report and that the extra
  // records come last.
  write_file("four.scr", with(screens(4), 1, 5, 5, 'Z'));
  ScrtoolResult r = scrtool({"diff", "two.scr", "four.scr"});
  EXPECT_EQ(r.status, 1);
  const std::string tail = "@@ screens 3-4: only in four.scr @@\n+screen 3 Screen 3\n+screen 4 Screen 4\n";
  // Guards the next line: with a shorter output the subtraction would wrap round and substr would
  // throw.
  ASSERT_GE(r.out.size(), tail.size());
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_NE(r.out.find("@@ screen 1: 1 cell differs @@"), std::string::npos);
  // The files are swapped, so the record is missing from the second one and gets a minus. Screens
  // 1 and 3 differ too but are not mentioned, because -r asks for 4.
  r = scrtool({"diff", "four.scr", "two.scr", "-r", "4"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "--- four.scr\n+++ two.scr\n@@ screen 4: only in four.scr @@\n-screen 4 Screen 4\n");
  // -r looks at that record only.
  r = scrtool({"diff", "four.scr", "two.scr", "-r", "2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST(ScrtoolDiff, SourcesAndTextArtCompareByTheirScreens) {
  TempDir dir;
  // A shade glyph outside ASCII and a colour of its own, which both the source and the BIN picture
  // have to carry through for the files to compare equal.
  write_file("a.scr", with(screens(1), 1, 10, 10, 0xB0, 0x1E));
  ASSERT_EQ(scrtool({"decompile", "a.scr", "-o", "a.src"}).status, 0);
  ASSERT_EQ(scrtool({"export", "a.scr", "-o", "a.bin"}).status, 0);
  EXPECT_EQ(scrtool({"diff", "a.src", "a.scr"}).status, 0);
  EXPECT_EQ(scrtool({"diff", "a.bin", "a.src"}).status, 0);
  // Standard input is told by its content.
  ScrtoolResult r = shell("scrtool diff - a.scr < a.src && scrtool diff a.bin - < a.scr");
  EXPECT_EQ(r.status, 0) << r.err;
  write_file("b.scr", screens(1));
  r = shell("scrtool diff - b.scr < a.src");
  EXPECT_EQ(r.status, 1);
  // The two header lines are 29 characters and the start of the first change 14. Standard input is
  // named in words, not as '-'.
  EXPECT_EQ(r.out.substr(0, 43), "--- standard input\n+++ b.scr\n@@ screen 1: 1");
}

TEST(ScrtoolDiff, ColorShowsBothVersionsOfAChangedRowInTheirColours) {
  TempDir dir;
  write_file("a.scr", screens(1));
  // Attribute 9Eh is blink (the top bit), background 1, blue, and foreground Eh, yellow. As
  // terminal codes that is 5, 44 and 93.
  write_file("b.scr", with(screens(1), 1, 2, 3, 'Q', 0x9E));
  ScrtoolResult r = scrtool({"diff", "--color=always", "a.scr", "b.scr"});
  EXPECT_EQ(r.status, 1);
  // Light grey on black, then the changed cell yellow on blue, blinking.
  EXPECT_NE(r.out.find("\x1b[0;32m+\x1b[0m|\x1b[0;37;40m  \x1b[0;93;44;5mQ\x1b[0;37;40m"),
            std::string::npos)
      << r.out;
  // The caret stands under the changed cell: the sign, the bar and columns 1 and 2 take the four
  // places before column 3.
  EXPECT_NE(r.out.find("\n    ^\n"), std::string::npos) << r.out;
  // In colour the row shows its attributes directly, so no separate attribute rows are printed.
  EXPECT_EQ(r.out.find("attr row"), std::string::npos);
  // auto: standard output here is a file, so no colour.
  r = scrtool({"diff", "--color", "a.scr", "b.scr"});
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(scrtool({"diff", "--color=loud", "a.scr", "b.scr"}).status, 2);
}

TEST(ScrtoolDiff, TroubleIsStatusTwo) {
  TempDir dir;
  write_file("a.scr", screens(1));
  Bytes partial = screens(2);
  // One whole record and 2000 bytes of a second.
  partial.resize(6000);
  write_file("partial.scr", partial);
  std::filesystem::create_directory("dir");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Status 2 keeps trouble apart from 1, which means that the files differ. A script or git could
  // not tell them apart otherwise.
  const Case cases[] = {
      {{"diff", "a.scr", "dir"}, "dir is a directory"},
      {{"diff", "a.scr", "missing.scr"}, "cannot open missing.scr"},
      {{"diff", "partial.scr", "a.scr"}, "record 2 has only 2000 bytes"},
      {{"diff", "a.scr"}, "diff takes two files"},
      {{"diff", "-", "-"}, "only one of A and B"},
      {{"diff", "a.scr", "a.scr", "-r", "2"}, "neither file has a record 2"},
  };
  for (const Case& c : cases) {
    ScrtoolResult r = scrtool(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // partial.scr has a good first record, yet nothing may be printed for it: no output is left
    // that could pass for a finished comparison.
    EXPECT_EQ(r.out, "");
  }
  // A file with itself is equal.
  EXPECT_EQ(scrtool({"diff", "a.scr", "a.scr"}).status, 0);
}

// ---- merge ---------------------------------------------------------------------

TEST(ScrtoolMerge, ThreeWayCasesCellByCell) {
  // Each message must appear somewhere in standard error. An empty list asks for more: that
  // nothing at all is printed there.
  struct Case {
    const char* what;
    Bytes base, ours, theirs, expected;
    int status;
    std::vector<std::string> messages;
  };
  const Bytes b = screens(2);
  // Glyph and attribute merge separately, so 'G' on one side and 1Fh on the other give 'G' in 1Fh.
  // A conflict keeps the whole cell of ours: for 'O' 07 against 'T' 1E the result stays at 07,
  // although theirs alone changed the attribute. A removed record goes if the other side left it
  // alone; if not, ours decides and a conflict is reported.
  const Case cases[] = {
      {"different cells", b, with(b, 1, 1, 1, 'A'), with(b, 2, 25, 80, 'B', 0x70),
       with(with(b, 1, 1, 1, 'A'), 2, 25, 80, 'B', 0x70), 0, {}},
      {"glyph on one side, attribute on the other", b, with(b, 1, 5, 5, 'G'),
       with(b, 1, 5, 5, -1, 0x1F), with(b, 1, 5, 5, 'G', 0x1F), 0, {}},
      {"the same change on both sides", b, with(b, 1, 5, 5, 'S'), with(b, 1, 5, 5, 'S'),
       with(b, 1, 5, 5, 'S'), 0, {}},
      {"one cell changed both ways", b, with(b, 2, 3, 4, 'O'), with(b, 2, 3, 4, 'T', 0x1E),
       with(b, 2, 3, 4, 'O'), 1,
       {"conflict in record 2, row 3, column 4: base ' ' 07, ours 'O' 07, theirs 'T' 1E",
        "1 conflicting cell in 1 record"}},
      {"theirs adds a record", b, b, screens(3), screens(3), 0, {}},
      {"ours adds, theirs changes", b, screens(3), with(b, 1, 2, 2, 'x'),
       with(screens(3), 1, 2, 2, 'x'), 0, {}},
      {"theirs removes a record ours left alone", b, with(b, 1, 1, 9, '!'), screens(1),
       with(screens(1), 1, 1, 9, '!'), 0, {}},
      {"theirs removes a record ours changed", b, with(b, 2, 1, 1, 'k'), screens(1),
       with(b, 2, 1, 1, 'k'), 1, {"conflict in record 2: changed in ours, removed in theirs"}},
      {"ours removes a record theirs changed", b, screens(1), with(b, 2, 1, 1, 'k'), screens(1),
       1, {"conflict in record 2: changed in theirs, removed in ours"}},
      {"both add the same record", b, screens(3), screens(3), screens(3), 0, {}},
      {"no base: both sides added the file", {}, with(b, 1, 1, 1, 'P'),
       with(with(b, 1, 1, 1, 'Q'), 1, 1, 2, 'R'), with(b, 1, 1, 1, 'P'), 1,
       {"conflict in record 1, row 1, column 1: base none, ours 'P' 07, theirs 'Q' 07",
        "conflict in record 1, row 1, column 2: base none, ours 'c' 07, theirs 'R' 07"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_file("base", c.base);
    write_file("ours", c.ours);
    write_file("theirs", c.theirs);
    // The output is also one of the inputs, the way a git merge driver is used, so ours has to be
    // read before it is replaced.
    ScrtoolResult r = scrtool({"merge", "base", "ours", "theirs", "-o", "ours"});
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    // Checked after a conflict too: status 1 still leaves a complete merged file.
    EXPECT_EQ(read_file("ours"), c.expected) << c.what;
    for (const std::string& m : c.messages)
      EXPECT_NE(r.err.find(m), std::string::npos) << c.what << "\n" << r.err;
    if (c.messages.empty()) {
      EXPECT_EQ(r.err, "") << c.what;
    }
  }
}

TEST(ScrtoolMerge, ManyConflictsInARecordAreCountedAfterTheFirstHundred) {
  TempDir dir;
  write_file("base", screens(1));
  // Both sides fill the whole screen, one with 'o' and one with 't'. Neither letter occurs in the
  // base's "Screen 1", so no cell counts as unchanged on one side and all 2000 conflict.
  write_file("ours", make_record([](int, int) { return uint16_t('o' | 0x07 << 8); }));
  write_file("theirs", make_record([](int, int) { return uint16_t('t' | 0x07 << 8); }));
  ScrtoolResult r = scrtool({"merge", "base", "ours", "theirs", "-o", "out"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(read_file("out"), read_file("ours"));
  // The first 100 are listed one by one, so 1900 remain. The closing total still counts all 2000.
  EXPECT_NE(r.err.find("conflict in record 1: 1900 more conflicting cells"), std::string::npos);
  EXPECT_NE(r.err.find("2000 conflicting cells in 1 record"), std::string::npos);
}

TEST(ScrtoolMerge, TroubleWritesNothing) {
  TempDir dir;
  write_file("a.scr", screens(2));
  Bytes partial = screens(1);
  // One byte short of a record, the smallest cut there is.
  partial.resize(3999);
  write_file("partial.scr", partial);
  std::filesystem::create_directory("dir");
  // A valid source, to show that merge refuses it where diff would take it.
  ASSERT_EQ(scrtool({"decompile", "a.scr", "-o", "a.src"}).status, 0);
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Each of the three inputs is bad in one case, so a bad last file must be noticed before any
  // output is made. The last case has good inputs and an output that is a directory.
  const Case cases[] = {
      {{"merge", "missing.scr", "a.scr", "a.scr", "-o", "out"}, "cannot open missing.scr"},
      {{"merge", "a.scr", "dir", "a.scr", "-o", "out"}, "dir is a directory"},
      {{"merge", "a.scr", "a.scr", "partial.scr", "-o", "out"}, "record 1 has only 3999 bytes"},
      {{"merge", "a.scr", "a.src", "a.scr", "-o", "out"}, "merge takes screen files"},
      {{"merge", "a.scr", "a.scr", "-o", "out"}, "merge takes three files"},
      {{"merge", "a.scr", "a.scr", "a.scr", "-o", "dir"}, "cannot write dir"},
  };
  for (const Case& c : cases) {
    ScrtoolResult r = scrtool(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // The output name is shared and never cleaned up, so an "out" written by one case would fail
    // the ones after it too.
    EXPECT_FALSE(std::filesystem::exists("out")) << c.message;
  }
  // A file merged with itself is itself; standard output is the default.
  ScrtoolResult r = scrtool({"merge", "a.scr", "a.scr", "a.scr"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), screens(2));
}

}  // namespace
}  // namespace vemra::test

namespace vemra::test {
namespace {

// The largest screen files there can be, as sparse files: diff and merge
// hold a few records, not the files.
TEST(ScrtoolDiffMerge, TheLargestFilesAreReadARecordAtATime) {
  TempDir dir;
  for (const char* name : {"a.scr", "b.scr", "c.scr"}) {
    int fd = ::open(name, O_WRONLY | O_CREAT, 0600);
    // 32767 records of 4000 bytes, 131068000 in all, as one hole that reads as zeros.
    ASSERT_EQ(::ftruncate(fd, off_t{32767} * 4000), 0);
    ::close(fd);
  }
  // One cell of the last record differs.
  write_file("last.bin", {'Z'});
  // Byte 131067998 is 32766 * 4000 + 3998, the glyph of row 25, column 80 in the last record.
  // Without conv=notrunc dd would cut the file off after that glyph, and the last record would
  // lose its attribute byte.
  ASSERT_EQ(shell("dd if=last.bin of=b.scr bs=1 seek=131067998 conv=notrunc status=none").status,
            0);
  ScrtoolResult r = scrtool({"diff", "a.scr", "b.scr"});
  EXPECT_EQ(r.status, 1) << r.err;
  // The change sits in the very last cell, so finding it takes a pass over the whole of both
  // files.
  EXPECT_NE(r.out.find("@@ screen 32767: 1 cell differs @@\n row 25: column 80\n"),
            std::string::npos);
  EXPECT_LT(r.max_rss_kb, 64 * 1024);  // the files are 128 MiB each
  // b.scr is ours and c.scr equals the base, so the changed cell merges without a conflict. The
  // result goes to /dev/null to save writing 128 MiB.
  r = scrtool({"merge", "a.scr", "b.scr", "c.scr", "-o", "/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_LT(r.max_rss_kb, 64 * 1024);  // the files are 128 MiB each
}

}  // namespace
}  // namespace vemra::test
