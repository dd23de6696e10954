// The terminal backend's clock and frame scheduling, on a host clock of the
// test's own: time moves only when the backend waits, so every figure below
// is exact and none depends on the speed of the machine running the test.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "harness.h"
#include "pc/pc_internal.h"
#include "screenlib/keys.h"
#include "screenlib/video.h"
#include "terminal/terminal.h"

namespace vemra::test {
namespace {

constexpr uint64_t kMs = 1000000;
constexpr uint64_t kFrameNs = 1000000000ull / 60;
constexpr double kTick = 65536.0 / 1193180.0;  // seconds

// A host whose time advances only by the waits the backend asks for. What
// the backend writes goes to a pipe, read at every wait, so the time each
// byte reached the terminal is known exactly.
class FakeHost : public pc::HostClock {
 public:
  explicit FakeHost(int out) : out_(out) {}
  uint64_t now = 5 * 1000000000ull;
  double day_at_zero = 12 * 3600.0;  // local time of day when now is 0
  // Host time each write to the terminal takes, charged when the write is
  // seen: at the next reading of the clock or the next wait, whichever
  // comes first, as a real write blocks the writer for that long.
  uint64_t write_ns = 0;

  uint64_t monotonic_ns() override {
    drain();
    return now;
  }
  double local_time_of_day() override { return day_at_zero + static_cast<double>(now) / 1e9; }
  int wait(struct pollfd* fds, int count, int64_t timeout_ns) override {
    drain();
    ++waits;
    if (key_due_ && timeout_ns < 0) {
      now = std::max(now, key_at_);
      timeout_ns = 0;
    }
    if (key_due_ && now >= key_at_) {
      key_due_ = false;
      if (::write(key_fd_, &key_, 1) != 1) throw std::runtime_error("cannot type the key");
      // The pty hands the byte on by itself; give it a moment of real time.
      struct pollfd in = fds[0];
      ::poll(&in, 1, 1000);
    }
    int ready = count ? ::poll(fds, static_cast<nfds_t>(count), 0) : 0;
    if (ready != 0) return ready;
    if (timeout_ns < 0) throw std::runtime_error("the backend waits without a limit");
    now += static_cast<uint64_t>(timeout_ns);
    drain();
    return 0;
  }

  // Types one byte on the pty at the host time at_ns.
  void type_at(uint64_t at_ns, int fd, char key) {
    key_due_ = true;
    key_at_ = at_ns;
    key_fd_ = fd;
    key_ = key;
  }

  // Host time at which text first reached the terminal at or after byte
  // offset from; 0 when it never did.
  uint64_t shown_at(const std::string& text, size_t from) {
    drain();
    size_t at = output.find(text, from);
    if (at == std::string::npos) return 0;
    for (const auto& c : chunks)
      if (c.end > at + text.size() - 1) return c.time;
    return 0;
  }

  // Writes seen so far (those between two readings count as one).
  size_t writes() {
    drain();
    return chunks.size();
  }

  std::string output;
  int waits = 0;

 private:
  struct Chunk {
    uint64_t time;
    size_t end;
  };
  void drain() {
    char buf[65536];
    ssize_t n;
    bool wrote = false;
    while ((n = ::read(out_, buf, sizeof buf)) > 0) {
      output.append(buf, static_cast<size_t>(n));
      chunks.push_back({now, output.size()});
      wrote = true;
    }
    if (wrote) now += write_ns;
  }
  int out_;
  std::vector<Chunk> chunks;
  bool key_due_ = false;
  uint64_t key_at_ = 0;
  int key_fd_ = -1;
  char key_ = 0;
};

class TerminalClock : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TERM", "xterm-256color", 1);
    struct winsize ws = {25, 80, 0, 0};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, &ws), 0);
    ASSERT_EQ(pipe2(out_, O_NONBLOCK | O_CLOEXEC), 0);
    host_ = std::make_unique<FakeHost>(out_[0]);
    backend_ = std::make_unique<pc::TerminalBackend>("test", slave_, out_[1], host_.get());
    pc::install_backend(backend_.get(), pc::Settings{});
    std::string error;
    ASSERT_TRUE(backend_->start(&error)) << error;
  }
  void TearDown() override {
    backend_->stop();
    pc::install_backend(nullptr, pc::Settings{});
    for (int fd : {master_, slave_, out_[0], out_[1]}) close(fd);
  }

  // Puts the host just after a tick of the DOS clock, plus phase ticks.
  void start_at_tick_phase(double phase) {
    double day = host_->local_time_of_day();
    double next = (std::floor(day / kTick) + 1.0 + phase) * kTick + 1e-6;
    // Real time moves on; emulated time catches up at the next reading.
    host_->now += static_cast<uint64_t>((next - day) * 1e9);
  }
  double host_seconds_of(void (*run)(double), double seconds) {
    uint64_t t0 = host_->now;
    run(seconds);
    return static_cast<double>(host_->now - t0) / 1e9;
  }

  int master_ = -1, slave_ = -1, out_[2] = {-1, -1};
  std::unique_ptr<FakeHost> host_;
  std::unique_ptr<pc::TerminalBackend> backend_;
};

TEST_F(TerminalClock, DelaysWaitTheTicksOfTheDosClockAndNoMore) {
  // The clock moves in steps of one tick, so a delay ends at the first
  // reading that far on: at most one tick after the time asked for, and a
  // delay of 0 after two readings, at once.
  struct {
    double seconds, at_most;
  } cases[] = {{0.0, 0.003},
               {0.01, kTick + 0.003},
               {0.055, 2 * kTick + 0.003},
               {0.1, 0.1 + kTick + 0.003},
               {1.0, 1.0 + kTick + 0.003}};
  for (const auto& c : cases) {
    for (double phase : {0.0, 0.3, 0.7}) {
      SCOPED_TRACE("delay " + std::to_string(c.seconds) + " from " + std::to_string(phase) +
                   " of a tick");
      start_at_tick_phase(phase);
      double waited = host_seconds_of(delay_seconds, c.seconds);
      EXPECT_LE(waited, c.at_most);
      EXPECT_GE(waited, c.seconds - kTick);
    }
  }
}

TEST_F(TerminalClock, RepeatedShortDelaysKeepThePaceOfTheClock) {
  // The moving block of the video tour: a delay before each step. At 0.01 s
  // each step waits for the next tick; at 0 (after F) it does not wait.
  start_at_tick_phase(0.5);
  uint64_t t0 = host_->now;
  for (int i = 0; i < 20; ++i) delay_seconds(0.01);
  EXPECT_LE(static_cast<double>(host_->now - t0) / 1e9, 20 * kTick + 0.003);
  EXPECT_GE(static_cast<double>(host_->now - t0) / 1e9, 19 * kTick);
  t0 = host_->now;
  for (int i = 0; i < 30; ++i) delay_seconds(0);
  EXPECT_LE(host_->now - t0, 30 * 3 * kMs);
}

TEST_F(TerminalClock, HeldBackFrameIsShownByTheNextFrameDeadline) {
  // A present right after another is held back by the frame-rate cap; the
  // picture must still reach the terminal within a frame while the program
  // waits, on the clock or for a key.
  uint8_t* screen = pc::video_memory(pc::kColourSegment);
  struct {
    const char* waits_on;
    char glyph;
  } cases[] = {{"clock", 'Q'}, {"key", 'Z'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("waiting on the ") + c.waits_on);
    screen[0] = 'A';
    backend_->present(true);
    size_t from = host_->output.size();
    uint64_t changed = host_->now;
    screen[2] = static_cast<uint8_t>(c.glyph);
    EXPECT_FALSE(pc::con_key_waiting());  // polls: a present, held back
    if (std::string(c.waits_on) == "clock") {
      delay_seconds(0.2);
    } else {
      host_->type_at(host_->now + 300 * kMs, master_, 'k');
      int16_t scan;
      EXPECT_EQ(get_key(&scan), 'k');
    }
    uint64_t shown = host_->shown_at(std::string(1, c.glyph), from);
    ASSERT_NE(shown, 0u) << "never shown";
    EXPECT_LE(shown - changed, kFrameNs + kMs);
  }
}

TEST_F(TerminalClock, DrawingAFrameIsPartOfTheTimeOwedNotAddedToIt) {
  // Whole-screen BIOS scrolls of a picture, each timed on its own as a
  // program that reads the clock between steps does. The PC's time they
  // take is the same whether drawing a frame costs the host nothing or
  // 4 ms: the drawing is part of the time owed, not added to it.
  auto host_ms_of_scrolls = [&](uint64_t write_ns) {
    uint8_t* screen = pc::video_memory(pc::kColourSegment);
    for (int i = 0; i < pc::kScreenBytes; i += 2) {
      screen[i] = static_cast<uint8_t>('A' + i / 2 % 26);
      screen[i + 1] = static_cast<uint8_t>(0x10 + i / 2 % 7);
    }
    float t;
    seconds_now(&t);
    start_at_tick_phase(0.0);
    seconds_now(&t);
    host_->write_ns = write_ns;
    uint64_t t0 = host_->now;
    size_t writes0 = host_->writes();
    for (int i = 0; i < 20; ++i) {
      pc::bios_scroll(true, 1, 0x07, 0, 0, 24, 79);
      seconds_now(&t);
    }
    EXPECT_GE(host_->writes() - writes0, 20u) << "a frame for each scroll";
    host_->write_ns = 0;
    return static_cast<double>(host_->now - t0) / 1e6;
  };
  double free_drawing = host_ms_of_scrolls(0);
  double slow_drawing = host_ms_of_scrolls(4 * kMs);
  EXPECT_GT(free_drawing, 20 * 20.0);  // about 25 ms a scroll
  // The PC's raster phase at the start may differ by up to a frame.
  EXPECT_NEAR(slow_drawing, free_drawing, 17.0);
}

TEST_F(TerminalClock, WholeScreenWritesTakeThePcsTimeHoweverLongTheirFramesTakeToDraw) {
  // Whole-screen writes on the direct path have no retrace to wait for, so
  // nothing absorbs a frame's drawing time: added to the time owed, it
  // would make every write slower than the PC by what its frame took.
  static uint8_t pictures[2][pc::kScreenBytes];
  for (int p = 0; p < 2; ++p)
    for (int i = 0; i < pc::kScreenBytes; i += 2) {
      pictures[p][i] = static_cast<uint8_t>('A' + (i / 2 + p) % 26);
      pictures[p][i + 1] = static_cast<uint8_t>(0x17 + p);
    }
  auto host_ms_of_writes = [&](uint64_t write_ns) {
    float t;
    seconds_now(&t);
    host_->write_ns = write_ns;
    uint64_t t0 = host_->now;
    for (int i = 0; i < 30; ++i) show_image(pictures[i % 2]);
    seconds_now(&t);
    host_->write_ns = 0;
    return static_cast<double>(host_->now - t0) / 1e6;
  };
  double free_drawing = host_ms_of_writes(0);
  double slow_drawing = host_ms_of_writes(6 * kMs);
  EXPECT_GT(free_drawing, 30 * 15.0);  // about 18.6 ms a write
  EXPECT_NEAR(slow_drawing, free_drawing, 0.05 * free_drawing);
}

}  // namespace
}  // namespace vemra::test
