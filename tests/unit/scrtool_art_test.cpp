// scrtool import of several files and standard input, --append, the columns
// taken, export --tall, the sauce command, and show's answers for what it
// cannot show, as a user runs them.
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "scrtool_run.h"
#include "textart/textart.h"

namespace vemra::test {
namespace {

using Outcome = ScrtoolResult;

// Keeps the bytes one for one, zeros included, so that screen data can be compared, searched and
// printed on failure as a std::string.
std::string text_of(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }
// The inverse of text_of. A literal passed here becomes a std::string first and so ends at its
// first NUL; data with zero bytes would need an explicit length.
void put(const std::string& name, const std::string& bytes) {
  write_file(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}
std::string get(const std::string& name) { return text_of(read_file(name)); }

// One screen of 80 by 25 equal cells: 2000 pairs of glyph byte and attribute byte, 4000 bytes. A
// different glyph or attribute for each record lets a lost, doubled or swapped record show in a
// comparison.
std::string record_of(char glyph, uint8_t attr) {
  std::string r;
  // The braces matter: they make a string of the two characters, where parentheses would take the
  // glyph as a repeat count. An attribute above 7Fh may be negative as a char but keeps its bits.
  for (int i = 0; i < 2000; ++i) r += std::string{glyph, static_cast<char>(attr)};
  return r;
}

TEST(ScrtoolArt, SeveralInputsAndAppendKeepEveryRecord) {
  TempDir dir;
  put("a.ans", "\x1b[1;31mA");
  put("b.txt", "B\n");
  put("c.bin", record_of('C', 0x1E) + record_of('c', 0x2F));
  Outcome r = scrtool({"import", "a.ans", "b.txt", "c.bin", "-o", "all.scr"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string all = get("all.scr");
  // One record each from a.ans and b.txt and two from c.bin, in the order of the command line:
  // offsets 0, 4000 and 8000.
  ASSERT_EQ(all.size(), 4 * 4000u);
  // Bold red: red is 4 in the attribute byte and bold adds 8, which gives 0Ch. The plain text of
  // b.txt has no colours and gets 07h, light grey on black.
  EXPECT_EQ(all.substr(0, 2), "A\x0C");
  EXPECT_EQ(all.substr(4000, 2), "B\x07");
  EXPECT_EQ(all.substr(8000), record_of('C', 0x1E) + record_of('c', 0x2F));
  // The notes name their file.
  EXPECT_NE(r.err.find("scrtool: a.ans: note:"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("scrtool: b.txt: note:"), std::string::npos) << r.err;

  // --append: the records there stay byte for byte, the new ones follow.
  ::chmod("all.scr", 0640);
  // The mode was set to 0640 just before, so the check below sees whether appending gave the file
  // fresh permissions.
  r = scrtool({"import", "--append", "a.ans", "-o", "all.scr"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string more = get("all.scr");
  ASSERT_EQ(more.size(), 5 * 4000u);
  // The first 16000 bytes are the four old records. What follows must equal record 1, since both
  // come from a.ans.
  EXPECT_EQ(more.substr(0, 16000), all);
  EXPECT_EQ(more.substr(16000), all.substr(0, 4000));
  struct stat st;
  ASSERT_EQ(::stat("all.scr", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A new file is made; a file that is not whole records is left as it is.
  ASSERT_EQ(scrtool({"import", "--append", "b.txt", "-o", "new.scr"}).status, 0);
  // Record 2 of all.scr came from b.txt too, so its 4000 bytes are what a new file made from b.txt
  // alone must hold.
  EXPECT_EQ(get("new.scr"), all.substr(4000, 4000));
  // One whole record and 100 bytes more. Appending after them would put the new record off the
  // 4000-byte grid.
  put("odd.scr", std::string(4100, 'x'));
  r = scrtool({"import", "--append", "b.txt", "-o", "odd.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("odd.scr: 4100 bytes is not a whole number of 4000-byte records"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(get("odd.scr"), std::string(4100, 'x'));
  // One input that fails writes nothing at all.
  r = scrtool({"import", "--append", "a.ans", "missing.ans", "-o", "all.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(get("all.scr"), more);
}

TEST(ScrtoolArt, StandardInputIsToldByItsContent) {
  TempDir dir;
  // ESC[44m sets a blue background and leaves the foreground light grey, attribute 17h. The three
  // glyphs are a piece of double-line box in code page 437. The file name has no extension, and on
  // standard input no name is seen at all.
  put("art", "\x1b[44m\xC9\xCD\xBB");
  put("screen", record_of('s', 0x70));
  put("dos.nfo", "\xC9\xCD\xBB\r\n");
  // The same bytes come once from a redirected file and once through a pipe, which has no size and
  // cannot be sought in. Both must give the same screen.
  Outcome r = shell("scrtool import - -o a.scr < art && cat art | scrtool import - -o b.scr");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("<stdin>: note: read as ANSI"), std::string::npos) << r.err;
  EXPECT_EQ(get("a.scr").substr(0, 6), "\xC9\x17\xCD\x17\xBB\x17");
  EXPECT_EQ(get("b.scr"), get("a.scr"));
  // The second command reads dos.nfo twice, as standard input and by name. Its two records, at
  // offsets 0 and 4000, must therefore begin alike.
  r = shell("scrtool import - -o s.scr < screen && scrtool import - dos.nfo -o d.scr < dos.nfo");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get("s.scr"), record_of('s', 0x70));
  EXPECT_EQ(get("d.scr").substr(0, 6), "\xC9\x07\xCD\x07\xBB\x07");
  EXPECT_EQ(get("d.scr").substr(4000, 6), "\xC9\x07\xCD\x07\xBB\x07");
  // Standard input can be read to its end one time, so a second '-' is a usage error, status 2,
  // rather than an empty picture.
  r = scrtool({"import", "-", "-", "-o", "x.scr"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("only once"), std::string::npos) << r.err;
}

// A terminal on standard input is refused at once: nothing waits for a
// picture to be typed.
TEST(ScrtoolArt, TerminalOnStandardInputIsAClearError) {
  TempDir dir;
  // Both commands get a fresh terminal and are run by hand here, because the child's standard
  // input must be the terminal itself.
  for (const char* command : {"import", "show"}) {
    int master;
    // The child gets the new terminal as its standard input, output and error; the parent holds
    // the other end in master.
    pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::alarm(10);  // a hang ends as a failure
      // Standard error goes to a file so that the parent can read the message after the child has
      // ended. O_TRUNC drops what the previous command left there.
      int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      std::string binary = VEMRA_TEST_BINDIR "/scrtool";
      if (std::string(command) == "import")
        ::execl(binary.c_str(), "scrtool", "import", "-", "-o", "x.scr", nullptr);
      else
        ::execl(binary.c_str(), "scrtool", "show", "-", nullptr);
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(master);
    // The alarm set before execl stays pending in the new program, so one that waits for input is
    // killed by the signal and fails here. A failed execl ends with 127 and fails the status check
    // instead.
    ASSERT_TRUE(WIFEXITED(status)) << command << " did not end by itself";
    EXPECT_EQ(WEXITSTATUS(status), 2) << command;
    EXPECT_NE(get(".err").find("standard input is a terminal"), std::string::npos)
        << command << ": " << get(".err");
    EXPECT_FALSE(std::filesystem::exists("x.scr"));
  }
}

TEST(ScrtoolArt, ColumnsAndTheirBadValues) {
  TempDir dir;
  std::string wide;
  // Each column holds the last digit of its number, so a glyph tells which column it came from:
  // column 27 holds '7' and column 106 holds '6'.
  for (int col = 1; col <= 132; ++col) wide += static_cast<char>('0' + col % 10);
  // No line break stands between the two copies: the second row begins only because the picture
  // wraps at 132 columns.
  put("wide.ans", wide + wide);
  put("pic.xb", textart::export_xbin(textart::Record{}, {}));
  put("t.txt", "short\n");
  Outcome r = scrtool({"import", "wide.ans", "--columns", "132", "--from-column=27", "-o", "w.scr"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string w = get("w.scr");
  // From column 27 the screen shows columns 27 to 106. Cell 1 is thus '7', cell 80, at byte 158,
  // is '6', and row 2 starts at byte 160 with '7' again.
  EXPECT_EQ(w[0], '7');
  EXPECT_EQ(w[79 * 2], '6');
  EXPECT_EQ(w[160], '7');
  // Without --columns, the moves past column 80 suggest it.
  put("moves.ans", "\x1b[120CX");
  // The cursor moves 120 columns right from column 1, so the X lands in column 121, the width the
  // note suggests. It is a note and not an error: the status stays 0.
  r = scrtool({"import", "moves.ans", "-o", "m.scr"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("try --columns 121"), std::string::npos) << r.err;
  // Status 2 is for values that are wrong by themselves or against each other, such as column 101
  // of a width of 100. Status 1 is for what shows only against the picture: column 81 of wide.ans,
  // read at 80 columns when no width is given.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"--columns", "0"}, 2, "--columns takes a width from 1 to 65535, not '0'"},
      {{"--columns", "100000"}, 2, "--columns takes a width from 1 to 65535, not '100000'"},
      {{"--columns", "-3"}, 2, "not '-3'"},
      {{"--columns", "12x"}, 2, "not '12x'"},
      {{"--from-column", "0"}, 2, "--from-column takes a column from 1 to 65535, not '0'"},
      {{"--columns", "100", "--from-column", "101"}, 2, "past the width of 100 columns"},
      {{"--from-column", "81"}, 1, "wide.ans: --from-column 81 is past the picture's width"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"import", "wide.ans", "-o", "x.scr"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = scrtool(args);
    EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // No case may leave an output file. The name is the same throughout, so one wrongly written
    // file would fail the later cases too.
    EXPECT_FALSE(std::filesystem::exists("x.scr")) << c.message;
  }
  // An XBin header states the picture's own width, so a width from the command line is refused for
  // it.
  r = scrtool({"import", "pic.xb", "--columns", "90", "-o", "x.scr"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--columns is for ANSI and BIN pictures"), std::string::npos) << r.err;
  // The text is as wide as its longest line, "short", 5 columns. That is known only after reading
  // the file, hence status 1.
  r = scrtool({"import", "t.txt", "--from-column", "9", "-o", "x.scr"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("width of 5 columns"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists("x.scr"));
}

TEST(ScrtoolArt, ExportTallIsOnePicture) {
  TempDir dir;
  put("three.scr", record_of('a', 0x1E) + record_of('b', 0x2F) + record_of('c', 0x4E));
  // Each form is exported, then imported again into back.scr. The ASSERT on the import keeps a
  // failed pass from comparing the file an earlier form left behind.
  for (const char* out : {"tall.ans", "tall.xb", "tall.bin", "tall.utf8.ans"}) {
    Outcome r = scrtool({"export", "three.scr", "--tall", "-o", out});
    ASSERT_EQ(r.status, 0) << out << ": " << r.err;
    ASSERT_EQ(scrtool({"import", out, "-o", "back.scr"}).status, 0) << out;
    EXPECT_EQ(get("back.scr"), get("three.scr")) << out;
  }
  // A numbered name would mean that the screens were written as separate pictures.
  EXPECT_FALSE(std::filesystem::exists("tall-01.ans"));
  Outcome r = scrtool({"export", "three.scr", "--tall", "-o", "tall.png"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--tall"), std::string::npos) << r.err;
  // To standard output too: one picture.
  r = scrtool({"export", "three.scr", "--tall", "--no-sauce", "--format", "bin", "-o", "-"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without SAUCE a BIN picture is bare cells, glyph and attribute in turn, so three screens one
  // below the other are the very bytes of the screen file.
  EXPECT_EQ(r.out, get("three.scr"));
}

TEST(ScrtoolArt, SauceIsShownAndChangedInPlace) {
  TempDir dir;
  // Attribute 9Fh has its top bit set, which means a bright background under --ice and blinking
  // otherwise. The import at the end must bring that bit back.
  put("three.scr", record_of('a', 0x1E) + record_of('b', 0x9F));
  ASSERT_EQ(scrtool({"export", "three.scr", "--tall", "--ice", "--title", "Old title", "--author",
                     "Old author", "-o", "art.ans"})
                .status,
            0);
  const std::string before = get("art.ans");
  // The SAUCE record is the last 128 bytes of the file.
  const size_t record_at = before.size() - 128;
  Outcome r = scrtool({"sauce", "art.ans"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Two screens of 25 rows make the 50 lines. Flags 03h are bit 0, iCE colours, and the value 1 in
  // the letter spacing bits 1 and 2.
  for (const char* line : {"  Title:      Old title\n", "  Author:     Old author\n",
                           "  Data type:  1 (Character)\n", "  File type:  1 (ANSi)\n",
                           "  Width:      80 columns\n", "  Height:     50 lines\n",
                           "  Flags:      03h (iCE colours", "  Comments:   0\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;

  // The comment makes three lines of 64 bytes: "one", then 64 of the 70 x's, then the other 6.
  // With the 5 bytes of COMNT the file grows by 197.
  r = scrtool({"sauce", "art.ans", "--title", "Nächte", "--group", "G", "--comment",
               "one\n" + std::string(70, 'x')});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string after = get("art.ans");
  // Every byte before the SAUCE record is kept; the comment block comes
  // before the record, and the record changes in its fields only.
  ASSERT_EQ(after.size(), before.size() + 5 + 3 * 64);
  EXPECT_EQ(after.substr(0, record_at), before.substr(0, record_at));
  EXPECT_EQ(after.substr(record_at, 5), "COMNT");
  EXPECT_EQ(after.substr(record_at + 5, 64), "one" + std::string(61, ' '));
  EXPECT_EQ(after.substr(record_at + 5 + 64, 64), std::string(64, 'x'));
  EXPECT_EQ(after.substr(record_at + 5 + 128, 64), "xxxxxx" + std::string(58, ' '));
  // The record has moved back by the comment block, so it is taken from the new end. Within it the
  // title starts at byte 7, the author at 42, the group at 62 and the comment count is byte 104.
  std::string rec = after.substr(after.size() - 128), old = before.substr(record_at);
  // The title is stored in code page 437, where the a-umlaut is 84h, and padded to 35 bytes. The
  // literal is split because the 'c' would otherwise be read as another digit of the hex escape.
  EXPECT_EQ(rec.substr(7, 35), "N\x84" "chte" + std::string(29, ' '));
  EXPECT_EQ(rec.substr(42, 20), old.substr(42, 20));  // the author stays
  EXPECT_EQ(rec.substr(62, 20), "G" + std::string(19, ' '));
  EXPECT_EQ(rec[104], 3);
  // These three pieces are what is left of the record without title, author, group and comment
  // count. The date is among them: a change keeps the old one.
  EXPECT_EQ(rec.substr(0, 7) + rec.substr(82, 22) + rec.substr(105),
            old.substr(0, 7) + old.substr(82, 22) + old.substr(105));
  r = scrtool({"sauce", "art.ans"});
  EXPECT_NE(r.out.find("  Title:      Nächte\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Comments:   3\n    one\n"), std::string::npos) << r.out;
  // The comments taken away again: the file is as it was but for its title
  // and group.
  ASSERT_EQ(scrtool({"sauce", "art.ans", "--comment", "", "--title", "Old title", "--group", ""})
                .status,
            0);
  // An empty --comment removes the whole block and sets the count to 0, and an empty --group
  // leaves blanks, so the file shrinks back to the same bytes.
  EXPECT_EQ(get("art.ans"), before);
  // And it still reads as the picture it was.
  ASSERT_EQ(scrtool({"import", "art.ans", "-o", "back.scr"}).status, 0);
  EXPECT_EQ(get("back.scr"), get("three.scr"));

  // What it refuses, changing nothing.
  ::chmod("art.ans", 0444);
  put("plain.ans", "no sauce");
  // The limits come from the record: the author field has 20 bytes and the comment count is one
  // byte, at most 255. Those arguments fail with status 2, and a file that cannot be used gives 1.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"sauce", "art.ans", "--title", "x"}, 1, "cannot write art.ans: Permission denied"},
      {{"sauce", "plain.ans"}, 1, "plain.ans has no SAUCE record"},
      {{"sauce", "plain.ans", "--title", "x"}, 1, "has no SAUCE record to change"},
      {{"sauce", "missing.ans"}, 1, "cannot open missing.ans"},
      {{"sauce", "-"}, 2, "FILE cannot be '-'"},
      {{"sauce", "art.ans", "--author", std::string(21, 'a')}, 2, "at most 20 characters"},
      {{"sauce", "art.ans", "--comment", std::string(256, '\n')}, 2, "at most 255"},
  };
  for (const Case& c : cases) {
    r = scrtool(c.args);
    EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Checked after the whole table, so one refused command that wrote anyway is caught here.
  EXPECT_EQ(get("art.ans"), before);
  EXPECT_EQ(get("plain.ans"), "no sauce");
}

// show of what is no screen file names the command that takes it.
TEST(ScrtoolArt, ShowOfWhatIsNoScreenFileSaysWhatToRun) {
  TempDir dir;
  // The extension says nothing about the format, so the escape sequence in the content has to give
  // it away.
  put("art.dat", "\x1b[31mred art");
  put("menu.src", "# a source\nscreen 1 menu\n|x|\n");
  put("art.png", "\x89PNG");
  // The first two cases run the same command and look for two parts of its answer: what the file
  // is, and the command line that converts it.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"show", "art.dat"}, 1, "art.dat looks like ANSI art, not a screen file"},
      {{"show", "art.dat"}, 1, "scrtool import --format ansi art.dat -o FILE.scr"},
      {{"show", "menu.src"}, 1, "menu.src is a screen source: compile it first"},
      {{"show", "art.png"}, 2, "a PNG picture cannot be shown"},
      {{"show", "missing.ans"}, 1, "cannot open missing.ans"},
  };
  for (const Case& c : cases) {
    Outcome r = scrtool(c.args);
    EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // Text art is taken as import takes it: a screen past the picture is
  // named before any terminal is needed.
  put("one.ans", "x");
  // A single glyph still fills one screen of 25 rows, so screen 2 is the first one past the end.
  Outcome r = scrtool({"show", "one.ans", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the picture has 1 screen of 25 rows: there is no screen 2"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace vemra::test
