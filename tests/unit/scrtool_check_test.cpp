// scrtool check: one line per problem with its byte offset, on a table of
// broken files, and a clean bill for every file the project writes.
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

// A literal ends at its first NUL, so fields that may hold zeros are added as Bytes instead.
Bytes text(const std::string& s) { return {s.begin(), s.end()}; }
// The left side is taken by value and grown, so the operands stay unchanged and a file can be
// written as a sum of its parts.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The defaults describe a valid record for an 80 by 25 ANSI picture, so a case changes just the
// field it breaks. The table also fills this struct by position, so the order of the members
// matters. A file_size of 0 asks ansi() to put in the real size.
struct SauceFields {
  uint32_t file_size = 0;
  uint8_t data_type = 1, file_type = 1;
  uint16_t width = 80, height = 25;
  uint8_t comments = 0, flags = 0;
  const char* version = "00";
};

// A 128-byte SAUCE record.
Bytes sauce(const SauceFields& f) {
  // The version must be two characters long, or the fields after it move and the offsets expected
  // in the table no longer hold.
  Bytes r = text("SAUCE") + text(f.version);
  // Title, author and group, all blank. With the 7 bytes before them and the 8 of the date, the
  // file size starts at byte 90.
  Bytes fields(35 + 20 + 20, ' ');
  r = r + fields + text("20261225");
  // Lowest byte first: 4000, which is 0FA0h, becomes A0 0F 00 00.
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<uint8_t>(f.file_size >> (8 * i)));
  r.push_back(f.data_type);
  r.push_back(f.file_type);
  // Four 16-bit fields, low byte first, in bytes 96 to 103. The comment count follows at 104 and
  // the flags at 105.
  for (uint16_t v : {f.width, f.height, uint16_t(0), uint16_t(0)}) {
    r.push_back(static_cast<uint8_t>(v));
    r.push_back(static_cast<uint8_t>(v >> 8));
  }
  r.push_back(f.comments);
  r.push_back(f.flags);
  // Zeros fill the 22 bytes after the flags.
  r.resize(128, 0);
  return r;
}

// An ANSI picture's data, its EOF byte and its SAUCE.
Bytes ansi(const SauceFields& f, const std::string& data = "\x1b[0mhello") {
  SauceFields g = f;
  // A size given by the caller is kept, so that a case can state a wrong one.
  if (!g.file_size) g.file_size = static_cast<uint32_t>(data.size());
  return text(data) + Bytes{0x1A} + sauce(g);
}

// The header is 11 bytes: the width starts at byte 5, the height at 7, the font size is byte 9 and
// the flags are byte 10. Picture data, or a palette or font if the flags announce one, starts at
// byte 11.
Bytes xbin_header(uint16_t w, uint16_t h, uint8_t font, uint8_t flags) {
  return text("XBIN") + Bytes{0x1A, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), font,
                              flags};
}

// The expected offsets can be worked out from the builders. In a file from ansi() with the default
// data, 9 bytes of picture and the EOF byte put the record at byte 10, so its data type, byte 94
// of the record, is byte 104 of the file.
TEST(ScrtoolCheck, ATableOfBrokenFiles) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string problem;  // after "NAME: "
  };
  SauceFields ok;
  SauceFields bad_version = ok, bad_type = ok, bad_file_type = ok, bad_flags = ok,
              bad_size = ok, many_comments = ok, some_comments = ok, xbin_flags = ok;
  bad_version.version = "01";
  bad_type.data_type = 9;
  bad_file_type.file_type = 9;
  // Letter spacing is bits 1 and 2 of the flags; 06h sets both, which gives the value 3.
  bad_flags.flags = 0x06;
  bad_size.file_size = 4;
  // 255 comment lines need 5 + 255 * 64 = 16325 bytes before the record, and the file has 10.
  many_comments.comments = 255;
  // Used with 100 bytes of data, so the record is at 101 and a block of 5 + 64 bytes would start
  // at 32, inside the picture.
  some_comments.comments = 1;
  xbin_flags.data_type = 6;
  xbin_flags.file_type = 0;
  xbin_flags.flags = 1;
  xbin_flags.width = xbin_flags.height = 1;
  // The 11-byte header and one cell. The record then starts at 14, after the EOF byte, and its
  // flags are byte 119.
  xbin_flags.file_size = 13;
  const Bytes sauced_ansi = ansi(ok);
  // 98 bytes of the record are left, still enough to know it by its "SAUCE".
  Bytes cut_sauce(sauced_ansi.begin(), sauced_ansi.end() - 30);
  Bytes no_eof = ansi(ok);
  no_eof[9] = 'x';  // the EOF byte, after 9 bytes of data
  // Flag 04h marks compressed data. In C3h the top two bits say that glyph and attribute both
  // repeat, and the low six bits hold the count less one: 3 means 4 cells.
  const Bytes run_past =  // 3 cells; a run of 4 repeated cells
      xbin_header(3, 1, 16, 0x04) + Bytes{0xC3, 'a', 0x07};
  // A 00h is a run of one plain cell. The data then ends at byte 14 with two of the three cells
  // still to come.
  const Bytes run_short = xbin_header(3, 1, 16, 0x04) + Bytes{0x00, 'a', 0x07};
  // The extension of each name is part of the case, since it tells check which format to hold the
  // file to. In palette.xb the 48 palette bytes start at 11, so the 64 that follows 47 zeros is
  // the last of them, at byte 58.
  const Case cases[] = {
      {"part.scr", Bytes(4100, 0x20), "byte 4000: record 2 is incomplete: 100 of 4000 bytes"},
      {"empty.scr", {}, "byte 0: empty"},
      {"broken.src", text("# a comment\nscreen 1\n|x|\n"), "byte 23: line 3, column 3: the row has 1 glyphs"},
      {"cut.ans", cut_sauce, "byte 10: the SAUCE record is cut short: 98 of 128 bytes"},
      {"comments.ans", ansi(many_comments),
       "byte 114: the SAUCE comment count 255 puts the comment block before the start"},
      {"nocomnt.ans", ansi(some_comments, std::string(100, 'x')),
       "byte 32: no comment block (COMNT) where the SAUCE comment count 1 puts it"},
      {"noeof.ans", no_eof, "byte 10: no EOF byte (1Ah) before the SAUCE record"},
      {"version.ans", ansi(bad_version), "byte 15: the SAUCE version is not \"00\""},
      {"type.ans", ansi(bad_type), "byte 104: the SAUCE data type 9 is not one SAUCE defines"},
      {"filetype.ans", ansi(bad_file_type),
       "byte 105: the SAUCE file type 9 is not one of data type 1 (0-8)"},
      {"flags.ans", ansi(bad_flags), "byte 115: the SAUCE letter spacing is 3"},
      {"size.ans", ansi(bad_size),
       "byte 100: the SAUCE file size is 4 bytes, but 9 bytes come before the SAUCE"},
      {"type.bin", Bytes(4000, 7) + Bytes{0x1A} + sauce(SauceFields{4000, 6, 0, 80, 25, 0, 0, "00"}),
       "byte 4095: the SAUCE data type 6 does not fit the name (5 expected)"},
      {"rows.bin", Bytes(170, 7), "byte 160: the BIN picture is not a whole number of rows of 80"},
      {"past.xb", run_past, "byte 11: a compression run of 4 cells runs past the end of the "
                            "picture (3 cells left)"},
      {"short.xb", run_short, "byte 14: the compressed XBin picture ends after 1 of 3 cells"},
      {"header.xb", text("XBIN\x1a\x01"), "byte 0: the XBin header is cut short: 6 of 11 bytes"},
      {"wide.xb", xbin_header(0, 1, 16, 0), "byte 5: the XBin width is 0"},
      {"font.xb", xbin_header(1, 1, 40, 0x02) + Bytes(40 * 256 + 2, 0),
       "byte 9: the XBin font size is 40 lines; it must be 1-32"},
      {"palette.xb", xbin_header(1, 1, 16, 0x01) + Bytes(47, 0) + Bytes{64, 'a', 7},
       "byte 58: an XBin palette value is over 63"},
      {"extra.xb", xbin_header(1, 1, 16, 0) + text("a\x07zz"), "byte 13: 2 bytes after the XBin"},
      {"tail.xb", xbin_header(1, 1, 16, 0) + text("a\x07") + Bytes{0x1A} + sauce(xbin_flags),
       "byte 119: the SAUCE flags are set, but data type 6 file type 0 has none"},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so no file of another case is around.
    TempDir dir;
    write_file(c.name, c.bytes);
    ScrtoolResult r = scrtool({"check", c.name});
    EXPECT_EQ(r.status, 1) << c.name << "\n" << r.out << r.err;
    // Position 0 means that the expected problem is the first line printed and starts right after
    // the name. Text that follows it on the line is not compared.
    EXPECT_EQ(r.out.find(std::string(c.name) + ": " + c.problem), 0u) << c.name << "\n" << r.out;
  }
}

TEST(ScrtoolCheck, ALargeFileIsCheckedWithoutReadingItAll) {
  TempDir dir;
  for (const char* name : {"big.scr", "big.xb", "big.ans"}) {
    int fd = ::open(name, O_WRONLY | O_CREAT, 0600);
    // A file of 1 GiB that is all hole: it reads as zeros and takes almost no disk space.
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
    ::close(fd);
  }
  ScrtoolResult r = scrtool({"check", "big.scr", "big.xb", "big.ans"});
  EXPECT_EQ(r.status, 1);
  // 2^30 bytes are 268435 records and 1824 bytes over, so the partial record starts at 268435 *
  // 4000 = 1073740000. Record 32768, the first beyond the limit, starts at 32767 * 4000 =
  // 131068000.
  EXPECT_EQ(r.out,
            "big.scr: byte 1073740000: record 268436 is incomplete: 1824 of 4000 bytes (a screen "
            "file is a whole number of records)\n"
            "big.scr: byte 131068000: 268435 records: programs address no more than 32767\n"
            "big.xb: byte 0: no XBin header (XBIN and 1Ah)\n"
            "big.ans: ok (an ANSI picture)\n");
  // 64 MiB, a sixteenth of one file, so reading a whole file into memory cannot pass.
  EXPECT_LT(r.max_rss_kb, 64 * 1024);
}

TEST(ScrtoolCheck, EveryFileTheProjectWritesIsClean) {
  TempDir dir;
  const std::string data = VEMRA_TEST_DATADIR;
  std::vector<std::string> files;
  for (const char* shipped : {"vemra.scr", "vemra.bw", "QOR.SCR", "QOR.BW"})
    files.push_back(data + "/" + shipped);
  for (const auto& e : std::filesystem::directory_iterator(VEMRA_TEST_SOURCEDIR "/data"))
    if (e.path().extension() == ".src") files.push_back(e.path());
  // What the commands write from a shipped file, in every form.
  const std::string screens = data + "/vemra.scr";
  // Both source forms are checked, and v.src is compiled again so that a compiled screen file is
  // checked as well.
  ASSERT_EQ(scrtool({"decompile", screens, "-o", "v.src"}).status, 0);
  ASSERT_EQ(scrtool({"decompile", screens, "--hex", "-o", "hex.src"}).status, 0);
  ASSERT_EQ(scrtool({"compile", "v.src", "-o", "v.scr"}).status, 0);
  files.insert(files.end(), {"v.src", "hex.src", "v.scr"});
  for (const char* out : {"a.bin", "a.xb", "a.ans", "a.utf8.ans", "a.txt", "a.png"})
    for (std::vector<std::string> extra :
         {std::vector<std::string>{}, {"--ice"}, {"--no-sauce"}, {"--nine"}}) {
      // This pair is left out; PNG is still tried with the other three sets of options.
      if (extra == std::vector<std::string>{"--no-sauce"} && std::string(out) == "a.png") continue;
      std::vector<std::string> args{"export", screens, "-r", "3", "-o", out};
      args.insert(args.end(), extra.begin(), extra.end());
      ScrtoolResult e = scrtool(args);
      if (e.status != 0 && std::string(out) == "a.png") continue;  // built without PNG
      ASSERT_EQ(e.status, 0) << out << e.err;
      // The options go in front of the name, as in "no-sauce-a.xb", so the extension that tells
      // the format stays at the end.
      std::string kept = (extra.empty() ? "plain" : extra[0].substr(2)) + "-" + out;
      // Moved away because the next set of options writes to the same name.
      std::filesystem::rename(out, kept);
      files.push_back(kept);
      // PNG pictures are checked but not imported; the other forms also go back through import,
      // and those screen files join the list.
      if (std::string(out) == "a.png") continue;
      ASSERT_EQ(scrtool({"import", kept, "-o", kept + ".scr"}).status, 0) << kept;
      files.push_back(kept + ".scr");
    }
  std::vector<std::string> args{"check"};
  args.insert(args.end(), files.begin(), files.end());
  ScrtoolResult r = scrtool(args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  size_t lines = 0;
  // Counts one "ok" for each file. The status alone would not show a file that was passed over in
  // silence.
  for (size_t i = 0; (i = r.out.find(": ok (", i)) != std::string::npos; ++i) ++lines;
  EXPECT_EQ(lines, files.size()) << r.out;
  EXPECT_EQ(scrtool({"check", "-q", "v.src", "v.scr"}).out, "");
}

TEST(ScrtoolCheck, FilesThatCannotBeReadAreTrouble) {
  TempDir dir;
  std::filesystem::create_directory("dir");
  // A good file after two bad ones: it must still be checked and reported, while the status stays
  // 2 for trouble.
  write_file("fine.scr", Bytes(4000, 7));
  ScrtoolResult r = scrtool({"check", "dir", "missing.scr", "fine.scr"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("dir is a directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cannot open missing.scr"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "fine.scr: ok (a screen file of 1 record)\n");
  // Standard input is checked by its content.
  r = shell("scrtool check - < fine.scr && printf 'screen 1\\n' | scrtool check -");
  EXPECT_EQ(r.status, 1);
  // The first line is 47 characters long; the two after it show that the report on the second
  // input follows directly.
  EXPECT_EQ(r.out.substr(0, 49), "standard input: ok (a screen file of 1 record)\nst");
  EXPECT_NE(r.out.find("standard input: byte 8: line 1, column 9: the source ends inside screen 1"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vemra::test
