// The terminal backend with pictures, on a pty whose far side answers as a
// terminal would: the mode chosen from the answers, frames of only what
// changed, the picture and its modes gone on the way out, frames dropped
// while the terminal cannot keep up.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "glyphs/vga_glyphs.h"
#include "pc/pc.h"
#include "pc/pc_internal.h"
#include "terminal/terminal.h"

namespace vemra::test {
namespace {

struct Pty {
  int master = -1, slave = -1;
  Pty(unsigned short rows, unsigned short cols, unsigned short xpixel, unsigned short ypixel) {
    struct winsize ws = {rows, cols, xpixel, ypixel};
    EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  void say(const std::string& s) const {
    EXPECT_EQ(write(master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  // Everything the program has written so far.
  std::string heard() const {
    std::string out;
    char buf[65536];
    struct pollfd p = {master, POLLIN, 0};
    while (poll(&p, 1, 20) > 0) {
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
};

class TerminalPixels : public testing::Test {
 protected:
  void SetUp() override {
    if (!glyphs::load_ansilove(&why_)) GTEST_SKIP() << why_;
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
  }
  void TearDown() override { pc::install_backend(nullptr, pc::Settings{}); }
  // Starts a backend on the pty with the display asked for; the answers
  // are waiting before the queries go out.
  std::unique_ptr<pc::TerminalBackend> start(const Pty& pty, pc::Display display,
                                             const std::string& answers) {
    pty.say(answers);
    auto backend = std::make_unique<pc::TerminalBackend>("test", pty.slave, pty.slave);
    pc::Settings settings;
    settings.display = display;
    pc::install_backend(backend.get(), settings);
    std::string error;
    EXPECT_TRUE(backend->start(&error)) << error;
    return backend;
  }
  std::string why_;
};

const char kSixelTerminal[] = "\x1bP>|XTerm(379)\x1b\\\x1b[?63;1;2;4;6;9;15;22c";

TEST_F(TerminalPixels, SixelTerminalGetsThePictureAndItsModesGoOnTheWayOut) {
  if (!pc::sixel_available()) GTEST_SKIP() << "built without libsixel";
  Pty pty(26, 80, 640, 416);
  auto backend = start(pty, pc::Display::pixels, kSixelTerminal);
  ASSERT_NE(backend->pixel_display(), nullptr);
  EXPECT_EQ(backend->pixel_display()->protocol(), pc::PixelProtocol::sixel);
  std::string start = pty.heard();
  EXPECT_NE(start.find(pc::kPixelQuery), std::string::npos);
  EXPECT_NE(start.find("\x1b[?8452h\x1b[?25l"), std::string::npos);

  backend->present(true);
  std::string first = pty.heard();
  EXPECT_NE(first.find("\x1b[H\x1b[2J\x1b[1;1H\x1bPq\"1;1;640;400"), std::string::npos);
  // One cell: one small image at its place.
  pc::video_memory(pc::kColourSegment)[(4 * 80 + 9) * 2] = 'Z';
  backend->present(true);
  std::string cell = pty.heard();
  EXPECT_EQ(cell.rfind("\x1b[5;10H\x1bPq\"1;1;8;16", 0), 0u) << cell.substr(0, 30);
  EXPECT_LT(cell.size(), 1024u);

  backend->stop();
  std::string leave = pty.heard();
  EXPECT_NE(leave.find("\x1b[H\x1b[2J\x1b[?8452l"), std::string::npos);
  EXPECT_NE(leave.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(leave.find("\x1b[?1049l"), std::string::npos);
  EXPECT_LT(leave.find("\x1b[?8452l"), leave.find("\x1b[?1049l")) << "the picture goes first";
}

TEST_F(TerminalPixels, KittyTerminalGetsOneImageThenRegions) {
  Pty pty(25, 80, 0, 0);  // no pixel sizes: kitty scales to the cells
  auto backend =
      start(pty, pc::Display::automatic, "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b[?62;c");
  ASSERT_NE(backend->pixel_display(), nullptr);
  EXPECT_EQ(backend->pixel_display()->protocol(), pc::PixelProtocol::kitty);
  pty.heard();
  backend->present(true);
  EXPECT_NE(pty.heard().find("\x1b_Ga=T,f=24,o=z,s=720,v=400,i="), std::string::npos);
  pc::video_memory(pc::kColourSegment)[(24 * 80 + 79) * 2] = 'Z';
  backend->present(true);
  std::string cell = pty.heard();
  EXPECT_EQ(cell.rfind("\x1b_Ga=f,r=1,i=30309,x=711,y=384,s=9,v=16,", 0), 0u) << cell.substr(0, 50);
  backend->stop();
  EXPECT_NE(pty.heard().find("\x1b_Ga=d,d=I,i=30309,q=2\x1b\\"), std::string::npos);
}

// Terminals that take kitty's protocol but may not edit an image in place:
// sixel where they have it, else the whole image each frame.
TEST_F(TerminalPixels, OtherKittyProtocolTerminals) {
  {
    Pty pty(26, 80, 640, 416);
    auto backend = start(pty, pc::Display::automatic,
                         "\x1b_Gi=31;OK\x1b\\\x1bP>|WezTerm 20240203\x1b\\\x1b[?65;4;6;18;22c");
    ASSERT_NE(backend->pixel_display(), nullptr);
    EXPECT_EQ(backend->pixel_display()->protocol(),
              pc::sixel_available() ? pc::PixelProtocol::sixel : pc::PixelProtocol::kitty);
    backend->stop();
  }
  Pty pty(25, 80, 0, 0);
  auto backend =
      start(pty, pc::Display::automatic, "\x1b_Gi=31;OK\x1b\\\x1bP>|ghostty 1.1.3\x1b\\\x1b[?62;22c");
  ASSERT_NE(backend->pixel_display(), nullptr);
  EXPECT_EQ(backend->pixel_display()->protocol(), pc::PixelProtocol::kitty);
  backend->present(true);
  pty.heard();
  pc::video_memory(pc::kColourSegment)[0] = 'Z';
  backend->present(true);
  std::string again = pty.heard();
  EXPECT_NE(again.find("a=T,f=24,o=z,s=720,v=400"), std::string::npos) << "the whole image";
  EXPECT_EQ(again.find("a=f,"), std::string::npos);
  backend->stop();
}

TEST_F(TerminalPixels, WithoutPicturesTextAndANoteOnlyWhenPixelsWereAskedFor) {
  struct Case {
    const char* name;
    unsigned short rows;
    pc::Display display;
    std::string answers;
    const char* note;  // in the message at the end; nullptr: none
  } cases[] = {
      {"no images", 26, pc::Display::pixels, "\x1bP>|tmux 3.3a\x1b\\\x1b[?1;2c",
       "test: showing text: this terminal shows no pictures"},
      {"no answer at all", 26, pc::Display::pixels, "",
       "test: showing text: this terminal did not say in time"},
      {"sixel without a row below", 25, pc::Display::pixels, kSixelTerminal,
       pc::sixel_available()
           ? "test: showing text: sixel pictures need a terminal of at least 26 rows"
           : "test: showing text: this program was built without libsixel"},
      {"no images, auto", 26, pc::Display::automatic, "\x1b[?1;2c", nullptr},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Pty pty(k.rows, 80, 640, static_cast<unsigned short>(k.rows * 16));
    testing::internal::CaptureStderr();
    auto backend = start(pty, k.display, k.answers);
    EXPECT_EQ(backend->pixel_display(), nullptr);
    backend->present(true);
    std::string shown = pty.heard();
    EXPECT_EQ(shown.find("\x1bPq"), std::string::npos);
    EXPECT_NE(shown.find("\x1b[?1049h"), std::string::npos);
    if (k.rows == 25 && pc::sixel_available()) {
      EXPECT_NE(shown.find("\x1b[8;26;80t"), std::string::npos) << "asked to grow";
    }
    backend->stop();
    std::string err = testing::internal::GetCapturedStderr();
    if (k.note) {
      EXPECT_EQ(err.rfind(k.note, 0), 0u) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), k.note ? 1 : 0);
  }
}

TEST_F(TerminalPixels, FramesAreDroppedWhileTheTerminalCannotKeepUp) {
  if (!pc::sixel_available()) GTEST_SKIP() << "built without libsixel";
  Pty pty(26, 80, 640, 416);
  auto backend = start(pty, pc::Display::pixels, kSixelTerminal);
  ASSERT_NE(backend->pixel_display(), nullptr);
  pty.heard();
  // A slow link: the far side reads 2 KB every 10 ms while the screen
  // changes as fast as it can.
  std::atomic<bool> done{false};
  std::atomic<long> got{0};
  std::string last;
  std::thread reader([&] {
    char buf[2048];
    while (!done) {
      struct pollfd p = {pty.master, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        ssize_t n = read(pty.master, buf, sizeof buf);
        if (n > 0) got += n;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  uint8_t* cells = pc::video_memory(pc::kColourSegment);
  const int kFrames = 300;
  for (int i = 0; i < kFrames; ++i) {
    for (int c = 0; c < 80; ++c) {
      cells[(i % 25 * 80 + c) * 2] = static_cast<uint8_t>('A' + i % 26);
      cells[(i % 25 * 80 + c) * 2 + 1] = static_cast<uint8_t>(i % 127 + 1);
    }
    backend->present(true);
    // Never more behind than the pty holds and one frame.
    EXPECT_LT(static_cast<long>(backend->bytes_written()) - got, 64 * 1024) << i;
  }
  done = true;
  reader.join();
  pty.heard();
  // Each frame was a whole row of 80 glyphs, a few KB: most were dropped.
  const long sent = static_cast<long>(backend->bytes_written());
  EXPECT_LT(sent, kFrames * 1500L);
  backend->stop();
}

}  // namespace
}  // namespace vemra::test
