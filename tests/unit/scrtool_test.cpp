// scrtool as a user runs it: the built binary, its exit status, its output
// and the bytes of the files it writes.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "pc/cp437.h"
#include "scrtool_run.h"

namespace vemra::test {
namespace {

using Result = ScrtoolResult;

// Copies the characters as they are, bytes of 00h included, so that captured output can be
// compared with what read_file gives and a literal can be handed to write_file.
std::vector<uint8_t> text_bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A snapshot for "nothing was added or removed" checks. scrtool() deletes its .out and .err before
// it returns, so they don't show up in a snapshot taken between two runs.
std::vector<std::string> directory_entries() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename());
  // directory_iterator gives names in no defined order; without the sort two snapshots of the same
  // directory could compare unequal.
  std::sort(names.begin(), names.end());
  return names;
}

// Three records: a framed title, a blank screen, and every character with
// every attribute (too many for a legend).
std::vector<uint8_t> sample_file() {
  // Rows and columns count from 1. A cell is a 16-bit value with the character in the low byte and
  // the attribute in the high byte; the shift binds tighter than the |, so 0xCD | 0x1F << 8 is
  // 1FCDh. The title has 19 characters and fills columns 10 to 28 of row 3. Since rows 1 and 25
  // are full of CDh, the expected listing "Welcome to the tour" also shows that such a row is
  // passed over as text.
  std::vector<uint8_t> bytes = make_record([](int r, int c) -> uint16_t {
    if (r == 1 || r == 25) return 0xCD | 0x1F << 8;
    const std::string t = "Welcome to the tour";
    if (r == 3 && c >= 10 && c < 10 + int(t.size())) return uint8_t(t[c - 10]) | 0x1E << 8;
    return ' ' | 0x17 << 8;
  });
  // Character and attribute are both 00h here, not spaces on a colour. The list tests expect "(no
  // text)" for this record, and the compile fault test depends on its 00h cells being written as
  // 3-byte markers.
  auto blank = make_record([](int, int) { return uint16_t(0); });
  auto every = make_record([](int r, int c) {
    // i runs from 0 to 1999 over the cells. Characters repeat after 256 cells; the attribute steps
    // by 3, which also reaches all 256 values in a run, and i / 256 shifts it by one for the next
    // run. So cell 0 is character 0 with attribute 0, and cell 256 is character 0 with attribute
    // (768 + 1) % 256 = 1.
    int i = (r - 1) * 80 + c - 1;
    return static_cast<uint16_t>((i % 256) | ((i * 3 + i / 256) % 256) << 8);
  });
  bytes.insert(bytes.end(), blank.begin(), blank.end());
  bytes.insert(bytes.end(), every.begin(), every.end());
  return bytes;
}

// The round trip runs once for the default source form and once for --hex. Both passes use the
// same names, so the second also writes over the back.src and back.scr of the first.
TEST(Scrtool, DecompileThenCompileGivesTheSameBytes) {
  TempDir dir;
  write_file("orig.scr", sample_file());
  for (const char* form : {"", "--hex"}) {
    std::vector<std::string> args{"decompile", "orig.scr", "-o", "back.src"};
    // An empty form stands for leaving the option out. Pushing it as it is would pass the program
    // an empty argument, which is not the same as none.
    if (*form) args.push_back(form);
    Result d = scrtool(args);
    ASSERT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(d.out, "");
    Result c = scrtool({"compile", "back.src", "-o", "back.scr"});
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(read_file("back.scr"), sample_file()) << form;
  }
  // Standard output is the default and carries the same source.
  ASSERT_EQ(scrtool({"decompile", "orig.scr", "-o", "plain.src"}).status, 0);
  Result d = scrtool({"decompile", "orig.scr"});
  EXPECT_EQ(d.status, 0);
  EXPECT_EQ(text_bytes(d.out), read_file("plain.src"));
  // The header line carries the record's number and its first text. The newline in the search
  // string makes sure that nothing follows the title.
  EXPECT_NE(d.out.find("screen 1 Welcome to the tour\n"), std::string::npos);
  EXPECT_NE(d.out.find("screen 3"), std::string::npos);
}

TEST(Scrtool, DecompileOfOneRecordCompilesOnItsOwn) {
  TempDir dir;
  write_file("orig.scr", sample_file());
  Result d = scrtool({"decompile", "orig.scr", "-r", "3", "-o", "one.src"});
  ASSERT_EQ(d.status, 0) << d.err;
  ASSERT_EQ(scrtool({"compile", "one.src", "-o", "one.scr"}).status, 0);
  auto all = sample_file();
  // Record 3 starts at byte 2 * 4000 = 8000 and runs to the end at 12000. The compiled file holds
  // that record alone: its old number leaves no blank records in front of it.
  EXPECT_EQ(read_file("one.scr"), std::vector<uint8_t>(all.begin() + 8000, all.end()));

  // 4 is a valid record number, but this file has only three, so it is a failure of the data with
  // status 1. A number outside 1 to 32767 is a usage error with status 2, as the later tests
  // check.
  Result none = scrtool({"decompile", "orig.scr", "-r", "4"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("scrtool: orig.scr has 3 records; there is no record 4"),
            std::string::npos)
      << none.err;
}

TEST(Scrtool, FileEndingInAPartialRecordIsRefusedNotCut) {
  TempDir dir;
  auto bytes = sample_file();
  // 8500 is two whole records of 4000 bytes and 500 bytes of a third, which gives the numbers in
  // the messages below.
  bytes.resize(8500);
  write_file("short.scr", bytes);

  Result d = scrtool({"decompile", "short.scr", "-o", "short.src"});
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.err.find("short.scr: 8500 bytes is not a whole number of 4000-byte records: "
                       "record 3 has only 500 bytes"),
            std::string::npos)
      << d.err;
  EXPECT_FALSE(std::filesystem::exists("short.src"));

  // A whole record of it can still be taken; the partial one cannot.
  EXPECT_EQ(scrtool({"decompile", "short.scr", "-r", "2"}).status, 0);
  Result partial = scrtool({"decompile", "short.scr", "-r", "3"});
  EXPECT_EQ(partial.status, 1);
  EXPECT_NE(partial.err.find("record 3 is incomplete (500 of 4000 bytes)"), std::string::npos);

  Result l = scrtool({"list", "short.scr"});
  EXPECT_EQ(l.status, 1);
  EXPECT_EQ(l.out, "short.scr: 2 records\n   1  Welcome to the tour\n   2  (no text)\n");
  EXPECT_NE(l.err.find("record 3 has only 500 bytes"), std::string::npos);
}

TEST(Scrtool, CompileFaultLeavesTheOldOutputAndNoTemporaryFile) {
  TempDir dir;
  write_file("orig.scr", sample_file());
  ASSERT_EQ(scrtool({"decompile", "orig.scr", "-o", "good.src"}).status, 0);
  // Break record 2 (all 00h): its first row loses one 3-byte marker.
  auto src = read_file("good.src");
  std::string text(src.begin(), src.end());
  // Finds the line after the "screen 2" header. row is the index of that line's opening '|', so
  // the erase starts at row + 1, after the bar, and takes one whole glyph. Starting at row would
  // break the bar and give another fault than the one expected.
  size_t screen2 = text.find("screen 2");
  size_t row = text.find('\n', screen2) + 1;
  text.erase(row + 1, 3);
  write_file("bad.src", text_bytes(text));
  ASSERT_EQ(scrtool({"compile", "good.src", "-o", "out.scr"}).status, 0);
  // Both snapshots are taken after a good compile, so out.scr holds a valid older result that a
  // failed run could damage, and the directory listing already has its name in it.
  const auto before = read_file("out.scr");
  const auto entries = directory_entries();

  Result c = scrtool({"compile", "bad.src", "-o", "out.scr"});
  EXPECT_EQ(c.status, 1);
  // Lines count from 1, so the row's line is one more than the newlines before it. Column 81 in
  // the message follows from the row itself: the opening bar is column 1, the 79 glyphs left are
  // columns 2 to 80, and the closing bar stands at 81 where the 80th glyph was due.
  int line =
      1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(row), '\n'));
  EXPECT_EQ(c.err, "bad.src:" + std::to_string(line) + ":81: the row has 79 glyphs, 80 expected\n");
  EXPECT_EQ(read_file("out.scr"), before);
  // An equal listing rules out a leftover under whatever name, so the test needs no knowledge of
  // how temporary files are called.
  EXPECT_EQ(directory_entries(), entries);

  // Nor is a new output made.
  EXPECT_EQ(scrtool({"compile", "bad.src", "-o", "new.scr"}).status, 1);
  EXPECT_FALSE(std::filesystem::exists("new.scr"));
}

TEST(Scrtool, OutputsAreWrittenAsCpWritesThem) {
  TempDir dir;
  write_file("orig.scr", sample_file());
  ASSERT_EQ(scrtool({"decompile", "orig.scr", "-o", "orig.src"}).status, 0);
  // Taken before the runs with '-', to show afterwards that they made no file of that name.
  const auto entries_before = directory_entries();

  // '-' is standard output in every command that names an output.
  Result c = scrtool({"compile", "orig.src", "-o", "-"});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(text_bytes(c.out), sample_file());
  Result d = scrtool({"decompile", "orig.scr", "-o", "-"});
  EXPECT_EQ(text_bytes(d.out), read_file("orig.src"));
  EXPECT_EQ(directory_entries(), entries_before);  // no file named "-"

  // A read-only output is refused and kept.
  write_file("ro.scr", {1, 2, 3});
  ::chmod("ro.scr", 0444);
  // Replacing a file by rename asks for write permission on the directory, not on the file. A
  // program that writes that way could overwrite a read-only file, so the refusal and the three
  // kept bytes are both checked.
  Result ro = scrtool({"compile", "orig.src", "-o", "ro.scr"});
  EXPECT_EQ(ro.status, 1);
  EXPECT_EQ(ro.err, "scrtool: cannot write ro.scr: Permission denied (the file is read-only)\n");
  EXPECT_EQ(read_file("ro.scr"), (std::vector<uint8_t>{1, 2, 3}));

  // Through a symbolic link the target is written, keeping its mode; the
  // link stays a link. A link to nothing is refused.
  std::filesystem::create_directory("sub");
  write_file("sub/target.scr", {4});
  ::chmod("sub/target.scr", 0640);
  std::filesystem::create_symlink("sub/target.scr", "link.scr");
  // Two ways to go wrong are told apart below: replacing the link itself would fail is_symlink,
  // and replacing the target by a file with default permissions would lose the mode 0640.
  Result l = scrtool({"compile", "orig.src", "-o", "link.scr"});
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_TRUE(std::filesystem::is_symlink("link.scr"));
  EXPECT_EQ(read_file("sub/target.scr"), sample_file());
  struct stat st;
  ASSERT_EQ(::stat("sub/target.scr", &st), 0);
  // st_mode also holds the file type bits; the mask 07777 leaves the permission bits and the
  // setuid, setgid and sticky bits to compare.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  std::filesystem::create_symlink("nowhere.scr", "dangling.scr");
  Result dl = scrtool({"compile", "orig.src", "-o", "dangling.scr"});
  EXPECT_EQ(dl.status, 1);
  EXPECT_EQ(dl.err, "scrtool: cannot write dangling.scr: it is a symbolic link to nothing\n");
  // Opening the link with O_CREAT would have created its target, so the missing target is checked
  // as well as the message.
  EXPECT_FALSE(std::filesystem::exists("nowhere.scr"));
  // A directory is said to be one.
  Result into_dir = scrtool({"compile", "orig.src", "-o", "sub"});
  EXPECT_EQ(into_dir.status, 1);
  EXPECT_EQ(into_dir.err, "scrtool: cannot write sub: it is a directory (name a file in it)\n");

  // A file-size limit is a write failure like any other: the old output
  // stays, and no temporary file is left behind.
  write_file("out.scr", {7});
  // This listing has out.scr but not new.scr. Comparing against it in the loop therefore shows
  // both that no temporary file stayed and that the failed run made no new.scr.
  const auto entries = directory_entries();
  for (const char* output : {"out.scr", "new.scr"}) {
    // The output would be 12000 bytes, so the write fails partway. Going over RLIMIT_FSIZE also
    // raises SIGXFSZ, which kills a process by default, and scrtool() would then report -1. Status
    // 1 with the "File too large" text shows that the program lived on to handle the error. The
    // limit is set in the child, so the test process itself can still write larger files.
    Result x = scrtool({"compile", "orig.src", "-o", output}, {.file_size_limit = 5000});
    EXPECT_EQ(x.status, 1) << output;
    EXPECT_EQ(x.err, std::string("scrtool: cannot write ") + output + ": File too large\n");
    EXPECT_EQ(directory_entries(), entries);
  }
  EXPECT_EQ(read_file("out.scr"), std::vector<uint8_t>{7});

  // Nor may standard output fail unnoticed, even for --help.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"--version"},
                                               {"list", "--help"},
                                               {"decompile", "orig.scr"}}) {
    // Writes to /dev/full fail with "No space left on device". Short texts such as --help may sit
    // in a buffer until the program ends, so the error can turn up as late as the last flush; the
    // exit status has to reflect that too. With the out option set, scrtool() reads no output back
    // and only err is filled.
    Result full = scrtool(args, {.out = "/dev/full"});
    EXPECT_EQ(full.status, 1) << args[0];
    EXPECT_EQ(full.err, "scrtool: cannot write to standard output: No space left on device\n");
  }
}

TEST(Scrtool, InputsAreFoundAsTheProgramsFindThemAndBounded) {
  TempDir dir;
  ::setenv("VEMRA_DATA_DIR", VEMRA_TEST_DATADIR, 1);
  // The shipped file, from a directory that has none, under any case.
  for (const char* name : {"vemra.scr", "VEMRA.SCR"}) {
    // The child inherits VEMRA_DATA_DIR, which is set above in the test process and stays set
    // there after this test. The temporary directory has no such file, so both spellings have to
    // be found through the data directory, while the heading repeats the name as it was typed.
    Result l = scrtool({"list", name});
    EXPECT_EQ(l.status, 0) << l.err;
    EXPECT_EQ(l.out.substr(0, l.out.find('\n')), std::string(name) + ": 26 records");
    EXPECT_EQ(scrtool({"decompile", name, "-r", "2"}).status, 0);
  }
  Result missing = scrtool({"list", "nothere.scr"});
  EXPECT_EQ(missing.status, 1);
  // Just the first line is compared here; the place searched second is named further on in the
  // message and checked on its own.
  EXPECT_EQ(missing.err.substr(0, missing.err.find('\n')),
            "scrtool: cannot open nothere.scr: No such file or directory");
  EXPECT_NE(missing.err.find(std::string(VEMRA_TEST_DATADIR "/nothere.scr too (the data "
                                                            "directory, VEMRA_DATA_DIR)")),
            std::string::npos)
      << missing.err;

  // An empty file gets one answer from every command.
  write_file("empty.scr", {});
  for (const char* command : {"list", "decompile", "show"}) {
    Result r = scrtool({command, "empty.scr"});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err, "scrtool: empty.scr is empty: it holds no records\n") << command;
  }
  // Nothing larger than a screen file can be is read into memory.
  Result z = scrtool({"list", "/dev/zero"});
  EXPECT_EQ(z.status, 1);
  EXPECT_EQ(z.err,
            "scrtool: /dev/zero is too large for a screen file: more than 131068000 bytes\n");
  {
    std::FILE* f = std::fopen("huge.scr", "wb");
    ASSERT_NE(f, nullptr);
    // One record over the bound, 32768 * 4000 = 131072000 bytes. The size of a regular file is
    // known beforehand, so this message gives it exactly. Extending by ftruncate leaves a hole and
    // takes next to no disk space.
    ASSERT_EQ(::ftruncate(::fileno(f), 131068000 + 4000), 0);  // sparse
    std::fclose(f);
  }
  Result h = scrtool({"decompile", "huge.scr"});
  EXPECT_EQ(h.status, 1);
  EXPECT_EQ(h.err,
            "scrtool: huge.scr is too large for a screen file: 131072000 bytes, at most "
            "131068000\n");
  // scrtool() gives the program /dev/null as standard input, so '-' reads an empty stream.
  Result d = scrtool({"show", "-"});
  EXPECT_EQ(d.status, 1);
  EXPECT_EQ(d.err, "scrtool: standard input is empty: there is nothing to show\n");

  // An import reads no more than 1000 screens of its format can take: a few
  // tens of megabytes, not the bound of a screen source.
  for (const char* format : {"bin", "xbin", "ansi", "utf8ansi", "txt"}) {
    Result i = scrtool({"import", "/dev/zero", "--format", format, "-o", "out.scr"});
    EXPECT_EQ(i.status, 1) << format;
    const std::string start = "scrtool: /dev/zero is too large for a text-art file: more than ";
    // Has to hold before the number is read: atol starts at the offset start.size(), which means
    // nothing in a shorter or different message.
    ASSERT_EQ(i.err.substr(0, start.size()), start) << i.err;
    // The bound differs by format and is taken from the message instead of being repeated here. It
    // must leave room for 1000 screens of 4000 bytes, so at least 4000000, and stay within
    // 80000000. Rebuilding the whole message from the parsed number then shows that nothing else
    // follows it.
    long bound = std::atol(i.err.c_str() + start.size());
    EXPECT_GE(bound, 4000L * 1000) << format;
    EXPECT_LE(bound, 80L * 1000 * 1000) << format;
    EXPECT_EQ(i.err, start + std::to_string(bound) + " bytes\n") << format;
    EXPECT_FALSE(std::filesystem::exists("out.scr"));
  }
  // A file of exactly the bound is read; one byte more is refused unread.
  // (Zero bytes draw nothing in a text file: one blank screen.)
  Result z_txt = scrtool({"import", "/dev/zero", "--format", "txt", "-o", "out.scr"});
  // 10 is the length of "more than ", so atol starts at the first digit.
  long txt_bound = std::atol(z_txt.err.c_str() + z_txt.err.find("more than ") + 10);
  for (long size : {txt_bound, txt_bound + 1}) {
    std::FILE* f = std::fopen("zeros.txt", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), size), 0);  // sparse
    std::fclose(f);
    // No --format this time: the format comes from the .txt name. The bound itself is inclusive,
    // so the first size gives one screen of 4000 bytes and the second, one byte larger, fails with
    // its exact size in the message.
    Result t = scrtool({"import", "zeros.txt", "-o", "out.scr"});
    if (size == txt_bound) {
      EXPECT_EQ(t.status, 0) << t.err;
      EXPECT_EQ(read_file("out.scr").size(), 4000u);
    } else {
      EXPECT_EQ(t.status, 1);
      EXPECT_EQ(t.err,
                "scrtool: zeros.txt is too large for a text-art file: " + std::to_string(size) +
                    " bytes, at most " + std::to_string(txt_bound) + "\n");
    }
  }
}

TEST(Scrtool, ListShowsCountAndFirstTextOfEachRecord) {
  TempDir dir;
  write_file("demo.scr", sample_file());
  Result l = scrtool({"list", "demo.scr"});
  EXPECT_EQ(l.status, 0) << l.err;
  // Record 3's first row is bytes 00h-4Fh: the leading 00h is trimmed, the
  // control range shows as its glyphs.
  std::string row3;
  // Builds the expected text from bytes 01h to 4Fh, 79 glyphs. utf8_encode fills buf and gives the
  // length, which append takes as its count, so buf needs no terminator; 4 bytes are the most that
  // UTF-8 uses for a character. The space at 20h lies inside the text and is kept.
  for (int b = 1; b < 80; ++b) {
    char buf[4];
    row3.append(buf, utf8_encode(kCp437ToUnicode[b], buf));
  }
  EXPECT_EQ(l.out, "demo.scr: 3 records\n   1  Welcome to the tour\n   2  (no text)\n   3  " +
                       row3 + "\n");
}

// No terminal is attached in these runs: input is /dev/null and output a file. Getting these exact
// messages shows that the arguments, the file and the record are checked before the terminal
// matters.
TEST(Scrtool, ShowChecksFileAndRecordBeforeTakingTheTerminal) {
  TempDir dir;
  write_file("demo.scr", sample_file());
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"show", "demo.scr", "4"}, 1, "scrtool: demo.scr has 3 records; there is no record 4\n"},
      {{"show", "missing.scr"}, 1, "scrtool: cannot open missing.scr: No such file or directory\n"},
      {{"show", "demo.scr", "0"},
       2,
       "scrtool: N must be a record number from 1 to 32767, not '0'\n"},
      {{"show", "demo.scr", "2x"},
       2,
       "scrtool: N must be a record number from 1 to 32767, not '2x'\n"},
  };
  for (const Case& c : cases) {
    Result r = scrtool(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back();
    // Compares just the beginning, since more text may follow; a usage error, for one, has a
    // second line that points to --help.
    EXPECT_EQ(r.err.substr(0, std::strlen(c.message)), c.message) << c.args.back();
  }
}

TEST(Scrtool, UsageHelpAndVersion) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    int status;
    // Text to look for in the two streams. An empty string is found in whatever is searched, so ""
    // means that nothing is asked of that stream by this check.
    const char* out_has;
    const char* err_has;
  } cases[] = {
      {{}, 2, "", "no command given"},
      {{"frobnicate"}, 2, "", "unknown command 'frobnicate'"},
      {{"compile", "a.src"}, 2, "", "compile needs -o FILE"},
      {{"compile", "a.src", "-o"}, 2, "", "option -o needs a value"},
      {{"decompile", "a.scr", "-q"}, 2, "", "unknown option -q"},
      {{"list"}, 2, "", "list takes one FILE"},
      {{"show", "a.scr", "0"}, 2, "", "scrtool: N must be a record number"},
      {{"import", "-q"}, 2, "", "scrtool: unknown option -q"},
      {{"--help"}, 0, "scrtool compile SOURCE -o FILE", ""},
      {{"compile", "--help"}, 0, "Usage: scrtool compile SOURCE -o FILE", ""},
      {{"show", "--help"}, 0, "Usage: scrtool show [--ice] [--pixels] FILE [N]", ""},
      {{"--version"}, 0, "scrtool (vemra) ", ""},
      {{"list", "--version"},
       0,
       "\nCopyright (C) 2026 the vemra developers\nLicense MIT: "
       "<https://opensource.org/licenses/MIT>\n",
       ""},
  };
  for (const Case& c : cases) {
    Result r = scrtool(c.args);
    // The first case has no arguments at all, so args[0] may not be touched without asking first.
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_NE(r.out.find(c.out_has), std::string::npos) << what << ": " << r.out;
    EXPECT_NE(r.err.find(c.err_has), std::string::npos) << what << ": " << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "") << what;
    } else {
      // One line of what was wrong and one of where to read more.
      bool in_command = !c.args.empty() && c.args[0] != "frobnicate";
      std::string more = in_command ? "Run 'scrtool " + c.args[0] + " --help' for more.\n"
                                    : "Run 'scrtool --help' for more.\n";
      // Exactly two newlines, so the substr after the first one is the whole second line and
      // nothing can come after it.
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << what << ": " << r.err;
      EXPECT_EQ(r.err.substr(r.err.find('\n') + 1), more) << what;
    }
  }
}

// The counterpart of text_bytes: file contents as a string, to be searched, cut and joined with
// other text.
std::string file_text(const std::string& name) {
  auto bytes = read_file(name);
  return {bytes.begin(), bytes.end()};
}

// Every command reads its command line with one parser: the GNU forms of an
// option, '--', options after the operands, and one reading of a record
// number, with one message for a bad one.
TEST(Scrtool, OneParserTakesEveryGnuForm) {
  TempDir dir;
  write_file("orig.scr", sample_file());
  // These runs use the plain form, an option and its value as separate arguments. Their results
  // are the references that the other spellings in the table must reproduce byte for byte.
  ASSERT_EQ(scrtool({"decompile", "orig.scr", "-o", "orig.src"}).status, 0);
  ASSERT_EQ(scrtool({"decompile", "orig.scr", "-r", "2", "-o", "two.src"}).status, 0);
  ASSERT_EQ(scrtool({"decompile", "orig.scr", "-r", "2", "--hex", "-o", "two.hex"}).status, 0);
  ASSERT_EQ(scrtool({"export", "orig.scr", "-r", "1", "--format", "txt", "-o", "one.txt"}).status,
            0);
  ASSERT_EQ(
      scrtool({"export", "orig.scr", "-r", "3", "--colours", "16", "-o", "c16.utf8.ans"}).status,
      0);
  // A source whose name looks like an option; the table reaches it by putting '--' before it.
  write_file("-dash.src", read_file("orig.src"));
  const auto sample = sample_file();
  const auto two = read_file("two.src"), two_hex = read_file("two.hex"),
             one_txt = read_file("one.txt"), c16 = read_file("c16.utf8.ans");
  // Builds the complete two-line text of a usage error, so the table can compare standard error as
  // a whole.
  auto usage = [](const char* command, const std::string& what) {
    return "scrtool: " + what + "\nRun 'scrtool " + command + " --help' for more.\n";
  };
  // Starts with a space and ends inside an open quote. A case puts the option in front and the
  // value with a closing quote behind: "-r needs" + bad_number + "0'" reads "-r needs a record
  // number from 1 to 32767, not '0'". The option is named as it was typed, -r or --record.
  const std::string bad_number = " a record number from 1 to 32767, not '";
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    // Successful cases that write a file use different names, so a file left by an earlier case
    // can't pass for the result of a later one.
    const char* file;  // the output to compare ("" for standard output)
    std::vector<uint8_t> bytes;
  } cases[] = {
      {{"compile", "orig.src", "-oa.scr"}, 0, "", "a.scr", sample},
      {{"compile", "orig.src", "--output=b.scr"}, 0, "", "b.scr", sample},
      {{"compile", "--output", "c.scr", "orig.src"}, 0, "", "c.scr", sample},
      {{"compile", "-o", "d.scr", "--", "-dash.src"}, 0, "", "d.scr", sample},
      {{"compile", "--output=-", "orig.src"}, 0, "", "", sample},
      {{"decompile", "orig.scr", "-r2"}, 0, "", "", two},
      {{"decompile", "--record=2", "orig.scr"}, 0, "", "", two},
      {{"decompile", "orig.scr", "--record", "000002", "--hex"}, 0, "", "", two_hex},
      {{"decompile", "orig.scr", "-r", "1", "-r", "2"}, 0, "", "", two},  // the last one counts
      {{"export", "orig.scr", "-r000001", "--format=txt", "--output=e.txt"},
       0,
       "",
       "e.txt",
       one_txt},
      {{"export", "--colors=16", "orig.scr", "--record=3", "-of.utf8.ans"},
       0,
       "",
       "f.utf8.ans",
       c16},
      {{"decompile", "orig.scr", "-r0"},
       2,
       usage("decompile", "-r needs" + bad_number + "0'"),
       "",
       {}},
      {{"decompile", "orig.scr", "--record=x"},
       2,
       usage("decompile", "--record needs" + bad_number + "x'"),
       "",
       {}},
      {{"decompile", "orig.scr", "-r", ""},
       2,
       usage("decompile", "-r needs" + bad_number + "'"),
       "",
       {}},
      {{"export", "orig.scr", "-r", "32768", "-o", "g.txt"},
       2,
       usage("export", "-r needs" + bad_number + "32768'"),
       "",
       {}},
      {{"export", "orig.scr", "-r", "+1", "-o", "g.txt"},
       2,
       usage("export", "-r needs" + bad_number + "+1'"),
       "",
       {}},
      {{"show", "orig.scr", "40000"},
       2,
       usage("show", "N must be" + bad_number + "40000'"),
       "",
       {}},
      {{"compile", "orig.src", "--output"},
       2,
       usage("compile", "option --output needs a value"),
       "",
       {}},
      {{"export", "orig.scr", "--format"},
       2,
       usage("export", "option --format needs a value"),
       "",
       {}},
      {{"decompile", "orig.scr", "--hex=1"},
       2,
       usage("decompile", "unknown option --hex=1"),
       "",
       {}},
      {{"decompile", "orig.scr", "--out=x"},
       2,
       usage("decompile", "unknown option --out=x"),
       "",
       {}},
      {{"list", "orig.scr", "-ox"}, 2, usage("list", "unknown option -ox"), "", {}},
      {{"import", "one.txt", "-r", "1", "-o", "h.scr"},
       2,
       usage("import", "unknown option -r"),
       "",
       {}},
      {{"import", "one.txt", "--nine", "-o", "h.scr"},
       2,
       usage("import", "unknown option --nine"),
       "",
       {}},
      {{"compile", "-o", "i.scr", "--", "-o"},
       1,
       "scrtool: cannot open -o: No such file or directory\n",
       "",
       {}},
      {{"compile", "-o", "j.scr", "orig.src", "extra.src"},
       2,
       usage("compile", "compile takes one SOURCE"),
       "",
       {}},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    Result r = scrtool(c.args);
    EXPECT_EQ(r.status, c.status) << what << r.err;
    EXPECT_EQ(r.err, c.err) << what;
    // A failed command must leave standard output empty, and its bytes entry is not looked at.
    // Otherwise the result is in the named file or, for an empty name, on standard output.
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << what;
    } else if (*c.file) {
      EXPECT_EQ(read_file(c.file), c.bytes) << what;
    } else {
      EXPECT_EQ(text_bytes(r.out), c.bytes) << what;
    }
  }
  EXPECT_FALSE(std::filesystem::exists("g.txt"));
  EXPECT_FALSE(std::filesystem::exists("h.scr"));
  EXPECT_FALSE(std::filesystem::exists("i.scr"));

  // -h is --help everywhere, and '--' makes it an operand.
  for (const char* command : {"compile", "decompile", "list", "show", "export", "import"}) {
    Result h = scrtool({command, "-h"}), help = scrtool({command, "--help"});
    EXPECT_EQ(h.status, 0) << command;
    EXPECT_EQ(h.out, help.out) << command;
    // 15 is the length of "Usage: scrtool ", so the cut ends right after the command's name.
    EXPECT_EQ(h.out.substr(0, 15 + std::strlen(command)), std::string("Usage: scrtool ") + command);
  }
  EXPECT_EQ(scrtool({"-h"}).out, scrtool({"--help"}).out);
  // After '--' the program looks for a file called -h and fails with status 1, an error of opening
  // and not of usage.
  Result dashed = scrtool({"list", "--", "-h"});
  EXPECT_EQ(dashed.status, 1);
  EXPECT_EQ(dashed.err.substr(0, 23), "scrtool: cannot open -h");
}

TEST(Scrtool, OutputsThatAreNotRegularFilesAreWrittenInPlace) {
  TempDir dir;
  write_file("s.scr", sample_file());
  // Reference results written to regular files; the cases below must deliver the same bytes
  // through other kinds of output.
  ASSERT_EQ(scrtool({"export", "s.scr", "-r", "1", "--format", "txt", "-o", "ref.txt"}).status, 0);
  ASSERT_EQ(scrtool({"decompile", "s.scr", "-o", "ref.src"}).status, 0);
  const std::string txt = file_text("ref.txt"), src = file_text("ref.src");
  const auto sample = sample_file();
  const std::string scr(sample.begin(), sample.end());
  // Ends in "-o " so that a case completes it with the output name.
  const std::string txt_out = "scrtool export s.scr -r 1 --format txt -o ";
  // Several cases put text around scrtool's output. If the program replaced or truncated the file
  // behind standard output, or wrote from its start, "old", HEADER or FOOTER would be lost or out
  // of place. That holds too where the output is given as got while the shell already has got open
  // as standard output.
  struct Case {
    const char* what;
    std::string command;  // leaves its result in got
    std::string expected;
  } cases[] = {
      {"appended where standard output appends",
       "printf 'old\\n' > got; " + txt_out + "/dev/stdout >> got", "old\n" + txt},
      {"after what the shell wrote before",
       "{ echo HEADER; " + txt_out + "/dev/stdout; echo FOOTER; } > got",
       "HEADER\n" + txt + "FOOTER\n"},
      {"the name of the file standard output is", "{ echo HEADER; " + txt_out + "got; } > got",
       "HEADER\n" + txt},
      {"through a pipe", "set -o pipefail; scrtool compile ref.src -o /dev/stdout | cat > got",
       scr},
      {"another open descriptor", "printf 'x' > got; scrtool decompile s.scr -o /dev/fd/3 3>> got",
       "x" + src},
      {"a FIFO with a reader",
       "mkfifo fifo && { timeout 20 cat fifo > got & scrtool decompile s.scr -o fifo; s=$?; wait; "
       "exit $s; }",
       src},
      {"a device", "scrtool compile ref.src -o /dev/null && : > got", ""},
  };
  for (const Case& c : cases) {
    // mkfifo fails if the name exists. got needs no such care, because the commands themselves
    // truncate it with '>'.
    std::filesystem::remove("fifo");
    Result r = shell(c.command);
    // The status has to be scrtool's own. pipefail keeps cat from hiding a failure in the pipe
    // case. The FIFO case saves $? before wait, and the wait makes sure that the reader has
    // finished got before it is compared; timeout ends the reader if no writer comes.
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(file_text("got"), c.expected) << c.what;
  }
  std::filesystem::remove("fifo");
  std::filesystem::remove("got");

  // A regular file still gets a new file put in its place whole: a hard link
  // to the old one keeps the old bytes.
  write_file("reg.scr", {1, 2});
  // Both names now refer to one file. Writing into it would change what old.scr shows; putting a
  // new file under the name reg.scr leaves old.scr with the old one.
  ASSERT_EQ(::link("reg.scr", "old.scr"), 0);
  ASSERT_EQ(scrtool({"compile", "ref.src", "-o", "reg.scr"}).status, 0);
  EXPECT_EQ(read_file("reg.scr"), sample_file());
  EXPECT_EQ(read_file("old.scr"), (std::vector<uint8_t>{1, 2}));
  // A fault in the source writes nothing in place either.
  write_file("bad.src", text_bytes("screen 1\n|x|\n"));
  // The row has one glyph, so the compile fails. got is opened for appending and must still hold
  // just "old", which shows that no part of the result is sent out before the source is accepted.
  Result bad = shell("printf 'old' > got; scrtool compile bad.src -o /dev/stdout >> got");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(file_text("got"), "old");
}

TEST(Scrtool, NamesAndTextsFromOutsideHaveTheirControlsQuoted) {
  TempDir dir;
  // Terminal sequences inside names: ESC ] 0 ; text BEL sets a window title and ESC [ 2 J clears
  // the screen. Printed raw, they would act on the user's terminal.
  const std::string title = "x\033]0;PWNED\007", clear = "y\033[2J";
  // The same names as the messages must show them: ESC becomes the four characters \033 and BEL
  // becomes \a, with the rest unchanged.
  const std::string q_title = "x\\033]0;PWNED\\a", q_clear = "y\\033[2J";
  write_file(title + ".scr", sample_file());
  // A picture whose first text row holds every control byte as glyphs.
  write_file(clear + ".ans", text_bytes("\033[1;33mHi\033[30;1HBye"));
  write_file(title + ".src", text_bytes("screen 1\n"));
  // Covers names that open and names that don't, option values, unknown options and an unknown
  // command. The import of the .ans file succeeds but still prints a note with the name: its
  // cursor move to row 30 makes the picture taller than one screen of 25 rows.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* stream;  // where the quoted name shows
    std::string has;
  } cases[] = {
      {{"list", title + ".scr"}, 0, "out", q_title + ".scr: 3 records\n"},
      {{"list", clear + ".scr"}, 1, "err", "cannot open " + q_clear + ".scr:"},
      {{"decompile", title + ".scr", "-r", "9"}, 1, "err", q_title + ".scr has 3 records"},
      {{"decompile", title + ".scr", "-r", clear}, 2, "err", "not '" + q_clear + "'"},
      {{"show", title + ".scr", "7"}, 1, "err", q_title + ".scr has 3 records"},
      {{"export", title + ".scr", "-r", "5", "-o", "o.txt"}, 1, "err", q_title + ".scr has 3"},
      {{"export", title + ".scr", "-o", clear}, 2, "err", "from the name '" + q_clear + "'"},
      {{"compile", clear + ".src", "-o", "o.scr"}, 1, "err", "cannot open " + q_clear + ".src"},
      {{"compile", title + ".src", "-o", title + "/o.scr"},
       1,
       "err",
       "cannot write " + q_title + "/o.scr"},
      {{"compile", title + ".src", "-o", "o.scr"}, 1, "err", q_title + ".src:1:9: the source ends"},
      {{"import", clear + ".ans", "-o", "o.scr"}, 0, "err", q_clear + ".ans: note: 30 rows"},
      {{"import", title + ".txt", "-o", "o.scr"}, 1, "err", "cannot open " + q_title + ".txt"},
      {{"decompile", "--" + clear}, 2, "err", "unknown option --" + q_clear},
      {{"export", "--" + clear}, 2, "err", "unknown option --" + q_clear},
      {{title}, 2, "err", "unknown command '" + q_title + "'"},
  };
  for (const Case& c : cases) {
    Result r = scrtool(c.args);
    const std::string what = c.args[0] + " " + c.args.back();
    EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
    const std::string& text = std::string(c.stream) == "out" ? r.out : r.err;
    EXPECT_NE(text.find(c.has), std::string::npos) << what << ": " << text;
    // Both streams are searched, not just the one with the expected text, since a raw name could
    // slip out on the other. ESC and BEL are the control bytes these names contain.
    for (const std::string* stream : {&r.out, &r.err})
      EXPECT_EQ(stream->find_first_of("\033\007"), std::string::npos) << what << ": " << *stream;
  }
}

// Writes zeros into scrtool's standard input until it stops reading, and
// gives how many it took.
size_t zeros_taken(const std::vector<std::string>& args, Result* result) {
  int fds[2];
  // Without a pipe nothing was taken, and result keeps the values the caller gave it.
  if (::pipe(fds) != 0) return 0;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[0], 0);
    ::close(fds[0]);
    ::close(fds[1]);
    // Only standard error is captured; result->out is not filled, and the child's standard output
    // stays that of the test process.
    int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, 2);
    std::string binary = VEMRA_TEST_BINDIR "/scrtool";
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(fds[0]);
  ::signal(SIGPIPE, SIG_IGN);
  // SIGPIPE is ignored by now, so writing after the reader has gone returns -1 instead of killing
  // the test process. This is done after the fork, so this child keeps its own setting, but it
  // stays in force in the test process afterwards.
  static const char zeros[65536] = {};
  size_t written = 0;
  // Stops at the reader's end, or well past any sane source.
  while (written < (size_t{1} << 30)) {
    // The parent has closed its own reading end; if it were still open, the write would block on a
    // full pipe instead of failing once the child is gone. A write may be partial, so n is added
    // and not the size of the buffer. Bytes that were still in the pipe when the reader stopped
    // count as written, which makes the result an upper limit of what was read.
    ssize_t n = ::write(fds[1], zeros, sizeof zeros);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  ::close(fds[1]);
  // The writing end is closed before waiting. A child that reads to the end of its input would
  // otherwise wait for more while the parent waits for it.
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  result->status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  auto err = read_file(".err");
  result->err.assign(err.begin(), err.end());
  return written;
}

TEST(Scrtool, CompileRefusesWhatIsNoSourceWithoutReadingItAll) {
  TempDir dir;
  // /dev/zero has no newline and no end, so its first line would go on forever. 65536 bytes are
  // allowed, and the fault is placed at the first one beyond, column 65537.
  Result z = scrtool({"compile", "/dev/zero", "-o", "out.scr"});
  EXPECT_EQ(z.status, 1);
  EXPECT_EQ(z.err,
            "/dev/zero:1:65537: the line is longer than 65536 bytes: this is no screen source\n");
  EXPECT_FALSE(std::filesystem::exists("out.scr"));
  Result piped;
  size_t taken = zeros_taken({"compile", "-", "-o", "out.scr"}, &piped);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.err,
            "<stdin>:1:65537: the line is longer than 65536 bytes: this is no screen source\n");
  // 4 MiB is far above the 65536 bytes needed to see the fault, yet far below the 1 GiB at which
  // zeros_taken gives up, so a program that reads on is caught.
  EXPECT_LT(taken, size_t{4} << 20);  // the line, a buffer, a pipe's worth
  EXPECT_FALSE(std::filesystem::exists("out.scr"));
}

TEST(Scrtool, OneRecordOfABigFileIsReadAlone) {
  TempDir dir;
  // 30000 records, all holes but record 29999.
  constexpr long kRecords = 30000, kWanted = 29999;
  // Characters run from 32 to 231, so they fit in the low byte and none is 00h: no cell of this
  // record looks like the holes around it.
  auto one =
      make_record([](int r, int c) { return uint16_t(((r * 7 + c) % 200 + 32) | 0x1E << 8); });
  {
    std::FILE* f = std::fopen("big.scr", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(::ftruncate(::fileno(f), kRecords * 4000), 0);
    // Records count from 1, so record 29999 starts at 29998 * 4000 = 119992000. A record read one
    // place too early or too late would be all zeros and fail the comparisons.
    ASSERT_EQ(::pwrite(::fileno(f), one.data(), one.size(), (kWanted - 1) * 4000), 4000);
    std::fclose(f);
  }
  write_file("one.scr", one);
  // Reading the file whole would take 120 MB.
  constexpr long kMaxRssKb = 60 * 1024;
  // The limit is about half of the 120000000 bytes in the file, in the kilobytes that ru_maxrss
  // uses on Linux. That leaves room for the program itself but not for the whole file.
  Result d = scrtool({"decompile", "big.scr", "-r", std::to_string(kWanted), "-o", "big.src"});
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_LT(d.max_rss_kb, kMaxRssKb);
  ASSERT_EQ(scrtool({"decompile", "one.scr", "-r", "1", "-o", "one.src"}).status, 0);
  const std::string big_src = file_text("big.src"), one_src = file_text("one.src");
  // The first lines name different record numbers, 29999 and 1, so they are cut off; from the
  // first newline on, the two sources must be the same.
  EXPECT_EQ(big_src.substr(big_src.find('\n')), one_src.substr(one_src.find('\n')));
  EXPECT_EQ(big_src.substr(0, big_src.find('\n')), "# record 29999");

  // Without the SAUCE trailer a .bin export is just the 4000 bytes of the record and can be
  // compared directly.
  Result e =
      scrtool({"export", "big.scr", "-r", std::to_string(kWanted), "--no-sauce", "-o", "r.bin"});
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_LT(e.max_rss_kb, kMaxRssKb);
  EXPECT_EQ(read_file("r.bin"), one);

  // list has to go through all the records, not pick one, and is held to the same memory limit.
  // Its output is the heading and one line for each record, 30001 in all.
  Result l = scrtool({"list", "big.scr"});
  EXPECT_EQ(l.status, 0) << l.err;
  EXPECT_LT(l.max_rss_kb, kMaxRssKb);
  EXPECT_EQ(l.out.substr(0, l.out.find('\n')), "big.scr: 30000 records");
  EXPECT_EQ(std::count(l.out.begin(), l.out.end(), '\n'), kRecords + 1);
}

TEST(Scrtool, AStreamGivesWhatTheFileGives) {
  TempDir dir;
  write_file("s.scr", sample_file());
  auto cut = sample_file();
  cut.resize(8500);
  write_file("short.scr", cut);
  Result file = scrtool({"list", "s.scr"});
  // The process substitution makes standard input a pipe, which can't be seeked and has no size to
  // ask for. The headings differ in the name before the colon, so the comparison starts at the
  // colon.
  Result piped = shell("scrtool list - < <(cat s.scr)");
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out.substr(piped.out.find(':')), file.out.substr(file.out.find(':')));
  EXPECT_EQ(piped.out.substr(0, piped.out.find(':')), "standard input");
  // Record 3 of a pipe, and a partial record found only at its end.
  Result third = shell("cat s.scr | scrtool export - -r 3 --no-sauce -o r.bin");
  EXPECT_EQ(third.status, 0) << third.err;
  const auto sample = sample_file();
  EXPECT_EQ(read_file("r.bin"), std::vector<uint8_t>(sample.begin() + 8000, sample.end()));
  // The first two records are whole, yet got must stay empty: the partial third one is known only
  // when the pipe ends, so nothing may be written before that. A pipeline's status is that of its
  // last command, here scrtool.
  Result partial = shell("cat short.scr | scrtool decompile - -o /dev/stdout > got");
  EXPECT_EQ(partial.status, 1);
  EXPECT_NE(partial.err.find("record 3 has only 500 bytes"), std::string::npos) << partial.err;
  EXPECT_EQ(file_text("got"), "");
  Result to_file = shell("cat short.scr | scrtool decompile - -o new.src");
  EXPECT_EQ(to_file.status, 1);
  EXPECT_FALSE(std::filesystem::exists("new.src"));
  // The count in the message is known only after the stream has been read to its end.
  Result none = shell("cat s.scr | scrtool decompile - -r 4");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err, "scrtool: standard input has 3 records; there is no record 4\n");
}

}  // namespace
}  // namespace vemra::test
