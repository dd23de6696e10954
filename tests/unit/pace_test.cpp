// The pace of the emulated PC/XT (docs/pace.md): what the screen effects cost
// in emulated time, and the waits of the BIOS on the colour adapter.
#include <functional>

#include "harness.h"
#include "pc/pc_codes.h"
#include "pc/pc_internal.h"
#include "screenlib/region.h"
#include "screenlib/screenfile.h"
#include "screenlib/video.h"

namespace vemra::test {
namespace {

using PaceTest = PcTest;

double seconds_of(const std::function<void()>& effect) {
  uint64_t before = pc::emulated_ns();
  effect();
  return static_cast<double>(pc::emulated_ns() - before) / 1e9;
}

void curtain(const uint8_t* image) {
  for (int k = 0; k <= 37; ++k) {
    auto l = static_cast<int16_t>(39 - k), r = static_cast<int16_t>(40 + k);
    slide_region(0, 1, 7, 1, 1, 2, 24, l);
    slide_region(1, 1, 7, 1, 1, r, 24, 79);
    show_region(image, 1, l, 24, r, 1, l);
  }
}

TEST_F(PaceTest, EffectsTakeWhatA477MHzXtWithTheColourAdapterTakes) {
  // The figures of docs/pace.md.
  uint8_t image[4000] = {};
  const struct {
    const char* effect;
    int16_t snow;
    std::function<void()> run;
    double xt_seconds;
  } cases[] = {
      {"show_image, direct", 0, [&] { show_image(image); }, 0.01865},
      {"save_screen, direct", 0, [&] { save_screen(image); }, 0.03687},
      {"curtain, direct", 0, [&] { curtain(image); }, 1.672},
      {"show_image, synchronised", 1, [&] { show_image(image); }, 0.1686},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.effect);
    install(pc::Settings{});
    snow_check = c.snow;
    EXPECT_NEAR(seconds_of(c.run), c.xt_seconds, c.xt_seconds * 0.01);
  }
  snow_check = 0;
}

TEST_F(PaceTest, VideoMemoryAccessCostsMoreThanTheBusCycleAlone) {
  // Two bus cycles of four clocks for a word on the 8-bit bus, the adapter's
  // wait states on each byte, and the walk's own instructions.
  const double clock = 1e9 / (14318180.0 / 3);
  auto cost = [](auto access) {
    uint64_t before = pc::emulated_ns();
    access();
    return static_cast<double>(pc::emulated_ns() - before);
  };
  double word = cost([] { pc::poke_word(pc::kColourSegment, 0, 0x0741); });
  double byte = cost([] { pc::peek_byte(pc::kColourSegment, 1); });
  EXPECT_NEAR(word, 44 * clock, 1.0);
  EXPECT_NEAR(byte, 36 * clock, 1.0);
  EXPECT_GT(word, 2 * 4 * clock);
  double mono = cost([] { pc::poke_word(pc::kMonoSegment, 0, 0x0741); });
  EXPECT_LT(mono, word);  // the monochrome adapter waits less
}

TEST_F(PaceTest, BiosScrollOnTheColourAdapterWaitsForTheVerticalSync) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    if (mono)
      install_mono();
    else
      install(pc::Settings{});
    // Start at the top of a frame, far from the sync.
    pc::advance_emulated_to(10 * pc::kRasterFrameNs);
    uint64_t start = pc::emulated_ns();
    bool saw_sync = false;
    struct Watch : pc::HeadlessBackend {
      bool* saw;
      void charge(uint64_t) override {
        if (pc::raster_in_vertical_sync(pc::emulated_ns())) *saw = true;
      }
    } watch;
    watch.saw = &saw_sync;
    pc::install_backend(&watch, pc::current_settings());
    pc::advance_emulated_to(start);
    scroll_window(pc::kScrollUp, 1, 7, 0, 1, 1, 25, 80);
    double took = static_cast<double>(pc::emulated_ns() - start);
    // 24 rows moved and one blanked, 80 cells each, with the wait states.
    const double clock = 1e9 / (14318180.0 / 3);
    int waits = mono ? 1 : 4;
    double work = (1000 + 25 * 60 + 1920 * (25 + 4 * waits) + 80 * (14 + 2 * waits)) * clock;
    if (mono) {
      EXPECT_NEAR(took, work, 100);
      EXPECT_FALSE(saw_sync);
    } else {
      // The call's own work is done while the raster runs to the sync.
      EXPECT_NEAR(took, work - 1000 * clock + 224 * pc::kLineNs, 1000);
      EXPECT_TRUE(saw_sync);
    }
    pc::install_backend(backend_.get(), pc::current_settings());
  }
}

TEST_F(PaceTest, BiosCharacterWritesOnTheColourAdapterWaitForAHorizontalRetrace) {
  // Started at every phase of a line, the cell goes into memory (at the end
  // of the call) inside a retrace interval.
  for (uint64_t phase = 0; phase < pc::kLineNs; phase += pc::kLineNs / 16) {
    SCOPED_TRACE(phase);
    pc::advance_emulated_to((pc::emulated_ns() / pc::kRasterFrameNs + 1) * pc::kRasterFrameNs +
                            20 * pc::kLineNs + phase);
    pc::bios_write_char_attr('a', 7, 1);
    EXPECT_TRUE(pc::raster_in_retrace(pc::emulated_ns()));
  }
}

}  // namespace
}  // namespace vemra::test
