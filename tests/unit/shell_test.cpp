// Shell to DOS: the reminder prompt, and screen, cursor, drive, directory and
// PROMPT given back afterwards.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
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

  shell_to_dos();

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

  shell_to_dos();

  EXPECT_TRUE(interp.commands.empty());
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(cursor(), std::make_pair(17, 33));
  EXPECT_EQ(pc::dos_get_drive(), 5);
  EXPECT_EQ(current_dir(), cwd);
  EXPECT_STREQ(pc::dos_getenv("PROMPT"), "$N$G");
}

TEST_F(ShellTest, InterpreterThatCannotStartChangesNothing) {
  TempDir dir;
  ::setenv("COMSPEC", (dir.path() + "/no-such-interpreter").c_str(), 1);
  ::setenv("PROMPT", "$P$G", 1);
  prepare_screen();
  auto before = screen_bytes();
  shell_to_dos();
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

}  // namespace
}  // namespace vemra::test
