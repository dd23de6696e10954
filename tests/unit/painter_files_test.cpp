// The painter's file handling: saves in place, appends and refusals, loads,
// paging, the new screen, the text export, and the cases where the Part
// would have lost the user's picture.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>

#include "painter_fixture.h"

namespace vemra::test {
namespace {

constexpr pc::ScriptedKey kHome{0, pc::kScanHome}, kCtrlEnd{0, pc::kScanCtrlEnd};

class FilesTest : public PainterTest {
 protected:
  void SetUp() override {
    PainterTest::SetUp();
    pictures_ = write_pictures("THREE.SCR", 3);
  }

  // F10, a new name (or the one offered when empty), a screen number, Enter.
  void save_keys(const std::string& name, const std::string& number) {
    keys_then({pk::f10});
    dialog_keys(name, number);
  }
  void dialog_keys(const std::string& name, const std::string& number) {
    if (!name.empty()) {
      keys_then({kHome, kCtrlEnd});
      keys_then(typed(name));
    }
    keys_then({pk::enter});
    keys_then(typed(number));
    keys_then({pk::enter});
  }
  // Escape from the painter, answering No when it asks about the screen.
  void leave_without_saving() { keys_then({pk::esc, letter('N')}); }

  // A shipped vemra.scr of three screens in data/ (the data directory), and
  // the painter started in work/, where no file of that name is.
  void work_beside_shipped_vemra_scr() {
    std::filesystem::create_directory("data");
    write_pictures("data/vemra.scr", 3);
    std::filesystem::copy("QOR.SCR", "data/QOR.SCR");
    ::setenv("VEMRA_DATA_DIR", (dir_.path() + "/data").c_str(), 1);
    std::filesystem::create_directory("work");
    std::filesystem::current_path("work");
  }

  // The record the painter writes for a screen: row 25 blank in attribute 7.
  static Screen as_saved(Screen s) {
    for (int c = 1; c <= 80; ++c) {
      s[static_cast<size_t>(24 * 160 + (c - 1) * 2)] = ' ';
      s[static_cast<size_t>(24 * 160 + (c - 1) * 2 + 1)] = 7;
    }
    return s;
  }
  static Screen with_x_at_1_1(Screen s) {
    s[0] = 'X';
    s[1] = 7;
    return s;
  }
  static Screen record_of(const std::vector<uint8_t>& file, int n) {
    size_t at = static_cast<size_t>(n - 1) * 4000;
    if (file.size() < at + 4000) return {};
    return Screen(file.begin() + static_cast<long>(at),
                  file.begin() + static_cast<long>(at + 4000));
  }

  // The text inside a message box (rows 10-23, columns 9-72), its lines
  // joined by single blanks: a sentence wrapped over two lines reads whole.
  static std::string box_text(const Screen& s) {
    std::string all;
    for (int r = 10; r <= 23; ++r) {
      std::string line = text_of(s, r, 9, 72);
      size_t end = line.find_last_not_of(' ');
      if (end == std::string::npos) continue;
      size_t begin = line.find_first_not_of(' ');
      if (!all.empty()) all += ' ';
      all += line.substr(begin, end - begin + 1);
    }
    return all;
  }
  bool some_box_says(const std::string& words) const {
    for (const auto& s : waits())
      if (box_text(s).find(words) != std::string::npos) return true;
    return false;
  }

  // Runs `check` in a child process as an ordinary user (nobody, when the
  // tests run as root, who may open any file) and gives its exit status;
  // the child sees this fixture as it is, and the files it leaves are
  // checked here.
  int as_ordinary_user(const std::function<int()>& check) {
    ::chmod(dir_.path().c_str(), 0777);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
      int status = 99;
      if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (!nobody || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(98);
      }
      try {
        status = check();
      } catch (...) {
        status = 97;
      }
      ::_exit(status);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  }

  std::vector<Screen> pictures_;
};

TEST_F(FilesTest, SaveInPlaceAndAppendChangeOnlyTheirRecord) {
  for (int n : {2, 4}) {
    keys_then({letter('X')});
    save_keys("", std::to_string(n));
    keys_then({pk::esc});  // saved: leaves at once
    EXPECT_EQ(run_painter({"three.scr"}), 0);
    auto file = read_file("THREE.SCR");
    ASSERT_EQ(file.size(), static_cast<size_t>(n == 4 ? 16000 : 12000));
    EXPECT_EQ(same_rows(record_of(file, n), as_saved(with_x_at_1_1(pictures_[1])), 1, 25), "");
    for (int other : {1, 2, 3}) {
      if (other != n) {
        EXPECT_EQ(record_of(file, other), pictures_[static_cast<size_t>(other)]);
      }
    }
    EXPECT_STREQ(painter.file_name, "three.scr");  // as given; THREE.SCR is updated
    EXPECT_EQ(painter.record_no, n);
    EXPECT_EQ(painter.record_count, n == 4 ? 4 : 3);
    write_pictures("THREE.SCR", 3);
  }
}

TEST_F(FilesTest, PastTheEndIsRefusedAndOnLeavingTheDialogComesBack) {
  keys_then({letter('X')});
  save_keys("", "5");  // F10: the past-the-end window, and that is all
  keys_then({letter('k')});
  keys_then({pk::esc, letter('Y')});  // leaving: Yes, then 5 again, then 4
  keys_then({pk::enter});
  keys_then(typed("5"));
  keys_then({pk::enter, letter('k'), pk::enter});
  keys_then(typed("4"));
  keys_then({pk::enter});
  run_painter({"THREE.SCR"});
  EXPECT_GE(wait_showing(1, 1, 30, 7, 55, 8, 26), 0);
  auto file = read_file("THREE.SCR");
  ASSERT_EQ(file.size(), 16000u);
  EXPECT_EQ(record_of(file, 4), as_saved(with_x_at_1_1(pictures_[1])));
  EXPECT_EQ(keys().keys_left(), 0u);
}

TEST_F(FilesTest, NewNameShowsHintOneAndTakesOnlyScreenOne) {
  keys_then({letter('X')});
  save_keys("fresh.scr", "2");
  keys_then({letter('k')});  // past the end
  save_keys("fresh.scr", "1");
  keys_then({pk::esc});
  run_painter();
  auto w = waits();
  bool hint_seen = false;
  for (const auto& s : w)
    if (text_of(s, 14, 40, 40) == "1" && attr_at(s, 14, 40) == 0x30) hint_seen = true;
  EXPECT_TRUE(hint_seen);
  EXPECT_FALSE(std::filesystem::exists("FRESH.SCR")) << "the name is taken as typed";
  auto file = read_file("fresh.scr");
  ASSERT_EQ(file.size(), 4000u);
  Screen blank = make_record([](int, int) { return uint16_t(' ' | 7 << 8); });
  EXPECT_EQ(file, as_saved(with_x_at_1_1(blank)));
  EXPECT_STREQ(painter.file_name, "fresh.scr");
}

// A shorter hint after a longer one must not read as the longer number.
TEST_F(FilesTest, HintOfAnotherNameLeavesNoDigitOfTheLastOne) {
  write_pictures("TEN.SCR", 10);
  keys_then({letter('X'), pk::f10});
  keys_then(typed("ten.scr"));
  keys_then({pk::enter, letter('1'), pk::up, kHome, kCtrlEnd});
  keys_then(typed("fresh.scr"));
  keys_then({pk::enter, pk::esc});
  leave_without_saving();
  run_painter();
  // The waits in the number field (screen row 12), after each name.
  bool eleven = false, one = false;
  for (const auto& shot : shots()) {
    const Screen& s = shot.screen;
    if (!shot.poll || !shot.blocking || shot.cursor.row != 11) continue;
    if (text_of(s, 10, 28, 34) == "ten.scr") eleven = eleven || text_of(s, 14, 40, 44) == "11   ";
    if (text_of(s, 10, 28, 36) == "fresh.scr") {
      EXPECT_EQ(text_of(s, 14, 40, 44), "1    ");
      EXPECT_EQ(attr_at(s, 14, 41), 0x30);
      one = true;
    }
  }
  EXPECT_TRUE(eleven);
  EXPECT_TRUE(one);
}

TEST_F(FilesTest, RefusedNumberCreatesNoFile) {
  keys_then({letter('X')});
  save_keys("fresh.scr", "2");
  keys_then({letter('k'), pk::esc, letter('N')});
  run_painter();
  EXPECT_GE(wait_showing(1, 1, 30, 7, 55, 8, 26), 0);
  EXPECT_FALSE(std::filesystem::exists("fresh.scr"));
}

TEST_F(FilesTest, NumberFieldHoldsTheCursorUntilANumberOfOneOrMore) {
  keys_then({letter('X'), pk::f10, pk::enter, letter('0'), pk::enter});
  keys_then({kCtrlEnd, pk::enter});  // empty
  keys_then({pk::esc});              // cancelled: nothing written
  leave_without_saving();
  run_painter({"THREE.SCR"});
  // The waits after each Enter in the number field still have the cursor there.
  auto& all = shots();
  int in_number_field = 0;
  for (const auto& s : all)
    if (s.poll && s.blocking && s.cursor.row == 11 && s.cursor.col >= 33) ++in_number_field;
  EXPECT_GE(in_number_field, 4);
  EXPECT_EQ(read_file("THREE.SCR").size(), 12000u);
}

TEST_F(FilesTest, LoadScreenZeroGivesOneAndPastTheEndKeepsTheScreen) {
  keys_then({pk::f4, pk::enter, kCtrlEnd, letter('0'), pk::enter});
  keys_then({pk::f4, pk::enter, kCtrlEnd, letter('4'), pk::enter, letter('k')});
  keys_then({pk::alt_f10});
  run_painter({"THREE.SCR", "3"});
  EXPECT_EQ(painter.record_no, 1);
  EXPECT_EQ(same_rows(now(), pictures_[1], 1, 24), "");
  EXPECT_GE(wait_showing(1, 1, 30, 7, 55, 8, 26), 0);
  // Row 25 of the record loaded is no part of the picture: blank between
  // the status texts, not the record's own cells.
  EXPECT_EQ(text(25, 68, 79), " Screen: 1  ");
}

TEST_F(FilesTest, LoadedSavedRecordShowsBlanksBetweenTheStatusTexts) {
  save_keys("", "4");
  keys_then({pk::f4, pk::enter, kCtrlEnd, letter('4'), pk::enter, pk::alt_f10});
  run_painter({"THREE.SCR"});
  EXPECT_EQ(painter.record_no, 4);
  EXPECT_EQ(text(25, 1, 79),
            "Row=1   Col=1    COLOR   Rep   F1=Help   File: THREE.SCR            Screen: 4  ");
}

TEST_F(FilesTest, PagingStopsAtBothEndsAndOnANewFile) {
  keys_then({pk::pgup, pk::pgdn, pk::pgdn, pk::pgdn, pk::alt_f10});
  run_painter({"THREE.SCR"});
  EXPECT_EQ(painter.record_no, 3);
  EXPECT_EQ(same_rows(now(), pictures_[3], 1, 24), "");
  auto w = waits();
  ASSERT_EQ(w.size(), 5u);
  EXPECT_EQ(same_rows(w[1], pictures_[1], 1, 24), "") << "PgUp on record 1 does nothing";
  EXPECT_EQ(same_rows(w[2], pictures_[2], 1, 24), "");

  keys_then({pk::pgup, pk::pgdn, pk::alt_f10});
  run_painter();
  EXPECT_STREQ(painter.file_name, "New File");
}

TEST_F(FilesTest, NewScreenStartsBlank) {
  keys_then({pk::ins, pk::down, pk::f9, pk::alt_f10});
  run_painter({"THREE.SCR", "2"});
  EXPECT_STREQ(painter.file_name, "New File");
  EXPECT_EQ(painter.insert_mode, 0);
  EXPECT_EQ(painter.cur_row, 1);
  EXPECT_EQ(text(1), std::string(80, ' '));
  EXPECT_EQ(text(25, 48, 68), "New File             ");
  EXPECT_EQ(pc::cursor_state().start_line, 6);
}

// Nothing but screen.fil is left in the directory, and an earlier one's
// permissions stay.
static std::vector<std::string> directory_listing() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(FilesTest, ExportIsTheCharactersOfRows1To24) {
  write_file("screen.fil", std::vector<uint8_t>(5000, 'o'));
  ::chmod("screen.fil", 0640);
  auto listing = directory_listing();
  keys_then({letter('A'), pk::alt_f10, letter('N')});
  fill_screen([](int r, int c) { return uint16_t((r == 2 && c == 5 ? 0x01 : ' ') | 0x1F << 8); });
  run_painter();
  EXPECT_EQ(directory_listing(), listing);
  struct stat st;
  ASSERT_EQ(::stat("screen.fil", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  auto f = read_file("screen.fil");
  ASSERT_EQ(f.size(), 1969u);
  std::string first(f.begin(), f.begin() + 82);
  EXPECT_EQ(first, "A" + std::string(79, ' ') + "\r\n");
  EXPECT_EQ(f[1968], 26);
  EXPECT_EQ(f[82 * 23 + 80], 13);
  EXPECT_EQ(f[82 * 23 + 81], 10);
  EXPECT_EQ(text(25, 1, 4), "Row=") << "the screen is left as it is";
}

TEST_F(FilesTest, ExportThatCannotBeCreatedSaysSoAndStays) {
  ::mkdir("screen.fil", 0755);
  keys_then({pk::alt_f10, letter('k'), pk::esc});
  run_painter();
  int w = wait_showing(12, 17, 41, 20, 75, 8, 20);
  ASSERT_GE(w, 0);
  EXPECT_EQ(text_of(waits()[static_cast<size_t>(w)], 12, 24, 33), "SCREEN.FIL");
  EXPECT_TRUE(std::filesystem::is_directory("screen.fil"));
  EXPECT_EQ(text(25, 1, 80), std::string(80, ' ')) << "left later with Escape";
}

// A file-size limit cuts the export short: an earlier screen.fil stays as it
// was, no temporary file is left, and the painter says so and stays open.
TEST_F(FilesTest, ExportCutShortKeepsTheEarlierOne) {
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<uint8_t> good(kExportBytes, 'g');
  write_file("screen.fil", good);
  auto listing = directory_listing();
  struct rlimit old, limit;
  getrlimit(RLIMIT_FSIZE, &old);
  limit = old;
  limit.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  keys_then({pk::alt_f10, letter('k'), pk::esc});
  run_painter();
  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_TRUE(read_file("screen.fil") == good) << "screen.fil changed";
  EXPECT_EQ(directory_listing(), listing);
  EXPECT_TRUE(
      some_box_says("The text export screen.fil could not be written in full. "
                    "The screen.fil that was there is as it was."));
  EXPECT_EQ(keys().keys_left(), 0u) << "the painter stayed open until Escape";
}

// ---- the picture is never lost without the user saying so --------------------------

TEST_F(FilesTest, YesThenEscapeInTheSaveDialogKeepsThePainterOpen) {
  keys_then({letter('Q'), pk::esc, letter('Y'), pk::esc});  // leave: Yes, dialog Escape
  keys_then({letter('R'), pk::f9, letter('y'), pk::esc});   // new screen: the same
  keys_then({pk::pgdn, pk::esc});                           // paging: Escape at the question
  keys_then({pk::alt_f10, pk::esc});                        // export: Escape at the question
  keys_then({pk::esc, letter('n')});
  run_painter({"THREE.SCR"});
  EXPECT_EQ(painter.record_no, 1);
  EXPECT_STREQ(painter.file_name, "THREE.SCR");
  EXPECT_EQ(text(1, 1, 2), "QR");
  EXPECT_FALSE(std::filesystem::exists("screen.fil"));
  EXPECT_EQ(read_file("THREE.SCR").size(), 12000u);
  EXPECT_EQ(keys().keys_left(), 0u);
}

TEST_F(FilesTest, ExportAsksAboutAChangedScreen) {
  keys_then({letter('Q'), pk::alt_f10, letter('n')});
  run_painter();
  EXPECT_GE(wait_showing(12, 1, 41, 8, 75, 8, 20), 0);
  EXPECT_EQ(read_file("screen.fil").size(), 1969u);
}

TEST_F(FilesTest, PagingAfterYesPagesOnlyWhenTheSaveWasWritten) {
  keys_then({letter('Q'), pk::pgdn, letter('Y'), pk::esc});  // not saved: stays
  keys_then({pk::pgdn, letter('Y'), pk::enter});
  keys_then(typed("1"));
  keys_then({pk::enter});  // saved as 1, then pages to 2
  keys_then({pk::alt_f10});
  run_painter({"THREE.SCR"});
  EXPECT_EQ(painter.record_no, 2);
  EXPECT_EQ(same_rows(now(), pictures_[2], 1, 24), "");
  EXPECT_EQ(record_of(read_file("THREE.SCR"), 1)[0], 'Q');
}

// A write cut short by a file-size limit changes not one byte of the file:
// an append is cut off again, a partial record it overwrote comes back, and
// a file the save created is gone.
TEST_F(FilesTest, ShortWriteLeavesTheFileAsItWas) {
  std::signal(SIGXFSZ, SIG_IGN);
  std::vector<uint8_t> three = read_file("THREE.SCR");
  std::vector<uint8_t> with_tail = three;
  for (int i = 0; i < 1000; ++i) with_tail.push_back(static_cast<uint8_t>('t' + i % 3));
  struct Case {
    const char* name;
    std::vector<uint8_t> before;  // empty: no such file
    const char* number;
    rlim_t limit;
  } cases[] = {
      {"THREE.SCR", three, "4", 13000},     // the append falls short
      {"THREE.SCR", three, "4", 12000},     // the append writes nothing
      {"TAIL.SCR", with_tail, "4", 14500},  // over a partial record
      {"FRESH.SCR", {}, "1", 1000},         // a new file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " limit " + std::to_string(c.limit));
    std::memset(&painter, 0, sizeof painter);
    if (!c.before.empty()) write_file(c.name, c.before);
    struct rlimit old, limit;
    getrlimit(RLIMIT_FSIZE, &old);
    limit = old;
    limit.rlim_cur = c.limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    size_t from = waits().size();
    keys_then({letter('Q')});
    save_keys(c.name, c.number);
    keys_then({letter('k'), pk::esc, letter('N')});
    run_painter();
    setrlimit(RLIMIT_FSIZE, &old);
    if (c.before.empty()) {
      EXPECT_FALSE(std::filesystem::exists(c.name));
    } else {
      EXPECT_TRUE(read_file(c.name) == c.before) << "the file changed";
    }
    bool told = false;
    auto w = waits();
    for (size_t i = from; i < w.size(); ++i)
      if (box_text(w[i]).find("the file is as it was") != std::string::npos) told = true;
    EXPECT_TRUE(told);
    EXPECT_EQ(text(1, 1, 1), "Q");
    EXPECT_STREQ(painter.file_name, "New File");
  }
}

// A file that exists but cannot be opened for update is never created anew
// (which would wipe it): the "cannot be opened for writing" window, for
// every screen number, and on leaving the painter stays open after a key.
TEST_F(FilesTest, FileThatCannotBeUpdatedIsLeftAlone) {
  struct Case {
    mode_t mode;
    const char* number;
    bool leaving;  // Escape and Yes, not F10
  } cases[] = {
      {0222, "1", false}, {0222, "3", false}, {0444, "1", false},
      {0444, "2", false}, {0444, "4", false}, {0444, "2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " screen " + c.number + (c.leaving ? " leaving" : ""));
    write_pictures("THREE.SCR", 3);
    std::vector<uint8_t> before = read_file("THREE.SCR");
    ::chmod("THREE.SCR", c.mode);
    int status = as_ordinary_user([&] {
      keys_then({letter('X')});
      if (c.leaving) {
        keys_then({pk::esc, letter('Y')});
        dialog_keys("three.scr", c.number);
      } else {
        save_keys("three.scr", c.number);
      }
      keys_then({letter('k'), pk::esc, letter('N')});
      run_painter();
      int w = wait_showing(12, 17, 41, 20, 75, 8, 20);
      if (w < 0) return 1;
      if (text_of(waits()[static_cast<size_t>(w)], 12, 24, 32) != "three.scr") return 2;
      if (wait_showing(1, 1, 30, 7, 55, 8, 26) >= 0) return 3;  // past the end
      return keys().keys_left() == 0 ? 0 : 4;
    });
    ::chmod("THREE.SCR", 0644);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(read_file("THREE.SCR") == before) << "the file changed";
  }
}

// Only a regular file is a screen file to write: a directory, a FIFO (which
// would take the record and keep nothing) and a device are refused with the
// window that names them, and stay as they were.
TEST_F(FilesTest, NoRegularFileIsNoScreenFileToWrite) {
  ::mkdir("PICS.SCR", 0755);
  ASSERT_EQ(::mkfifo("pipe.scr", 0644), 0);
  for (const char* name : {"PICS.SCR", "pipe.scr", "/dev/full"}) {
    SCOPED_TRACE(name);
    std::memset(&painter, 0, sizeof painter);
    spy_->shots.clear();
    keys_then({letter('Q')});
    save_keys(name, "1");
    keys_then({letter('k'), pk::esc, letter('N')});
    run_painter();
    int w = wait_showing(12, 17, 41, 20, 75, 8, 20);
    ASSERT_GE(w, 0);
    const int last = 23 + static_cast<int>(std::strlen(name));
    EXPECT_EQ(text_of(waits()[static_cast<size_t>(w)], 12, 24, last), name);
    EXPECT_EQ(text(1, 1, 1), "Q");
    EXPECT_STREQ(painter.file_name, "New File");
  }
  EXPECT_TRUE(std::filesystem::is_directory("PICS.SCR"));
  EXPECT_TRUE(std::filesystem::is_fifo("pipe.scr"));
}

// The shipped files are read from the data directory, but a save goes where
// the user is: a file of the same name is created here.
TEST_F(FilesTest, SaveUnderAShippedNameCreatesTheFileHere) {
  work_beside_shipped_vemra_scr();
  keys_then({letter('Q')});
  save_keys("vemra.scr", "1");
  keys_then({pk::esc});
  run_painter();
  std::filesystem::current_path(dir_.path());
  auto mine = read_file("work/vemra.scr");
  ASSERT_EQ(mine.size(), 4000u);
  EXPECT_EQ(mine[0], 'Q');
  auto shipped = read_file("data/vemra.scr");
  ASSERT_EQ(shipped.size(), 12000u);
  EXPECT_EQ(record_of(shipped, 1), pictures_[1]);
}

// The hint counts the file the save writes here, not the shipped one that
// reading the same name finds.
TEST_F(FilesTest, HintOfAShippedNameCountsTheFileHere) {
  work_beside_shipped_vemra_scr();
  keys_then({letter('Q'), pk::f10});
  keys_then(typed("vemra.scr"));
  keys_then({pk::enter, pk::esc});
  leave_without_saving();
  run_painter();
  std::filesystem::current_path(dir_.path());
  bool seen = false;
  for (const auto& shot : shots()) {
    // The waits in the number field (screen row 12, from column 34).
    if (!shot.poll || !shot.blocking || shot.cursor.row != 11 || shot.cursor.col < 33) continue;
    EXPECT_EQ(text_of(shot.screen, 14, 40, 44), "1    ");
    seen = true;
  }
  EXPECT_TRUE(seen);
}

TEST_F(FilesTest, LongPathFromTheCommandLineIsSavedUnderItsWholeName) {
  std::string dir = dir_.path() + "/a-directory-with-a-rather-long-name";
  std::filesystem::create_directory(dir);
  std::string path = dir + "/pictures.scr";
  write_pictures(path, 1);
  keys_then({letter('Q')});
  save_keys("", "1");
  keys_then({pk::esc});
  run_painter({path});
  auto file = read_file(path);
  ASSERT_EQ(file.size(), 4000u);
  EXPECT_EQ(file[0], 'Q');
  EXPECT_EQ(text(25, 1, 80), std::string(80, ' ')) << "row 25 is blank after Escape";
}

// Row 25 of a record is no part of the picture: wherever a record is
// loaded (the command line, paging, the load dialog) the status line is
// drawn over a blank row in its own colours, with the name as it was typed.
TEST_F(FilesTest, LoadedRecordsRow25NeverShowsUnderTheStatusLine) {
  keys_then({pk::pgdn});
  keys_then({pk::f4, kHome, kCtrlEnd});
  keys_then(typed("three.scr"));
  keys_then({pk::enter, kCtrlEnd, letter('1'), pk::enter, pk::alt_f10});
  run_painter({"THREE.SCR", "2"});
  struct {
    int record;
    const char* status;
  } loads[] = {
      {2, "Row=1   Col=1    COLOR   Rep   F1=Help   File: THREE.SCR            Screen: 2  "},
      {3, "Row=1   Col=1    COLOR   Rep   F1=Help   File: THREE.SCR            Screen: 3  "},
      {1, "Row=1   Col=1    COLOR   Rep   F1=Help   File: three.scr            Screen: 1  "},
  };
  size_t from = 0;
  auto w = waits();
  for (const auto& load : loads) {
    SCOPED_TRACE("record " + std::to_string(load.record));
    while (from < w.size() &&
           same_rows(w[from], pictures_[static_cast<size_t>(load.record)], 1, 24) != "")
      ++from;
    ASSERT_LT(from, w.size());
    EXPECT_EQ(text_of(w[from], 25, 1, 80), std::string(load.status) + " ");
    for (int c = 1; c <= 80; ++c) {
      if (c < 18 || c > 22) {
        EXPECT_EQ(attr_at(w[from], 25, c), 0x70) << "column " << c;
      }
    }
  }
  EXPECT_STREQ(painter.file_name, "three.scr");
}

// A FIFO typed in the load dialog is refused at once with the window that
// the file cannot be opened, and the painter goes on with its screen.
TEST_F(FilesTest, LoadDialogRefusesAFifoAndGoesOn) {
  ASSERT_EQ(::mkfifo("pipe.scr", 0644), 0);
  // Someone writing a record into it: what an open that waits would read.
  int writer = ::open("pipe.scr", O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  std::vector<uint8_t> other(4000, 'F');
  ASSERT_EQ(::write(writer, other.data(), other.size()), 4000);
  keys_then({pk::f4, kHome, kCtrlEnd});
  keys_then(typed("pipe.scr"));
  keys_then({pk::enter, pk::enter, letter('k'), letter('Z'), pk::alt_f10, letter('n')});
  run_painter({"THREE.SCR", "2"});
  ::close(writer);
  EXPECT_GE(wait_showing(1, 1, 1, 7, 29, 8, 25), 0);
  EXPECT_EQ(text(1, 1, 1), "Z");
  EXPECT_EQ(same_rows(now(), pictures_[2], 2, 24), "");
  EXPECT_STREQ(painter.file_name, "THREE.SCR");
  EXPECT_EQ(painter.record_no, 2);
}

// A name given for a file that is not there yet is the one the first save
// offers, and the save creates it under that name.
TEST_F(FilesTest, MissingFileNamedAtStartIsCreatedByTheFirstSave) {
  keys_then({letter('k'), letter('X')});
  save_keys("", "1");
  keys_then({pk::esc});
  run_painter({"Mine.scr"});
  auto file = read_file("Mine.scr");
  ASSERT_EQ(file.size(), 4000u);
  EXPECT_EQ(file[0], 'X');
  EXPECT_STREQ(painter.file_name, "Mine.scr");
}

// A path as long as the host takes, far past 1024 characters, is read,
// shown by its end, and saved under its whole name.
TEST_F(FilesTest, PathPastAThousandCharactersIsReadAndSaved) {
  std::string dir = dir_.path();
  while (dir.size() < 1500) dir += "/" + std::string(120, 'd');
  std::filesystem::create_directories(dir);
  std::string path = dir + "/Deep.scr";
  auto pics = write_pictures(path, 2);
  keys_then({letter('Q')});
  save_keys("", "2");
  keys_then({pk::esc});
  run_painter({path, "2"});
  ASSERT_GE(waits().size(), 1u);
  EXPECT_EQ(same_rows(waits()[0], pics[2], 1, 24), "");
  EXPECT_EQ(text_of(waits()[0], 25, 42, 75), "File: ...ddddddddd/Deep.scrScreen:");
  auto file = read_file(path);
  ASSERT_EQ(file.size(), 8000u);
  EXPECT_EQ(file[4000], 'Q');
  EXPECT_EQ(record_of(file, 1), pics[1]);
}

// A save takes the file's lock. Held by another program for longer than a
// save takes, the save says so and writes nothing; a lock held as briefly
// as another painter's save is waited for. The file is whole after both.
TEST_F(FilesTest, SaveTakesTheFilesLock) {
  std::vector<uint8_t> before = read_file("THREE.SCR");
  int holder = ::open("THREE.SCR", O_RDONLY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  keys_then({letter('X')});
  save_keys("", "1");
  keys_then({letter('k'), pk::esc, letter('N')});
  run_painter({"THREE.SCR"});
  EXPECT_TRUE(some_box_says("The file is locked: another program is writing it."));
  EXPECT_TRUE(read_file("THREE.SCR") == before) << "written under another's lock";
  ::close(holder);

  // Another process saves screen 3 under the lock, briefly, while this
  // painter saves screen 1.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    int fd = ::open("THREE.SCR", O_RDWR);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    if (::write(ready[1], "x", 1) != 1) ::_exit(2);
    ::usleep(100 * 1000);
    std::vector<uint8_t> other(4000, 'C');
    if (::pwrite(fd, other.data(), other.size(), 8000) != 4000) ::_exit(3);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  std::memset(&painter, 0, sizeof painter);
  spy_->shots.clear();
  keys_then({letter('X')});
  save_keys("", "1");
  keys_then({pk::esc});
  run_painter({"THREE.SCR"});
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(some_box_says("The file is locked"));
  auto file = read_file("THREE.SCR");
  ASSERT_EQ(file.size(), 12000u);
  EXPECT_EQ(file[0], 'X');
  EXPECT_EQ(record_of(file, 2), pictures_[2]);
  EXPECT_EQ(record_of(file, 3), Screen(4000, 'C'));
}

}  // namespace
}  // namespace vemra::test
