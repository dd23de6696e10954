// The mouse pointer on the terminal: bytes the renderer sends for each move
// of the pointer over an unchanged picture (the demonstration's menu and the
// painter's mailing-list form), for xterm-256color and tmux-256color, in
// CGA colours (COLORTERM=truecolor, 24-bit) and in the 256-colour cube; and
// the time from a mouse report's bytes to the frame that shows the pointer
// in its new cell. Byte counts are deterministic; times are not
// (--bytes-only leaves them out).
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/headless.h"
#include "pc/mouse.h"
#include "pc/pc_internal.h"
#include "sample_screens.h"
#include "terminal_profile.h"
#include "terminal/keydecode.h"
#include "terminal/render.h"
#include "terminal/terminal.h"
#include "terminal/terminal_mouse.h"

namespace {

using namespace vemra;

using bench::now_ns;

bool load_profile(const char* term, bool truecolor, pc::TerminalProfile* profile) {
  return bench::load_profile("mouse_bench", term, truecolor, profile);
}

// The pointer's path: along a row, down a column, and a diagonal, a cell a
// report (as a drag sends them).
std::vector<std::pair<int, int>> pointer_path() {
  std::vector<std::pair<int, int>> path;
  for (int c = 10; c < 70; ++c) path.push_back({12, c});
  for (int r = 12; r < 24; ++r) path.push_back({r, 70});
  for (int i = 0; i < 20; ++i) path.push_back({23 - i, 69 - i * 3});
  return path;
}

struct MoveFigures {
  double mean = 0;
  size_t most = 0;
};

// The frames of the path over a picture that does not change.
MoveFigures bytes_per_move(const pc::TerminalProfile& profile, const uint8_t* picture) {
  pc::Renderer renderer(profile);
  pc::CursorState hidden{0, 0, 0x20, 0, false};
  std::string out;
  pc::mouse_reset(nullptr);
  pc::mouse_show_pointer();
  pc::mouse_host_report(12, 9, 0);
  uint8_t cells[pc::kScreenBytes];
  std::memcpy(cells, picture, sizeof cells);
  pc::mouse_draw_pointer(cells);
  renderer.frame(cells, false, hidden, &out);  // the first frame, not counted
  MoveFigures f;
  size_t total = 0, moves = 0;
  for (auto [row, col] : pointer_path()) {
    pc::mouse_host_report(row, col, 0);
    std::memcpy(cells, picture, sizeof cells);
    pc::mouse_draw_pointer(cells);
    out.clear();
    renderer.frame(cells, false, hidden, &out);
    total += out.size();
    f.most = std::max(f.most, out.size());
    ++moves;
  }
  f.mean = static_cast<double>(total) / static_cast<double>(moves);
  return f;
}

// Report bytes to the frame's bytes: decoding, the driver, the pointer drawn
// over a copy of the picture, the renderer's frame.
double report_to_frame_us(const pc::TerminalProfile& profile, const uint8_t* picture) {
  pc::Renderer renderer(profile);
  pc::CursorState hidden{0, 0, 0x20, 0, false};
  pc::InputDecoder decoder;
  std::string out;
  uint8_t cells[pc::kScreenBytes];
  std::vector<uint64_t> times;
  auto path = pointer_path();
  for (int round = 0; round < 50; ++round)
    for (auto [row, col] : path) {
      char report[32];
      int n = std::snprintf(report, sizeof report, "\x1b[<32;%d;%dM", col + 1, row + 1);
      uint64_t start = now_ns();
      std::vector<pc::InputItem> items;
      decoder.decode(reinterpret_cast<const uint8_t*>(report), static_cast<size_t>(n), false,
                     &items);
      for (const pc::InputItem& item : items)
        pc::mouse_host_report(item.mouse.row - 1, item.mouse.col - 1, pc::kMouseLeftBit);
      std::memcpy(cells, picture, sizeof cells);
      pc::mouse_draw_pointer(cells);
      out.clear();
      renderer.frame(cells, false, hidden, &out);
      times.push_back(now_ns() - start);
    }
  std::sort(times.begin(), times.end());
  return static_cast<double>(times[times.size() / 2]) / 1000.0;
}

}  // namespace

int main(int argc, char** argv) {
  bool bytes_only = argc > 1 && std::strcmp(argv[1], "--bytes-only") == 0;
  pc::HeadlessBackend backend;
  pc::install_backend(&backend, pc::Settings{});
  pc::mouse_set_host_present(true);
  uint8_t form[pc::kScreenBytes];
  samples::form_screen(form);
  struct Picture {
    const char* name;
    const uint8_t* cells;
  } pictures[] = {{"mailing-list form", form}};

  std::printf("<!-- bench:mouse-pointer -->\n");
  std::printf("| Terminal | Colours | Picture | Bytes per pointer move (mean) | Most in one move |%s\n",
              bytes_only ? "" : " Report to frame (median, µs) |");
  std::printf("|---|---|---|---:|---:|%s\n", bytes_only ? "" : "---:|");
  for (const char* term : {"xterm-256color", "tmux-256color"})
    for (bool truecolor : {true, false})
      for (const Picture& p : pictures) {
        pc::TerminalProfile profile;
        if (!load_profile(term, truecolor, &profile)) return 1;
        MoveFigures f = bytes_per_move(profile, p.cells);
        std::printf("| %s | %s | %s | %.1f | %zu |", term, truecolor ? "24-bit" : "256", p.name,
                    f.mean, f.most);
        if (!bytes_only) std::printf(" %.1f |", report_to_frame_us(profile, p.cells));
        std::printf("\n");
      }
  std::printf("<!-- /bench:mouse-pointer -->\n");
  pc::install_backend(nullptr, pc::Settings{});
  return 0;
}
