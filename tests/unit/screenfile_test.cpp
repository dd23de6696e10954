#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "pc/pc_internal.h"
#include "screenlib/screenfile.h"
#include "screenlib/screenfile_internal.h"
#include "screenlib/video.h"

namespace vemra::test {
namespace {

std::vector<std::string> tried;
void record_try(const char* name) { tried.emplace_back(name); }

int open_descriptors() {
  int n = 0;
  for (auto it = std::filesystem::directory_iterator("/proc/self/fd");
       it != std::filesystem::directory_iterator(); ++it)
    ++n;
  return n;
}

class ScreenFileTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    snow_check = 0;
    if (const char* p = std::getenv("PATH")) saved_path_ = p;
    tried.clear();
    set_path_try_observer(record_try);
  }
  void TearDown() override {
    set_path_try_observer(nullptr);
    ::setenv("PATH", saved_path_.c_str(), 1);
    PcTest::TearDown();
  }
  // Record n of a file: every cell holds 'A' + n - 1, attribute n, and the
  // row in the high bits of the attribute so rows can be told apart.
  static std::vector<uint8_t> numbered(int records) {
    std::vector<uint8_t> bytes;
    for (int n = 1; n <= records; ++n) {
      auto rec = make_record([n](int r, int c) {
        return static_cast<uint16_t>(('A' + n - 1) | ((r * 3 + c) & 0x7F) << 8);
      });
      bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    return bytes;
  }
  static void fill_dots() {
    fill_screen([](int, int) { return 0x072E; });
  }

  std::string saved_path_;
  TempDir dir_;
  uint8_t image_[4000] = {};
};

TEST_F(ScreenFileTest, ReadScreenShowsTheRecordWhole) {
  auto bytes = numbered(3);
  write_file("S.SCR", bytes);
  locate(10, 10);
  read_screen("S.SCR", 2, image_);
  EXPECT_EQ(std::memcmp(image_, bytes.data() + 4000, 4000), 0);
  EXPECT_EQ(std::memcmp(screen(), bytes.data() + 4000, 4000), 0);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

TEST_F(ScreenFileTest, SynchronisedReadScreenWaitsOncePerCell) {
  write_file("S.SCR", numbered(1));
  snow_check = 1;
  pc::reset_counters();
  read_screen("S.SCR", 1, image_);
  EXPECT_EQ(pc::counters().interrupt_disables, 2000u);
  EXPECT_EQ(ch(25, 80), 'A');
  snow_check = 0;
}

TEST_F(ScreenFileTest, LoadScreenTouchesNeitherScreenNorCursor) {
  auto bytes = numbered(2);
  write_file("S.SCR", bytes);
  fill_dots();
  locate(7, 33);
  pc::reset_counters();
  load_screen("S.SCR", 2, image_);
  EXPECT_EQ(std::memcmp(image_, bytes.data() + 4000, 4000), 0);
  EXPECT_EQ(pc::counters().video_writes, 0u);
  EXPECT_EQ(text(12), std::string(80, '.'));
  EXPECT_EQ(cursor(), std::make_pair(7, 33));
}

// Each failure clears the screen, prints its two lines, closes the file and
// ends the program with status 1.
TEST_F(ScreenFileTest, BadFilesAndRecordNumbersAreFatal) {
  const std::string positioning = "There are not that many records in file: <S.SCR>";
  const std::string reading = "Unable to read attempted record in file: <S.SCR>";
  struct {
    int bytes;  // -1: no file
    int16_t record;
    std::string first, second;
  } cases[] = {
      {0, 1, reading, "Cannot continue...  Record number attempted: 1"},
      {4000, 2, reading, "Cannot continue...  Record number attempted: 2"},
      {6000, 2, reading, "Cannot continue...  Record number attempted: 2"},
      {8000, 3, reading, "Cannot continue...  Record number attempted: 3"},
      {8000, 32767, reading, "Cannot continue...  Record number attempted: 32767"},
      {4000, 0, positioning, "Cannot continue...  Record number attempted: 0"},
      {4000, -1, positioning, "Cannot continue...  Record number attempted: -1"},
      {4000, -32768, positioning, "Cannot continue...  Record number attempted: -32768"},
      {-1, 1, "Unable to open screen file: <S.SCR>", "Cannot continue..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes, record " + std::to_string(c.record));
    std::filesystem::remove("S.SCR");
    if (c.bytes >= 0) write_file("S.SCR", std::vector<uint8_t>(static_cast<size_t>(c.bytes), 1));
    fill_dots();
    int fds = open_descriptors();
    EXPECT_EQ(exit_status_of([&] { read_screen("S.SCR", c.record, image_); }), 1);
    EXPECT_EQ(open_descriptors(), fds);
    EXPECT_EQ(text(1, 1, static_cast<int>(c.first.size())), c.first);
    EXPECT_EQ(text(1, static_cast<int>(c.first.size()) + 1), std::string(80 - c.first.size(), ' '));
    EXPECT_EQ(text(2), std::string(80, ' '));
    EXPECT_EQ(text(3, 1, static_cast<int>(c.second.size())), c.second);
    EXPECT_EQ(text(4), std::string(80, ' '));
    EXPECT_EQ(text(25), std::string(80, ' '));
    EXPECT_EQ(attr(1, 1), 7);
  }
}

TEST_F(ScreenFileTest, EveryReadingOperationFailsTheSameWay) {
  write_file("S.SCR", numbered(1));
  EXPECT_EQ(exit_status_of([&] { load_screen("S.SCR", 2, image_); }), 1);
  EXPECT_EQ(exit_status_of([&] { read_window("S.SCR", 0, image_, 1, 1, 2, 2, 1, 1); }), 1);
  EXPECT_EQ(text(1, 1, 10), "There are ");
  EXPECT_EQ(exit_status_of([&] { explode_screen("MISSING.SCR", 1, image_); }), 1);
  EXPECT_EQ(text(1, 1, 41), "Unable to open screen file: <MISSING.SCR>");
}

TEST_F(ScreenFileTest, PathSearchTriesEachEntryInOrder) {
  struct {
    const char* path;  // nullptr: PATH not set
    std::vector<std::string> tries;
  } cases[] = {
      {"C:\\DOS;D:\\SCREENS\\", {"S.SCR", "C:\\DOS\\S.SCR", "D:\\SCREENS\\S.SCR"}},
      {"C:\\DOS;", {"S.SCR", "C:\\DOS\\S.SCR", "\\S.SCR"}},
      {"", {"S.SCR", "\\S.SCR"}},
      {"C:", {"S.SCR", "C:\\S.SCR"}},
      {";;", {"S.SCR", "\\S.SCR", "\\S.SCR", "\\S.SCR"}},
      {" a/b ;x", {"S.SCR", " a/b \\S.SCR", "x\\S.SCR"}},
      {nullptr, {"S.SCR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path ? c.path : "(unset)");
    if (c.path)
      ::setenv("PATH", c.path, 1);
    else
      ::unsetenv("PATH");
    for (int window = 0; window < 2; ++window) {
      tried.clear();
      int status = exit_status_of([&] {
        if (window)
          read_window_path("S.SCR", 1, image_, 1, 1, 1, 1, 1, 1);
        else
          read_screen_path("S.SCR", 1, image_);
      });
      EXPECT_EQ(status, 1);
      EXPECT_EQ(tried, c.tries);
      EXPECT_EQ(text(1, 1, 35), "Unable to open screen file: <S.SCR>");
    }
  }
}

TEST_F(ScreenFileTest, PathEntriesTooLongForThePathBufferAreSkipped) {
  // 65 characters and the NUL fill the buffer: a 59-character directory
  // with a backslash and "S.SCR" just fits, one more does not.
  std::string fits(59, 'd'), too_long(60, 'e'), huge(300, 'f');
  // A directory that ends in a backslash gets no second one, so it fits too.
  ::setenv("PATH", (huge + ";" + too_long + ";" + fits + ";" + fits + "\\;Q").c_str(), 1);
  EXPECT_EQ(exit_status_of([&] { read_screen_path("S.SCR", 1, image_); }), 1);
  std::vector<std::string> want = {"S.SCR", fits + "\\S.SCR", fits + "\\S.SCR", "Q\\S.SCR"};
  EXPECT_EQ(tried, want);
  EXPECT_EQ(text(1, 1, 35), "Unable to open screen file: <S.SCR>");
}

TEST_F(ScreenFileTest, PathSearchOpensTheFirstDirectoryThatHasTheFile) {
  auto bytes = numbered(4);
  std::filesystem::create_directory("DOS");
  std::filesystem::create_directory("SCREENS");
  write_file("SCREENS/S.SCR", bytes);
  ::setenv("PATH", "DOS;SCREENS\\", 1);
  fill_dots();
  read_window_path("S.SCR", 3, image_, 2, 5, 3, 8, 10, 20);
  EXPECT_EQ((std::vector<std::string>{"S.SCR", "DOS\\S.SCR", "SCREENS\\S.SCR"}), tried);
  EXPECT_EQ(text(10, 20, 23), "CCCC");
  EXPECT_EQ(attr(10, 20), bytes[8000 + cell_offset(2, 5) + 1]);
  EXPECT_EQ(text(11, 20, 23), "CCCC");
  EXPECT_EQ(ch(10, 19), '.');
  EXPECT_EQ(ch(12, 20), '.');

  // With the file in both, the earlier entry wins.
  write_file("DOS/S.SCR", numbered(2));
  tried.clear();
  read_screen_path("S.SCR", 2, image_);
  EXPECT_EQ((std::vector<std::string>{"S.SCR", "DOS\\S.SCR"}), tried);
  EXPECT_EQ(ch(1, 1), 'B');
  EXPECT_EQ(cursor(), std::make_pair(1, 1));

  // A file under its own name is taken without a search.
  write_file("S.SCR", numbered(1));
  tried.clear();
  read_screen_path("S.SCR", 1, image_);
  EXPECT_EQ(tried, std::vector<std::string>{"S.SCR"});
  EXPECT_EQ(ch(1, 1), 'A');
}

TEST_F(ScreenFileTest, ShippedFilesComeAfterThePathAndDirectoriesAreSkipped) {
  std::string saved_data = std::getenv("VEMRA_DATA_DIR") ? std::getenv("VEMRA_DATA_DIR") : "";
  std::filesystem::create_directory("data");
  std::filesystem::create_directory("A");
  std::filesystem::create_directory("B");
  std::filesystem::create_directory("A/S.SCR");  // a directory, not a screen file
  write_file("data/S.SCR", numbered(1));
  write_file("B/S.SCR", numbered(2));
  ::setenv("VEMRA_DATA_DIR", (dir_.path() + "/data").c_str(), 1);
  ::setenv("PATH", "A;B", 1);
  read_screen_path("S.SCR", 2, image_);
  EXPECT_EQ(ch(1, 1), 'B');
  EXPECT_EQ((std::vector<std::string>{"S.SCR", "A\\S.SCR", "B\\S.SCR"}), tried);
  // Without it on the PATH, the shipped file is read; a directory here under
  // the name does not stop that either.
  std::filesystem::create_directory("S.SCR");
  ::setenv("PATH", "A", 1);
  read_screen_path("S.SCR", 1, image_);
  EXPECT_EQ(ch(1, 1), 'A');
  read_screen("S.SCR", 1, image_);
  EXPECT_EQ(ch(1, 1), 'A');

  // Found nowhere: the screen says what the program always said, and the
  // note for after the exit names each place looked in.
  ::setenv("VEMRA_DATA_DIR", (dir_.path() + "/none").c_str(), 1);
  EXPECT_EQ(exit_status_of([&] { read_screen_path("S.SCR", 1, image_); }), 1);
  EXPECT_EQ(text(1, 1, 35), "Unable to open screen file: <S.SCR>");
  std::string note = pc::dos_exit_note();
  for (const std::string& place :
       {dir_.path() + "/S.SCR", dir_.path() + "/A/S.SCR",
        dir_.path() + "/none/S.SCR (the data directory, VEMRA_DATA_DIR)"})
    EXPECT_NE(note.find(place), std::string::npos) << place << " not in: " << note;
  ::setenv("VEMRA_DATA_DIR", saved_data.c_str(), 1);
}

// A screen file is a regular file: a FIFO is refused at once, with the first
// fatal message, however much it holds and whether or not anyone writes it
// (opening one with no writer would wait for ever). A device is refused too.
TEST_F(ScreenFileTest, FifoAndDeviceAreNoScreenFiles) {
  ASSERT_EQ(::mkfifo("PIPE.SCR", 0644), 0);
  // A writer holding a whole record in the FIFO: what a reading open would
  // then find and show.
  int writer = ::open("PIPE.SCR", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  auto rec = numbered(1);
  ASSERT_EQ(::write(writer, rec.data(), rec.size()), static_cast<ssize_t>(rec.size()));
  EXPECT_EQ(exit_status_of([&] { read_screen("pipe.scr", 1, image_); }), 1);
  EXPECT_EQ(text(1, 1, 38), "Unable to open screen file: <pipe.scr>");
  EXPECT_NE(std::string(pc::dos_exit_note()).find("/PIPE.SCR (a FIFO)"), std::string::npos)
      << pc::dos_exit_note();
  ::close(writer);
  EXPECT_EQ(exit_status_of([&] { load_screen("/dev/zero", 1, image_); }), 1);
  EXPECT_EQ(text(1, 1, 39), "Unable to open screen file: </dev/zero>");
}

// A control character in a name is written as an escape: on the console,
// where a carriage return or line feed would break the message, and in the
// note on standard error, where an escape sequence would reach the terminal.
TEST_F(ScreenFileTest, ControlCharactersInTheNameAreQuoted) {
  EXPECT_EQ(exit_status_of([&] { read_screen("x\033]0;PWNED\007\r.scr", 1, image_); }), 1);
  EXPECT_EQ(text(1, 1, 51), "Unable to open screen file: <x\\033]0;PWNED\\a\\r.scr>");
  EXPECT_EQ(text(3, 1, 17), "Cannot continue..");
  std::string note = pc::dos_exit_note();
  EXPECT_EQ(note.find('\033'), std::string::npos) << note;
  EXPECT_NE(note.find("screen file x\\033]0;PWNED\\a\\r.scr not found"), std::string::npos) << note;
  // Past the end of a file with such a name: the same quoting.
  write_file("b\bs.scr", numbered(1));
  EXPECT_EQ(exit_status_of([&] { read_screen("b\bs.scr", 2, image_); }), 1);
  EXPECT_EQ(text(1, 1, 51), "Unable to read attempted record in file: <b\\bs.scr>");
}

TEST_F(ScreenFileTest, EmptyPathEntryMeansTheRootDirectory) {
  // The caller's name may carry a directory part: from the root, this one
  // leads back into the test directory.
  write_file("S.SCR", numbered(2));
  std::string name = dir_.path().substr(1) + "/S.SCR";
  for (char& c : name)
    if (c == '/') c = '\\';
  ::setenv("PATH", "NOWHERE;", 1);
  read_screen_path(name.c_str(), 2, image_);
  EXPECT_EQ((std::vector<std::string>{name, "NOWHERE\\" + name, "\\" + name}), tried);
  EXPECT_EQ(ch(25, 80), 'B');
}

TEST_F(ScreenFileTest, WindowOfOneColumnCopiesOneCellPerRow) {
  write_file("S.SCR", numbered(1));
  fill_dots();
  read_window("S.SCR", 1, image_, 3, 7, 6, 7, 20, 80);
  for (int r = 20; r <= 23; ++r) {
    EXPECT_EQ(ch(r, 80), 'A');
    EXPECT_EQ(attr(r, 80), image_[cell_offset(3 + r - 20, 7) + 1]);
    EXPECT_EQ(ch(r, 79), '.');
    EXPECT_EQ(ch(r + 1, 1), '.');
  }
  EXPECT_EQ(ch(24, 80), '.');
  EXPECT_EQ(cursor(), std::make_pair(23, 80));
}

class ShowRegionTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    snow_check = 0;
    image_ = make_record(
        [](int r, int c) { return static_cast<uint16_t>(('a' + (c - 1) % 26) | (r & 0x7F) << 8); });
    fill_screen([](int, int) { return 0x072E; });
  }
  // Cells on screen that differ from the dots.
  static int changed_cells() {
    int n = 0;
    for (int i = 0; i < 4000; i += 2)
      if (screen()[i] != '.' || screen()[i + 1] != 7) ++n;
    return n;
  }
  std::vector<uint8_t> image_;
};

TEST_F(ShowRegionTest, OneRowRectangle) {
  show_region(image_.data(), 4, 3, 4, 6, 9, 30);
  EXPECT_EQ(text(9, 30, 33), "cdef");
  EXPECT_EQ(attr(9, 30), 4);
  EXPECT_EQ(changed_cells(), 4);
  EXPECT_EQ(cursor(), std::make_pair(9, 30));
}

TEST_F(ShowRegionTest, SpansPastColumn80ContinueOnTheNextRow) {
  show_region(image_.data(), 2, 1, 3, 10, 5, 75);
  EXPECT_EQ(text(5, 75, 80), "abcdef");
  EXPECT_EQ(text(6, 1, 4), "ghij");
  EXPECT_EQ(attr(6, 4), 2);
  // The second source row overwrites row 6 from column 75 and runs into row 7.
  EXPECT_EQ(text(6, 75, 80), "abcdef");
  EXPECT_EQ(attr(6, 75), 3);
  EXPECT_EQ(text(7, 1, 4), "ghij");
  EXPECT_EQ(changed_cells(), 20);
  EXPECT_EQ(cursor(), std::make_pair(6, 75));
}

TEST_F(ShowRegionTest, RowsBelowTheScreenAreDropped) {
  install_mono();  // its memory wraps at 4 KB, onto row 1
  fill_screen([](int, int) { return 0x072E; });
  show_region(image_.data(), 1, 1, 5, 80, 23, 1);
  for (int r = 23; r <= 25; ++r) {
    EXPECT_EQ(ch(r, 1), 'a');
    EXPECT_EQ(attr(r, 80), r - 22);
  }
  EXPECT_EQ(changed_cells(), 240);
  EXPECT_EQ(cursor(), std::make_pair(25, 1));

  // A span that starts on row 25 and runs past column 80 is cut there.
  fill_screen([](int, int) { return 0x072E; });
  show_region(image_.data(), 1, 1, 1, 20, 25, 71);
  EXPECT_EQ(text(25, 71, 80), "abcdefghij");
  EXPECT_EQ(changed_cells(), 10);
}

// Watches the screen each time the cursor moves to a new row start, which
// is where each rectangle copy begins a row.
struct LocateWatch : pc::HeadlessBackend {
  struct Seen {
    int row, col;
    std::vector<uint8_t> screen;
  };
  std::vector<Seen> seen;
  int last_row = 0, last_col = 0;  // the power-on cursor
  void charge(uint64_t) override {
    auto c = pc::cursor_state();
    if (c.row == last_row && c.col == last_col) return;
    last_row = c.row;
    last_col = c.col;
    const uint8_t* s = pc::video_memory(pc::displayed_segment());
    seen.push_back({c.row + 1, c.col + 1, std::vector<uint8_t>(s, s + 4000)});
  }
};

TEST_F(ShowRegionTest, ExplodeGrowsRectanglesFromTheCentreAndSparesRow25) {
  TempDir dir;
  write_file("E.SCR", image_);
  LocateWatch watch;
  pc::install_backend(&watch, pc::Settings{});
  fill_screen([](int, int) { return 0x072E; });
  std::vector<uint8_t> before(screen(), screen() + 4000);
  uint8_t image[4000];
  explode_screen("E.SCR", 1, image);

  struct Rect {
    int top, left, bottom, right;
  };
  const Rect steps[] = {{12, 40, 13, 43}, {11, 37, 14, 46}, {10, 34, 15, 49}, {9, 31, 16, 52},
                        {8, 28, 17, 55},  {7, 25, 18, 58},  {6, 22, 19, 61},  {5, 19, 20, 64},
                        {4, 16, 21, 67},  {3, 13, 22, 70},  {2, 10, 23, 73},  {1, 7, 24, 76},
                        {1, 1, 24, 80}};
  // The cursor visits each row of each rectangle at its left column, in order.
  std::vector<std::pair<int, int>> want_moves, moves;
  for (const Rect& s : steps)
    for (int r = s.top; r <= s.bottom; ++r) want_moves.emplace_back(r, s.left);
  for (const auto& s : watch.seen) moves.emplace_back(s.row, s.col);
  ASSERT_EQ(moves, want_moves);

  // When rectangle k + 1 begins, exactly rectangle k is on the screen.
  auto expected_after = [&](const Rect& s) {
    std::vector<uint8_t> e = before;
    for (int r = s.top; r <= s.bottom; ++r)
      for (int c = s.left; c <= s.right; ++c)
        for (int b = 0; b < 2; ++b) e[cell_offset(r, c) + b] = image_[cell_offset(r, c) + b];
    return e;
  };
  size_t at = 0;
  for (size_t k = 0; k + 1 < std::size(steps); ++k) {
    at += static_cast<size_t>(steps[k].bottom - steps[k].top + 1);
    ASSERT_EQ(watch.seen[at].screen, expected_after(steps[k])) << "after step " << k + 1;
  }
  EXPECT_EQ(std::vector<uint8_t>(screen(), screen() + 4000), expected_after(steps[12]));
  EXPECT_EQ(text(25), std::string(80, '.'));
  EXPECT_EQ(cursor(), std::make_pair(24, 1));
}

}  // namespace
}  // namespace vemra::test
