// The whole demonstration run against the screen files that ship with it.
#include <filesystem>
#include <string>
#include <vector>

#include "demo_fixture.h"
#include "painter_fixture.h"

namespace vemra::test {
namespace {

namespace k = pc::keys;

TEST_F(DemoTest, ShippedFilesCarryAWholeRunThroughEveryItem) {
  const std::string dir = VEMRA_TEST_DATADIR;
  const Screen scr = read_file(dir + "/vemra.scr");
  if (scr.empty()) GTEST_SKIP() << "no shipped screen files in " << dir;
  ASSERT_EQ(26u * 4000u, scr.size());
  // The shipped demonstration files; the painter's step plays a macro of
  // its own (the shipped macro.dat is tried by the tour's end-to-end test).
  write_file("vemra.scr", scr);
  write_file("vemra.bw", read_file(dir + "/vemra.bw"));
  write_painter_files("{ESC}");

  double t = 0.0;
  auto at = [&](std::initializer_list<pc::ScriptedKey> ks, double gap = 1.0) {
    for (const auto& key : ks) keys().add_key(key.character, key.scan, seconds_ns(t += gap));
  };
  at({letter('c'), letter('n')});
  at({letter('x')}, 3.0);  // ends the colour cycle
  at({letter('x')}, 5.0);  // dismisses record 2
  at({letter('t'), letter('x'), letter('m'), letter('x')});
  // Screen tour: three screens, six pages, record 13.
  at({letter('s'), letter('a'), letter('a'), letter('a'), letter('a'), letter('a'), letter('a'),
      letter('a'), letter('a'), letter('a'), letter('a')});
  // Video tour: five screens, the block, the boxes, the letters.
  at({letter('v'), letter('a'), letter('a'), letter('a'), letter('a'), letter('a')});
  at({letter('x')}, 8.0);
  at({letter('x')}, 3.0);
  at({letter('x')}, 5.0);
  // The form: a name, F10, the closing screen.
  at({letter('d'), letter('a'), letter('A'), letter('d'), letter('a'), k::f10, letter('a')});
  at({letter('e')});

  EXPECT_EQ(0, exit_status_of([] { demo_main(); }));
  EXPECT_EQ(0u, keys().keys_left());
  EXPECT_STREQ("Ada", mailing_record.full_name);
  Screen credits(scr.begin() + 23 * 4000, scr.begin() + 24 * 4000);
  for (int r = 1; r <= 19; ++r)
    EXPECT_EQ(text_of(credits, r, 3, 78), text(r + 4, 3, 78)) << "credit line " << r;
  EXPECT_EQ(std::string(76, ' '), text(24, 3, 78));
}

}  // namespace
}  // namespace vemra::test
