// The terminal backend on a pseudo-terminal: what reaches the terminal at
// start, while painting and at exit, and the locale check.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "pc/pc_internal.h"
#include "sample_screens.h"
#include "terminal/render.h"
#include "terminal/terminal.h"
#include "terminal/terminal_signals.h"

namespace vemra::test {
namespace {

using pc::Renderer;

// ---- the terminal backend on a pty --------------------------------------------

// Reads everything the terminal receives.
class PtyReader {
 public:
  explicit PtyReader(int master) : master_(master), thread_([this] { run(); }) {}
  ~PtyReader() {
    stop_ = true;
    thread_.join();
  }
  // Waits until nothing more arrives, then hands over what came so far.
  std::string take() {
    size_t last = SIZE_MAX;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
      std::lock_guard<std::mutex> lock(mutex_);
      if (bytes_.size() == last) break;
      last = bytes_.size();
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string out;
    out.swap(bytes_);
    return out;
  }

 private:
  void run() {
    while (!stop_) {
      struct pollfd p = {master_, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) continue;
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_.append(buf, static_cast<size_t>(n));
    }
  }
  int master_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string bytes_;
  std::thread thread_;
};

bool same_termios(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST(TerminalOnPty, PaintsWithinBudgetAndGivesTheTerminalBack) {
  for (const char* term : {"tmux-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    setenv("TERM", term, 1);
    unsetenv("COLORTERM");
    setenv("VEMRA_PALETTE", "terminal", 1);
    int master, slave;
    struct winsize ws = {25, 80, 0, 0};
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    {
      PtyReader reader(master);
      pc::TerminalBackend backend("test", slave, slave);
      pc::install_backend(&backend, pc::settings_from_environment());
      std::string error;
      ASSERT_TRUE(backend.start(&error)) << error;
      std::string setup = reader.take();
      EXPECT_NE(setup.find("\x1b[?1049h"), std::string::npos);  // alternate screen
      EXPECT_NE(setup.find("\x1b[>4;1m"), std::string::npos);   // modifyOtherKeys
      EXPECT_NE(setup.find("\x1b[>1u"), std::string::npos);     // kitty flag 1
      // metaSendsEscape is saved before it is turned on, and given back as
      // the user had it (XTSAVE, XTRESTORE), not simply turned off.
      size_t save = setup.find("\x1b[?1036s"), on = setup.find("\x1b[?1036h");
      EXPECT_NE(save, std::string::npos);
      EXPECT_LT(save, on);
      termios raw;
      ASSERT_EQ(tcgetattr(slave, &raw), 0);
      EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);

      uint8_t* mem = pc::video_memory(pc::kColourSegment);
      samples::form_screen(mem);
      pc::bios_set_cursor_pos(5, 20);
      backend.redraw();
      std::string form = reader.take();
      EXPECT_LE(form.size(), std::string(term) == "tmux-256color" ? 3340u : 2400u);
      EXPECT_NE(form.find("Mailing"), std::string::npos);
      for (int i = 0; i < 3; ++i) {
        samples::put(mem, 5, 20 + i, static_cast<uint8_t>('x'), 0x30);
        pc::bios_set_cursor_pos(5, static_cast<uint8_t>(21 + i));
        backend.present(true);
        std::string typed = reader.take();
        EXPECT_LE(typed.size(), 20u);
        EXPECT_NE(typed.find('x'), std::string::npos);
      }
      backend.stop();
      std::string leave = reader.take();
      EXPECT_NE(leave.find("\x1b[<u"), std::string::npos);
      EXPECT_NE(leave.find("\x1b[>4m"), std::string::npos);
      EXPECT_LT(leave.find("\x1b[?1036l"), leave.find("\x1b[?1036r"));
      EXPECT_NE(leave.find("\x1b[?1036r"), std::string::npos);
      EXPECT_NE(leave.find("\x1b[?1049l"), std::string::npos);
      pc::install_backend(nullptr, pc::Settings{});
    }
    termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_TRUE(same_termios(before, after));
    close(slave);
    close(master);
  }
}

// Runs a program on a pty of 80 x 25 that starts the backend, paints the
// form, then ends through dos_exit, the screen cleared first or not; hands
// back everything the terminal received.
// A late Ctrl-\ from the line discipline comes with a flush of the output
// the terminal has not read yet: the picture that flush took is drawn whole
// again, after the run of such signals is over.
TEST(TerminalOnPty, OutputFlushedWithALateSignalIsDrawnAgain) {
  setenv("TERM", "xterm-256color", 1);
  unsetenv("COLORTERM");
  int master, slave;
  struct winsize ws = {25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  {
    PtyReader reader(master);
    pc::TerminalBackend backend("test", slave, slave);
    pc::install_backend(&backend, pc::settings_from_environment());
    std::string error;
    ASSERT_TRUE(backend.start(&error)) << error;
    samples::form_screen(pc::video_memory(pc::kColourSegment));
    backend.redraw();
    ASSERT_NE(reader.take().find("Mailing"), std::string::npos);
    // Nothing changed: a poll sends nothing.
    backend.poll_keys(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    backend.poll_keys(false);
    EXPECT_EQ(reader.take().find("Mailing"), std::string::npos);
    // As the late signal's handler leaves it: drawn again, once its time
    // has come.
    pc::tty::g_output_flushed = 1;
    backend.poll_keys(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    backend.poll_keys(false);
    EXPECT_NE(reader.take().find("Mailing"), std::string::npos);
    backend.stop();
    reader.take();
    pc::install_backend(nullptr, pc::Settings{});
  }
  close(slave);
  close(master);
}

std::string run_to_exit(const char* term, bool clear_first) {
  int master, slave;
  struct winsize ws = {25, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    close(master);
    setenv("TERM", term, 1);
    unsetenv("COLORTERM");
    setenv("VEMRA_PALETTE", "terminal", 1);
    static pc::TerminalBackend backend("test", slave, slave);
    pc::install_backend(&backend, pc::settings_from_environment());
    std::string error;
    if (!backend.start(&error)) _exit(3);
    samples::form_screen(pc::video_memory(pc::kColourSegment));
    pc::bios_set_cursor_pos(5, 20);
    backend.present(true);
    if (clear_first) pc::text_clear_screen();
    pc::dos_exit(0);
  }
  close(slave);
  std::string bytes;
  for (;;) {
    struct pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buf[4096];
    ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;  // EIO once the program has gone
    bytes.append(buf, static_cast<size_t>(n));
  }
  int status = -1;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return bytes;
}

size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// From start to end a program sends its pictures and the set-up and
// restore sequences: no blank frame before the first picture, no frame on
// the alternate screen at exit; the last screen is left on the normal one.
TEST(TerminalOnPty, NoFrameIsWastedAtStartOrExit) {
  for (const char* term : {"tmux-256color", "xterm-256color"}) {
    SCOPED_TRACE(term);
    // The form alone, as the renderer paints it for this terminal.
    pc::TerminfoStrings strings;
    std::string error;
    setenv("TERM", term, 1);
    unsetenv("COLORTERM");
    ASSERT_TRUE(pc::terminfo_setup(STDERR_FILENO, &strings, &error)) << error;
    Renderer alone(pc::profile_from_terminfo(pc::Palette::terminal16));
    uint8_t cells[4000];
    samples::form_screen(cells);
    std::string form;
    alone.frame(cells, false, {5, 20, 6, 7, true}, &form);

    std::string cleared = run_to_exit(term, true);
    size_t leave = cleared.find("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    EXPECT_EQ(count_of(cleared, "\x1b[2J"), 1u);
    EXPECT_EQ(count_of(cleared, "Mailing"), 1u);
    // Set-up and restore sequences take about 150 bytes.
    EXPECT_LE(cleared.size(), form.size() + 200);
    EXPECT_EQ(cleared.find("Mailing", leave), std::string::npos);

    std::string shown = run_to_exit(term, false);
    leave = shown.find("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    EXPECT_EQ(count_of(shown.substr(0, leave), "Mailing"), 1u);
    EXPECT_NE(shown.find("Mailing", leave), std::string::npos);  // the last screen stays
  }
}

}  // namespace
}  // namespace vemra::test

namespace vemra::test {
namespace {

// UTF-8 goes out where the locale is UTF-8 or names no character set of the
// terminal's (the C locale); a locale of another set is refused.
TEST(TerminalLocale, OnlyAnotherCharacterSetIsRefused) {
  for (const char* ok : {"UTF-8", "utf8", "ANSI_X3.4-1968", "ASCII", ""})
    EXPECT_TRUE(pc::charset_takes_utf8(ok)) << ok;
  for (const char* no : {"ISO-8859-1", "ISO-8859-15", "KOI8-R", "EUC-JP", "CP1252"})
    EXPECT_FALSE(pc::charset_takes_utf8(no)) << no;

  struct Saved {
    const char* name;
    std::optional<std::string> value;
  } saved[] = {{"LC_ALL", {}}, {"LC_CTYPE", {}}, {"LANG", {}}};
  for (auto& v : saved)
    if (const char* s = std::getenv(v.name)) v.value = s;
  struct Case {
    const char *lc_all, *lc_ctype, *lang, *variable, *charset;
  } cases[] = {
      {"C", "xx_XX.ISO-8859-2", "C.UTF-8", "LC_ALL", "ANSI_X3.4-1968"},
      {"C.UTF-8", nullptr, nullptr, "LC_ALL", "UTF-8"},
      // Not installed: the name tells.
      {"", "xx_XX.ISO-8859-2@euro", "C.UTF-8", "LC_CTYPE", "ISO-8859-2"},
      {nullptr, nullptr, "xx_XX.UTF-8", "LANG", "UTF-8"},
      {nullptr, nullptr, "xx_XX", "LANG", ""},
      {nullptr, nullptr, nullptr, "", "ANSI_X3.4-1968"},
  };
  for (const auto& k : cases) {
    const char* values[] = {k.lc_all, k.lc_ctype, k.lang};
    for (int i = 0; i < 3; ++i)
      values[i] ? setenv(saved[i].name, values[i], 1) : unsetenv(saved[i].name);
    std::string variable;
    EXPECT_EQ(pc::locale_charset(&variable), k.charset) << k.variable;
    EXPECT_EQ(variable, k.variable);
  }
  for (auto& v : saved) v.value ? setenv(v.name, v.value->c_str(), 1) : unsetenv(v.name);
}

}  // namespace
}  // namespace vemra::test
