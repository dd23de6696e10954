// The README's pictures: each scene stops the programs where a user sees
// what its caption says, and the committed pictures are what the scenes show
// now. The programs keep module-level state, so each test runs a scene in a
// process of its own (as ctest runs them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "harness.h"

#ifdef VEMRA_TEST_PICTURES
#include "snapshot/scenes.h"

#ifdef VEMRA_TEST_PNG
#include "png_pixels.h"
#endif

namespace vemra::test {
namespace {

using snapshot::Screen;

// Runs named scenes and compares the screens they leave with shipped records or expected texts,
// and compares built PNG files with the committed ones. Cells reads a screen of 4000 bytes, a
// character and then its attribute, by rows and columns counted from 1: row 2, column 3 is at byte
// 164, its attribute at 165. It holds a bare pointer, so the Screen or vector behind it must
// outlive it. scene() and shipped_record() supply those bytes.
struct Cells {
  const uint8_t* bytes;
  uint8_t ch(int r, int c) const { return bytes[(r - 1) * 160 + (c - 1) * 2]; }
  uint8_t attr(int r, int c) const { return bytes[(r - 1) * 160 + (c - 1) * 2 + 1]; }
  std::string text(int r, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(ch(r, c));
    return s;
  }
};

// Records count from 1: record 3 is bytes 8000 to 11999. A file too short for it gives an empty
// vector, which callers must check before they read cells.
std::vector<uint8_t> shipped_record(const std::string& file, int n) {
  auto all = read_file(std::string(VEMRA_TEST_DATADIR) + "/" + file);
  if (all.size() < static_cast<size_t>(n) * 4000) return {};
  return {all.begin() + (n - 1) * 4000, all.begin() + n * 4000};
}

Screen scene(const char* name) {
  Screen s{};
  std::string error;
  // EXPECT, because an ASSERT cannot stand in a function that returns a value. After a failure the
  // caller still gets a screen to compare.
  EXPECT_TRUE(snapshot::run_scene(name, &s, &error)) << error;
  return s;
}

TEST(Pictures, TitleIsInAPhaseOfItsColourCycle) {
  auto rec = shipped_record("vemra.scr", 1);
  ASSERT_FALSE(rec.empty());
  Screen shot = scene("title");
  Cells got{shot.data()}, want{rec.data()};
  struct Area {
    int top, left, bottom, right;
  };
  // Both corners belong to the area. Inside, the foreground may differ from the record; the rest
  // of rows 1 to 24 must match it exactly.
  const Area areas[3] = {{3, 8, 10, 28}, {3, 30, 10, 69}, {13, 12, 20, 64}};
  auto in_area = [&](int r, int c) {
    for (const Area& a : areas)
      if (r >= a.top && r <= a.bottom && c >= a.left && c <= a.right) return true;
    return false;
  };
  std::vector<int> fg;
  for (const Area& a : areas) {
    std::set<int> seen;
    for (int r = a.top; r <= a.bottom; ++r)
      for (int c = a.left; c <= a.right; ++c) {
        ASSERT_EQ(got.ch(r, c), want.ch(r, c)) << r << "," << c;
        ASSERT_EQ(got.attr(r, c) >> 4, want.attr(r, c) >> 4) << "background at " << r << "," << c;
        seen.insert(got.attr(r, c) & 15);
      }
    ASSERT_EQ(seen.size(), 1u) << "one foreground over the area from row " << a.top;
    fg.push_back(*seen.begin());
  }
  // The colours go round 10, 11, 12, 14, 15, and each area is one step ahead of the one before:
  // 12, 14, 15 is a phase, but 10, 12, 14 is not.
  const std::vector<std::vector<int>> phases = {
      {10, 11, 12}, {14, 15, 10}, {11, 12, 14}, {15, 10, 11}, {12, 14, 15}};
  EXPECT_NE(std::find(phases.begin(), phases.end(), fg), phases.end())
      << "foregrounds " << fg[0] << " " << fg[1] << " " << fg[2];
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c)
      if (!in_area(r, c)) {
        ASSERT_EQ(got.ch(r, c) | got.attr(r, c) << 8, want.ch(r, c) | want.attr(r, c) << 8)
            << r << "," << c;
      }
}

TEST(Pictures, MenuShowsItsBarOnTheFirstItem) {
  auto rec = shipped_record("vemra.scr", 3);
  ASSERT_FALSE(rec.empty());
  Screen shot = scene("menu");
  Cells got{shot.data()}, want{rec.data()};
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint8_t a = want.attr(r, c);
      // The bar changes the background alone: 0x1F in the record would become 0x5F.
      if (r == 8 && c >= 28 && c <= 51) a = static_cast<uint8_t>(0x50 | (a & 15));  // the bar
      ASSERT_EQ(got.ch(r, c), want.ch(r, c)) << r << "," << c;
      ASSERT_EQ(got.attr(r, c), a) << r << "," << c;
    }
}

TEST(Pictures, FormIsFilledInAndBackOnItsFirstField) {
  Screen shot = scene("form");
  Cells got{shot.data()};
  struct Field {
    int row, col;
    const char* shows;
  };
  const Field fields[] = {{5, 13, "Ada Byron King\x16"},
                          {7, 13, "12 Marlowe Street\x16"},
                          {9, 13, "Springfield\x16"},
                          {9, 39, "IL"},
                          {9, 52, "62704"},
                          {11, 13, "(217)-555-0143"},
                          {11, 47, "12,847.50"},
                          {14, 20, "03/15/24"},
                          {14, 47, "PREF"},
                          {19, 10, "Enter the full name."}};
  for (const Field& f : fields) {
    // The last column is included, hence the 1 taken off: "IL" at column 39 ends at 40.
    int to = f.col + static_cast<int>(std::strlen(f.shows)) - 1;
    EXPECT_EQ(got.text(f.row, f.col, to), f.shows) << "row " << f.row << " col " << f.col;
  }
  EXPECT_EQ(got.attr(5, 13), 0x1F);  // white on blue, as the field routines draw
}

TEST(Pictures, PainterShowsItsPictureWithAMarkedBlock) {
  Screen shot = scene("painter");
  Cells got{shot.data()};
  EXPECT_EQ(got.text(2, 3, 46), "QOR at work: these keys come from macro.dat.");
  EXPECT_EQ(got.text(25, 3, 41), "Use the arrow keys to define your block");
  // The marked block is one rectangle of black on light grey, more than a
  // cell each way, over a picture of other colours.
  int top = 25, left = 81, bottom = 0, right = 0, others = 0;
  for (int r = 1; r <= 24; ++r)
    for (int c = 1; c <= 80; ++c) {
      if (got.attr(r, c) != 0x70) {
        if (got.ch(r, c) != ' ') ++others;
        continue;
      }
      top = std::min(top, r), bottom = std::max(bottom, r);
      left = std::min(left, c), right = std::max(right, c);
    }
  ASSERT_GT(bottom, top);
  ASSERT_GT(right, left);
  // A stray 0x70 cell elsewhere would stretch the limits, and the cells between would then fail
  // here.
  for (int r = top; r <= bottom; ++r)
    for (int c = left; c <= right; ++c) ASSERT_EQ(got.attr(r, c), 0x70) << r << "," << c;
  EXPECT_GT(others, 300) << "the picture the macro drew";
}

// What is wrong is said, and no picture is made.
TEST(Pictures, SceneThatCannotReachItsMomentSaysWhy) {
  Screen s{};
  std::string error;
  EXPECT_FALSE(snapshot::run_scene("credits", &s, &error));
  EXPECT_NE(error.find("no scene named 'credits'"), std::string::npos) << error;

  TempDir dir;
  const char* old = std::getenv("VEMRA_DATA_DIR");
  // A copy, since setenv may make the pointer from getenv invalid; later old serves just to tell
  // whether the variable was set.
  std::string saved = old ? old : "";
  ::setenv("VEMRA_DATA_DIR", dir.path().c_str(), 1);
  write_file("macro.dat", {'{', 'E', 'S', 'C', '}'});
  // Emptied between scenes, so that an earlier message cannot satisfy the next search.
  error.clear();
  EXPECT_FALSE(snapshot::run_scene("painter", &s, &error));
  EXPECT_NE(error.find("{PAUSE 0.45}X"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(snapshot::run_scene("menu", &s, &error));  // no vemra.scr
  EXPECT_NE(error.find("exit status 1"), std::string::npos) << error;
  if (old)
    ::setenv("VEMRA_DATA_DIR", saved.c_str(), 1);
  else
    ::unsetenv("VEMRA_DATA_DIR");
}

#ifdef VEMRA_TEST_PICTURE_DIR
#endif

// The README's pictures under docs/pictures are what the scenes show now.
TEST(Pictures, CommittedPicturesAreCurrent) {
#ifndef VEMRA_TEST_PICTURE_DIR
  GTEST_SKIP() << "built without libansilove, which draws the pictures, so the build made none "
                  "to compare with docs/pictures (apt-get install libansilove-dev)";
#else
  std::string names = VEMRA_TEST_PICTURES;
  size_t start = 0;
  int checked = 0;
  // With "a,b" start goes 0, 2, 4: a last name has no comma after it, and size + 1 then ends the
  // loop.
  while (start <= names.size()) {
    size_t comma = names.find(',', start);
    std::string name =
        names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    start = comma == std::string::npos ? names.size() + 1 : comma + 1;
    // Decoded pixels are compared, so two files that differ just in compression still count as
    // equal.
    Pixels made = decode(read_file(std::string(VEMRA_TEST_PICTURE_DIR) + "/" + name + ".png"));
    Pixels committed =
        decode(read_file(std::string(VEMRA_TEST_SOURCEDIR) + "/docs/pictures/" + name + ".png"));
    // Without these two checks, two empty pictures would pass as equal.
    ASSERT_GT(made.width, 0u) << name << ": the build made no picture";
    ASSERT_GT(committed.width, 0u)
        << "docs/pictures/" << name << ".png is missing: run `make pictures`";
    // One true or false value keeps a mismatch from printing whole pixel arrays.
    EXPECT_TRUE(made.width == committed.width && made.height == committed.height &&
                made.rgb == committed.rgb)
        << "docs/pictures/" << name
        << ".png is not what the programs show now: run `make pictures` and commit it";
    ++checked;
  }
  // Guards against a list of names cut short, with which the loop would pass after checking too
  // little.
  EXPECT_GE(checked, 4);
#endif
}

}  // namespace
}  // namespace vemra::test
#endif
