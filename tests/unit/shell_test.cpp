// Shell to DOS: the reminder prompt, and screen, cursor, drive, directory and
// PROMPT given back afterwards.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "painter_fixture.h"
#include "pc/pc_internal.h"
#include "screenlib/field.h"
#include "screenlib/shell.h"
#include "screenlib/video.h"

namespace vemra::test {
namespace {

const std::string kReminder = "Type Exit to return to Program$_$P$G";

std::vector<uint8_t> screen_bytes() {
  const uint8_t* v = pc::video_memory(pc::displayed_segment());
  return {v, v + pc::kScreenBytes};
}

uint16_t pattern(int r, int c) {
  return static_cast<uint16_t>(((r * 7 + c) & 0xFF) | (((r * 3 + c) & 0xFF) << 8));
}

std::string current_dir() {
  char buf[4096];
  EXPECT_TRUE(pc::dos_get_cwd(buf, sizeof buf));
  return buf;
}

// Stands in for the interpreter inside this process, the way DOS shares the
// drive and directory with the program it runs: it looks at what it was
// given, then changes drive and directory and scribbles over the screen.
class InterpreterInProcess : public pc::HeadlessBackend {
 public:
  int run_interpreter(const char* program) override {
    commands.emplace_back(program);
    const char* p = pc::dos_getenv("PROMPT");
    prompt_seen = p ? p : "(unset)";
    screen_was_clear = true;
    for (int i = 0; i < pc::kScreenBytes; i += 2) {
      const uint8_t* v = pc::video_memory(pc::kColourSegment);
      if (v[i] != ' ' || v[i + 1] != 7) screen_was_clear = false;
    }
    for (int i = 0; i < pc::kScreenBytes; ++i) pc::video_memory(pc::kColourSegment)[i] = 'X';
    pc::text_set_position(25, 80);
    pc::dos_set_drive(1);
    pc::dos_chdir("C:\\");
    return 42;
  }
  std::vector<std::string> commands;
  std::string prompt_seen;
  bool screen_was_clear = false;
};

class ShellTest : public PcTest {
 protected:
  InterpreterInProcess& in_process() {
    auto* backend = new InterpreterInProcess;
    backend_.reset(backend);
    pc::install_backend(backend, pc::Settings{});
    return *backend;
  }
  // A screen pattern and a cursor away from the corner, to be given back.
  void prepare_screen() {
    fill_screen(pattern);
    locate(17, 33);
  }
  // A small shell script as COMSPEC that writes the PROMPT it saw into a file
  // and changes its own directory.
  std::string write_script(const TempDir& dir) {
    std::string script = dir.path() + "/interp.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$PROMPT\" > '" << dir.path()
                          << "/seen'\ncd /\n";
    ::chmod(script.c_str(), 0755);
    return script;
  }
};

TEST_F(ShellTest, ScriptSeesReminderAndPromptComesBack) {
  TempDir dir;
  std::string script = write_script(dir);
  ::setenv("COMSPEC", script.c_str(), 1);
  ::setenv("PROMPT", "$P$G", 1);
  prepare_screen();
  auto before = screen_bytes();
  std::string cwd = current_dir();

  for (int round = 0; round < 2; ++round) {
    std::filesystem::remove(dir.path() + "/seen");
    shell_to_dos();
    auto seen = read_file(dir.path() + "/seen");
    EXPECT_EQ(std::string(seen.begin(), seen.end()), kReminder) << round;
    ASSERT_NE(pc::dos_getenv("PROMPT"), nullptr);
    EXPECT_STREQ(pc::dos_getenv("PROMPT"), "$P$G") << round;
    EXPECT_EQ(screen_bytes(), before) << round;
    EXPECT_EQ(cursor(), std::make_pair(17, 33)) << round;
    EXPECT_EQ(current_dir(), cwd) << round;
  }
  ASSERT_EQ(keys().commands_run().size(), 2u);
  EXPECT_EQ(keys().commands_run()[0], script);
}

TEST_F(ShellTest, EverythingComesBackAfterTheInterpreterChangedIt) {
  TempDir dir;
  auto& interp = in_process();
  ::setenv("COMSPEC", "/bin/sh", 1);
  ::setenv("PROMPT", "$P$G", 1);
  std::filesystem::create_directory(dir.path() + "/sub");
  ASSERT_EQ(pc::dos_chdir("sub"), 0);
  pc::dos_set_drive(4);
  prepare_screen();
  auto before = screen_bytes();
  std::string cwd = current_dir();

  // The interpreter's exit status is no failure.
  EXPECT_EQ(shell_to_dos(), ShellOutcome::ran);
  EXPECT_STREQ(shell_failure_text(), "");

  ASSERT_EQ(interp.commands.size(), 1u);
  EXPECT_EQ(interp.commands[0], "/bin/sh");
  EXPECT_TRUE(interp.screen_was_clear);
  EXPECT_EQ(interp.prompt_seen, kReminder);
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(cursor(), std::make_pair(17, 33));
  EXPECT_EQ(pc::dos_get_drive(), 4);
  EXPECT_EQ(current_dir(), cwd);
  EXPECT_STREQ(pc::dos_getenv("PROMPT"), "$P$G");
}

TEST_F(ShellTest, UnsetPromptComesBackEmpty) {
  auto& interp = in_process();
  ::setenv("COMSPEC", "/bin/sh", 1);
  ::unsetenv("PROMPT");
  shell_to_dos();
  EXPECT_EQ(interp.prompt_seen, kReminder);
  ASSERT_NE(pc::dos_getenv("PROMPT"), nullptr);
  EXPECT_STREQ(pc::dos_getenv("PROMPT"), "");
}

TEST_F(ShellTest, WithoutComspecNothingRunsAndAllIsRestored) {
  TempDir dir;
  auto& interp = in_process();
  ::unsetenv("COMSPEC");
  ::setenv("PROMPT", "$N$G", 1);
  pc::dos_set_drive(5);
  prepare_screen();
  auto before = screen_bytes();
  std::string cwd = current_dir();

  EXPECT_EQ(shell_to_dos(ShellNotice::by_caller), ShellOutcome::not_started);
  EXPECT_STREQ(shell_failure_text(), "No command interpreter is named: COMSPEC is not set.");

  EXPECT_TRUE(interp.commands.empty());
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(cursor(), std::make_pair(17, 33));
  EXPECT_EQ(pc::dos_get_drive(), 5);
  EXPECT_EQ(current_dir(), cwd);
  EXPECT_STREQ(pc::dos_getenv("PROMPT"), "$N$G");
}

TEST_F(ShellTest, InterpreterThatCannotStartIsReportedAndChangesNothing) {
  TempDir dir;
  std::string missing = dir.path() + "/no-such-interpreter";
  ::setenv("COMSPEC", missing.c_str(), 1);
  ::setenv("PROMPT", "$P$G", 1);
  prepare_screen();
  auto before = screen_bytes();
  // Told by the caller: nothing waits for a key here.
  EXPECT_EQ(shell_to_dos(ShellNotice::by_caller), ShellOutcome::not_started);
  EXPECT_EQ(std::string(shell_failure_text()),
            "The command interpreter could not be started: " + missing);
  EXPECT_EQ(keys().commands_run().size(), 1u);
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(cursor(), std::make_pair(17, 33));
  EXPECT_STREQ(pc::dos_getenv("PROMPT"), "$P$G");
}

TEST_F(ShellTest, LongPromptAndDeepDirectoryAreKeptWhole) {
  TempDir dir;
  auto& interp = in_process();
  ::setenv("COMSPEC", "/bin/sh", 1);
  std::string prompt;
  for (int i = 0; i < 40; ++i) prompt += "$P$G ";  // 200 characters
  ::setenv("PROMPT", prompt.c_str(), 1);
  std::string deep = dir.path();
  for (int i = 0; i < 6; ++i) deep += "/directory-level-" + std::to_string(i);
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  std::string cwd = current_dir();
  ASSERT_GT(cwd.size(), 61u);

  shell_to_dos();

  EXPECT_EQ(interp.prompt_seen, kReminder);
  ASSERT_NE(pc::dos_getenv("PROMPT"), nullptr);
  EXPECT_EQ(std::string(pc::dos_getenv("PROMPT")), prompt);
  EXPECT_EQ(current_dir(), cwd);
}

// The host names a directory with a backslash that its DOS name cannot tell
// from a separator; the interpreter, a process of its own, left the
// directory as it was, and the program stays in it.
TEST_F(ShellTest, DirectoryTheDosNameCannotSpellIsKept) {
  TempDir dir;
  std::string script = write_script(dir);
  ::setenv("COMSPEC", script.c_str(), 1);
  std::filesystem::create_directories(dir.path() + "/a/b");
  std::filesystem::create_directory(dir.path() + "/a\\b");
  std::filesystem::current_path(dir.path() + "/a\\b");

  shell_to_dos();

  EXPECT_EQ(std::filesystem::current_path().string(), dir.path() + "/a\\b");
}

// Where the user is told that the interpreter cannot be started: on the
// shell's own cleared screen (the field routines' Alt-1), or in the
// painter's message window (F5). The spy sees each screen waited on.
class ShellNoticeTest : public PainterTest {
 protected:
  void SetUp() override {
    PainterTest::SetUp();
    missing_ = dir_.path() + "/no-such-interpreter";
    ::setenv("COMSPEC", missing_.c_str(), 1);
    ::setenv("PROMPT", "$P$G", 1);
  }
  std::string sentence() const {
    return "The command interpreter could not be started: " + missing_;
  }
  // Rows 1 and 2 of a screen as one text, as a long line runs on; its
  // trailing blanks cut.
  static std::string top_text(const Screen& s) {
    std::string t = text_of(s, 1, 1, 80) + text_of(s, 2, 1, 80);
    return t.erase(t.find_last_not_of(' ') + 1);
  }
  // Rows from..to of a screen, each cut of its trailing blanks and joined by
  // one blank, so that a wrapped text reads as one.
  static std::string rows_joined(const Screen& s, int from, int to, int left, int right) {
    std::string all;
    for (int r = from; r <= to; ++r) {
      std::string t = text_of(s, r, left, right);
      t.erase(t.find_last_not_of(' ') + 1);
      size_t lead = t.find_first_not_of(' ');
      if (lead == std::string::npos) continue;
      if (!all.empty()) all += ' ';
      all += t.substr(lead);
    }
    return all;
  }
  std::string missing_;
};

TEST_F(ShellNoticeTest, ShellSaysOnItsClearedScreenAndWaitsForAKey) {
  fill_screen(pattern);
  locate(17, 33);
  Screen before = now();
  keys().add_key('q', 16);  // typed ahead: it must not end the notice unseen
  press({letter('x')}, 1.0);
  EXPECT_EQ(shell_to_dos(), ShellOutcome::not_started);

  ASSERT_FALSE(waits().empty());
  Screen told = waits().back();
  EXPECT_EQ(text_of(told, 1, 1, 46), sentence().substr(0, 46));
  EXPECT_EQ(top_text(told), sentence());
  EXPECT_EQ(text_of(told, 3, 1, 37), "Press a key to return to the program.");
  EXPECT_EQ(attr_at(told, 1, 1), 0x07);
  EXPECT_EQ(text_of(told, 25, 1, 80), std::string(80, ' ')) << "the rest of the screen is clear";
  EXPECT_EQ(keys().keys_left(), 0u);
  EXPECT_EQ(now(), before);
  EXPECT_EQ(cursor(), std::make_pair(17, 33));
  EXPECT_STREQ(pc::dos_getenv("PROMPT"), "$P$G");
}

TEST_F(ShellNoticeTest, AltOneInAFieldShowsTheNoticeAndTheFieldGoesOn) {
  char value[81] = "";
  press({pc::keys::alt_1, letter('x'), letter('A'), pc::keys::enter}, 1.0);
  EXPECT_EQ(input_field(value, " ", 3, 1, 20, "Name", 4, 1, 5, 15, 4, 7, 0, ' ', ""), 13);
  EXPECT_STREQ(value, "A") << "the key that closed the notice is not typed into the field";
  bool seen = false;
  for (const Screen& w : waits()) seen |= top_text(w) == sentence();
  EXPECT_TRUE(seen);
  EXPECT_EQ(text(3, 1, 4), "Name");
  EXPECT_EQ(text(4, 1, 1), "A");
}

TEST_F(ShellNoticeTest, PainterF5SaysItInItsMessageWindow) {
  keys_then({pk::f5, letter('x'), pk::esc});
  EXPECT_EQ(run_painter(), 0);
  auto w = waits();
  ASSERT_GE(w.size(), 3u);
  // Before F5, the window, and after it the painter's screen again.
  const Screen& box = w[1];
  EXPECT_EQ(cell_at(box, 9, 7) & 0xFF, 0xC9);
  EXPECT_EQ(attr_at(box, 9, 7), 0x4F);
  EXPECT_EQ(rows_joined(box, 10, 13, 8, 73), sentence() + " Press a key.");
  EXPECT_EQ(same_rows(w[2], w[0], 1, 25), "");
  EXPECT_EQ(text(1, 1, 1), " ") << "the key that closed the window typed nothing";
}

}  // namespace
}  // namespace vemra::test
