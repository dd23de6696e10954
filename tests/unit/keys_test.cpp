#include <cmath>

#include "harness.h"
#include "pc/pc_internal.h"
#include "screenlib/keys.h"

namespace vemra::test {
namespace {

// Ends a test that would otherwise wait for ever on the emulated clock.
struct ClockLimit : pc::HeadlessBackend {
  void charge(uint64_t) override {
    if (pc::emulated_ns() > 30'000'000'000ull) throw std::runtime_error("wait did not end");
  }
};

class KeysTest : public PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    pc::install_backend(&limit_, pc::Settings{});
  }
  double seconds_between(uint64_t from, uint64_t to) {
    return static_cast<double>(to - from) / 1e9;
  }
  ClockLimit limit_;
};

TEST_F(KeysTest, GetKeyReturnsCharacterAndStoresScanCode) {
  struct {
    uint8_t ch, scan;
  } cases[] = {{0, 59}, {'a', 30}, {13, 28}, {0, 117}, {0xE0, 0x48}, {0xFF, 0xFF}};
  for (const auto& c : cases) limit_.add_key(c.ch, c.scan);
  for (const auto& c : cases) {
    int16_t scan = -1;
    EXPECT_EQ(get_key(&scan), c.ch);
    EXPECT_EQ(scan, c.scan);
  }
}

TEST_F(KeysTest, GetKeyWaitsForAKeyToArrive) {
  limit_.add_key('z', 44, 2'000'000'000);
  int16_t scan = 0;
  EXPECT_EQ(get_key(&scan), 'z');
  EXPECT_EQ(scan, 44);
  EXPECT_GE(pc::emulated_ns(), 2'000'000'000u);
}

TEST_F(KeysTest, FlushKeysDropsWhatIsTypedAheadOnly) {
  limit_.type_text("abc");
  limit_.add_key('q', 16, 5'000'000'000);
  flush_keys();
  EXPECT_EQ(pc::keys_buffered(), 0);
  EXPECT_EQ(limit_.keys_left(), 1u);
  EXPECT_LT(pc::emulated_ns(), 1'000'000'000u);
  flush_keys();  // nothing waiting: returns at once
  EXPECT_EQ(limit_.keys_left(), 1u);
  int16_t scan;
  EXPECT_EQ(get_key(&scan), 'q');
}

TEST_F(KeysTest, SecondsNowAddsTheClockFields) {
  limit_.set_time_of_day(13 * 3600 + 45 * 60 + 30.5);
  pc::DosTime t = pc::dos_get_time();
  float s = -1;
  seconds_now(&s);
  // The DOS clock moves in ticks of 1/18.2 s, so read the fields it gave.
  ASSERT_EQ(t.hours, 13);
  ASSERT_EQ(t.minutes, 45);
  ASSERT_EQ(t.seconds, 30);
  EXPECT_EQ(s, static_cast<float>(49530.0 + t.hundredths / 100.0));
  EXPECT_NEAR(s, 49530.5, 0.06);

  limit_.set_time_of_day(0);
  seconds_now(&s);
  EXPECT_LT(s, 0.06f);
}

TEST_F(KeysTest, DelayOfZeroOrLessTakesTwoClockReadings) {
  for (double d : {0.0, -1.0}) {
    pc::reset_counters();
    delay_seconds(d);
    EXPECT_EQ(pc::counters().clock_reads, 2u) << d;
  }
}

// Sets the clock so that the next reading falls just after a tick: the
// reading is then exact and the measured wait is the true one.
void start_on_tick(pc::HeadlessBackend& b, double near) {
  constexpr double kTick = 65536.0 / 1193180.0;
  double now = static_cast<double>(pc::emulated_ns()) / 1e9;
  double read_cost = static_cast<double>(pc::clocks_ns(pc::costs().clock_read)) / 1e9;
  b.set_time_of_day(std::ceil(near / kTick) * kTick + 1e-7 - read_cost - now);
}

TEST_F(KeysTest, DelayEndsAtTheFirstReadingThatFarOn) {
  struct {
    double start, seconds;
  } cases[] = {{12 * 3600.0, 0.5},
               {12 * 3600.0, 2.0},
               {86399.8, 0.5},
               {86399.9, 3.0},
               {86390.0, 30.0 - 10.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.seconds));
    start_on_tick(limit_, c.start);
    limit_.add_key('k', 37);
    uint64_t t0 = pc::emulated_ns();
    delay_seconds(c.seconds);
    double waited = seconds_between(t0, pc::emulated_ns());
    EXPECT_GE(waited, c.seconds - 0.001);
    EXPECT_LE(waited, c.seconds + 0.06);  // one clock tick and a reading
    EXPECT_EQ(limit_.keys_left(), 1u);    // no key is read while waiting
    int16_t scan;
    get_key(&scan);
  }
}

}  // namespace
}  // namespace vemra::test
