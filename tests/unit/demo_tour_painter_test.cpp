// The screen tour on the files that ship with the program, the painter's
// show from the shipped macro.dat included, played from the start-up
// questions to the exit on the virtual clock. Each key is given only once
// the screen shows what a person would wait for, as in a terminal.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "painter/painter.h"
#include "pc/cp437.h"
#include "pc/pc_codes.h"
#include "pc/pc_internal.h"

namespace vemra::test {
namespace {

namespace k = pc::keys;

constexpr pc::ScriptedKey kF12{0, pc::kScanF12};  // does nothing in the painter or the menu
constexpr pc::ScriptedKey kSpace{' ', pc::kScanSpace};

// Row r of the screen as a terminal shows it: UTF-8, NUL as a blank,
// trailing blanks dropped.
std::string row_utf8(const uint8_t* screen, int r) {
  std::string s;
  for (int c = 1; c <= 80; ++c) {
    char32_t u = kCp437ToUnicode[screen[(r - 1) * 160 + (c - 1) * 2]];
    char buf[4];
    s.append(buf, utf8_encode(u == 0 ? U' ' : u, buf));
  }
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

std::string screen_utf8(const uint8_t* screen) {
  std::string s;
  for (int r = 1; r <= 25; ++r) s += row_utf8(screen, r) + "\n";
  return s;
}

// Gives the next key of the script once its condition holds on the screen,
// looked at whenever the program polls for a key or reads the clock, and
// notes what the screen showed along the way.
class TourDriver : public pc::HeadlessBackend {
 public:
  struct Step {
    const char* what;
    std::function<bool(bool blocking)> ready;
    pc::ScriptedKey key;
  };

  void poll_keys(bool block) override {
    look();
    if (block) waits.push_back(Screen(shown(), shown() + 4000));
    if (on_poll) on_poll(block);
    if (next < steps.size() && keys_left() == 0 && steps[next].ready(block)) {
      add_key(steps[next].key.character, steps[next].key.scan);
      given_at.push_back(waits.size());
      ++next;
    }
    HeadlessBackend::poll_keys(block);
  }
  double seconds_since_midnight() override {
    look();
    return HeadlessBackend::seconds_since_midnight();
  }

  bool showing(const char* text) const { return text_.find(text) != std::string::npos; }
  std::string row(int r) const { return row_utf8(shown(), r); }
  const std::string& text() const { return text_; }

  std::vector<Step> steps;
  size_t next = 0;
  std::vector<size_t> given_at;  // for each key given, how many waits came before it
  std::function<void(bool)> on_poll;
  std::function<void()> on_change;
  std::vector<Screen> waits;  // the screen at every wait for a key

 private:
  static const uint8_t* shown() { return pc::video_memory(pc::displayed_segment()); }
  void look() {
    if (std::memcmp(last_.data(), shown(), 4000) == 0) return;
    std::memcpy(last_.data(), shown(), 4000);
    text_ = screen_utf8(shown());
    if (on_change) on_change();
  }
  Screen last_ = Screen(4000, 0xFF);
  std::string text_;
};

class ShippedTourTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    driver_ = new TourDriver;
    backend_.reset(driver_);
    pc::install_backend(driver_, pc::Settings{});
    spy_ = nullptr;
    std::memset(&painter, 0, sizeof painter);
    // The program finds every file in the data directory; the current
    // directory stays empty.
    ::setenv("VEMRA_DATA_DIR", VEMRA_TEST_DATADIR, 1);
  }
  void TearDown() override {
    if (painter.macro_fp) std::fclose(painter.macro_fp);
    painter.macro_fp = nullptr;
    DemoTest::TearDown();
  }
  TourDriver* driver_ = nullptr;
};

TEST_F(ShippedTourTest, PainterPlaysTheShippedMacroAndTheTourComesBackToTheMenu) {
  const std::string data = VEMRA_TEST_DATADIR;
  for (const char* f : {"vemra.scr", "QOR.SCR", "macro.dat"})
    ASSERT_FALSE(read_file(data + "/" + f).empty())
        << "no " << f << " in the data directory " << data;
  const Screen scr = read_file(data + "/vemra.scr");
  ASSERT_EQ(26u * 4000u, scr.size());
  auto record = [&scr](int n) {
    return Screen(scr.begin() + (n - 1) * 4000, scr.begin() + n * 4000);
  };

  TourDriver& d = *driver_;
  auto when = [&d](const char* text) { return [&d, text](bool) { return d.showing(text); }; };
  auto at_wait = [](bool blocking) { return blocking; };

  // What the show and the tour showed, noted as the screen changes.
  bool painter_seen = false, replace_seen = false;
  bool menu_after_painter = false;
  std::string last_picture;
  size_t painter_wait = 0;
  d.on_change = [&] {
    if (!painter_seen && d.row(25).rfind("Row=", 0) == 0 &&
        d.row(25).find("File: New File") != std::string::npos) {
      painter_seen = true;
      painter_wait = d.waits.size();
    }
    if (painter_seen && d.row(5).find("Replace mode") != std::string::npos) replace_seen = true;
    if (painter_seen && last_picture.empty() && d.showing("leave it without saving"))
      last_picture = d.text();
  };
  // The show asks for a key, then waits for one (GETKEY); a key pressed
  // before that is taken and dropped by the playing show. F12 is pressed
  // until the show has gone on.
  d.on_poll = [&](bool) {
    if (d.showing("Press any key to start") && !replace_seen && d.keys_left() == 0 &&
        pc::keys_buffered() == 0)
      d.add_key(kF12.character, kF12.scan);
  };

  d.steps = {
      {"colour", when("(C/B)?"), letter('c')},
      {"no flicker", when("(Y/N)?"), letter('n')},
      {"title", when("Press any key"), kSpace},
      // Only once the curtain is done (its corners come last): a key before
      // that would be thrown away with the curtain's typeahead.
      {"welcome",
       when("╔══════════════════════════════ Welcome to vemra ══════════════════════════════╗"),
       kSpace},
      {"screen tour", when("Main menu"), letter('s')},
  };
  // Records 4 and 11, the window, pages 14-19 and record 13: ten keys, each
  // given when the tour waits for it.
  for (int i = 0; i < 10; ++i) d.steps.push_back({"tour screen", at_wait, kSpace});
  // Back in the menu after the painter, waiting for a key: E ends the program.
  d.steps.push_back({"exit",
                     [&](bool blocking) {
                       menu_after_painter =
                           blocking && !last_picture.empty() && d.showing("Main menu");
                       return menu_after_painter;
                     },
                     letter('e')});

  int status = -2;
  try {
    status = exit_status_of([] { demo_main(); });
  } catch (const pc::KeyScriptExhausted& e) {
    FAIL() << e.what() << "; waiting for the step '"
           << (d.next < d.steps.size() ? d.steps[d.next].what : "(none)") << "'\n"
           << d.text();
  }
  EXPECT_EQ(0, status);
  EXPECT_EQ(d.steps.size(), d.next) << "keys not given";

  // The screen tour's ten waits: records 4 and 11, the window of record 12
  // over record 11 with row 20 blanked, pages 14-19, record 13.
  ASSERT_EQ(d.steps.size(), d.given_at.size());
  const size_t tour = d.given_at[4];  // the first wait after S
  ASSERT_GE(d.waits.size(), tour + 10);
  std::vector<Screen> w(d.waits.begin() + tour, d.waits.begin() + tour + 10);
  EXPECT_EQ("", same_rows(w[0], record(4), 1, 25));
  EXPECT_EQ("", same_rows(w[1], record(11), 1, 25));
  Screen window = record(11);
  for (int c = 1; c <= 79; ++c) {
    window[static_cast<size_t>(19 * 160 + (c - 1) * 2)] = ' ';
    window[static_cast<size_t>(19 * 160 + (c - 1) * 2 + 1)] = 0x07;
  }
  paste(window, record(12), 13, 1, 21, 52, 5, 6);
  EXPECT_EQ("", same_rows(w[2], window, 1, 25));
  for (int p = 14; p <= 19; ++p)
    EXPECT_EQ("", same_rows(w[static_cast<size_t>(p - 11)], record(p), 1, 25)) << "page " << p;
  EXPECT_EQ("", same_rows(w[9], record(13), 1, 25));

  // The painter came up on its status line and the show went on after its key.
  EXPECT_TRUE(painter_seen) << "the painter's status line did not appear";
  EXPECT_EQ(tour + 10, painter_wait) << "the painter came up at another point of the tour";
  EXPECT_TRUE(replace_seen) << "the show did not go on after its key";

  // The show's last picture, before it leaves: the double box with the
  // single lines that cross it and meet in a tee.
  ASSERT_FALSE(last_picture.empty()) << "the show's last picture was not seen";
  auto line = [&last_picture](int r) {
    size_t from = 0;
    for (int i = 1; i < r; ++i) from = last_picture.find('\n', from) + 1;
    return last_picture.substr(from, last_picture.find('\n', from) - from);
  };
  EXPECT_EQ("  F3, arrows, Tab and B draw a box:          ╔═════════════════════════════╗",
            line(15));
  EXPECT_EQ(std::string(45, ' ') + "║─────────────┼───────┴───────║", line(19));

  // The tour came back to the menu, which waited there for E; the credits
  // of the exit sequence are on the screen.
  EXPECT_TRUE(menu_after_painter) << "the tour did not come back to the menu";
  ASSERT_GE(d.waits.size(), 2u);
  EXPECT_NE(std::string::npos, screen_utf8(d.waits.back().data()).find("Main menu"));
  const Screen credits = record(24);
  EXPECT_EQ(text_of(credits, 1, 3, 78), text(5, 3, 78));

  // Nothing was written: the current directory is as empty as it was.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
    left.push_back(e.path().filename().string());
  EXPECT_TRUE(left.empty()) << "the tour wrote " << left.size() << " files, the first "
                            << (left.empty() ? "" : left[0]);
}

}  // namespace
}  // namespace vemra::test
