// The terminal backend's pixel display: which kind of picture the terminal
// takes, the modes it is shown in, and its frames.
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "pc/mouse.h"
#include "pc/pc.h"
#include "pc/pc_internal.h"
#include "terminal/terminal.h"
#include "terminal/terminal_signals.h"

namespace vemra::pc {

using namespace tty;

namespace {

// Sixel: the cursor stays to the right of an image instead of going below
// it (DECSET 8452), so an image on the last row never scrolls the screen.
constexpr const char* kSixelModesOn = "\x1b[?8452h";
constexpr const char* kSixelModesOff = "\x1b[?8452l";
// The picture has the PC's cursor in it: the terminal's own is hidden.
constexpr const char* kHideCursor = "\x1b[?25l";

// A frame is not written while more than this waits to go out to the
// terminal (a slow link): it is dropped, and a later one shows the
// screen as it is then.
constexpr int kMostQueuedBytes = 16384;

bool append_seq(char* buf, size_t size, size_t* len, const std::string& before,
                const std::string& after) {
  if (*len + before.size() + after.size() >= size) return false;
  std::memmove(buf + before.size(), buf, *len);
  std::memcpy(buf, before.data(), before.size());
  std::memcpy(buf + before.size() + *len, after.data(), after.size());
  *len += before.size() + after.size();
  return true;
}

}  // namespace

void TerminalBackend::choose_display(const IdentifyReplies& answers, Display asked) {
  // kitty itself edits the image in place; another terminal that takes its
  // protocol may not (Ghostty, Konsole), and gets sixel where it has it,
  // else the whole image each frame.
  const bool kitty_itself = answers.version().rfind("kitty(", 0) == 0;
  const bool sixel = answers.sixel() && sixel_available();
  const bool kitty = answers.kitty_graphics() && (kitty_itself || !sixel);
  std::string why;
  if (!answers.kitty_graphics() && answers.sixel() && !sixel) {
    why = "this program was built without libsixel, which draws sixel pictures";
  } else if (!kitty && !sixel) {
    why = answers.done() ? "this terminal shows no pictures (neither kitty's graphics nor sixel)"
                         : "this terminal did not say in time whether it shows pictures";
  } else {
    said_cell_w_ = answers.cell_width();
    said_cell_h_ = answers.cell_height();
    if ((said_cell_w_ == 0 || said_cell_h_ == 0) && answers.area_width() > 0 &&
        answers.area_height() > 0) {
      struct winsize ws {};
      if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
        said_cell_w_ = answers.area_width() / ws.ws_col;
        said_cell_h_ = answers.area_height() / ws.ws_row;
      }
    }
    struct winsize ws {};
    if ((said_cell_w_ == 0 || said_cell_h_ == 0) && ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 &&
        ws.ws_col > 0 && ws.ws_row > 0) {
      said_cell_w_ = ws.ws_xpixel / ws.ws_col;
      said_cell_h_ = ws.ws_ypixel / ws.ws_row;
    }
    // kitty scales the picture to the cells itself; a sixel picture is
    // drawn at the cells' size, which must be known.
    if (!kitty && (said_cell_w_ <= 0 || said_cell_h_ <= 0))
      why = "this terminal did not say the size of its cells in pixels";
  }
  if (why.empty() && !kitty && !tall_enough_for_sixel())
    why = "sixel pictures need a terminal of at least 26 rows, one more than the screen's";
  if (why.empty()) {
    font8_ = std::make_unique<glyphs::VgaFont>();
    font9_ = std::make_unique<glyphs::VgaFont>();
    std::string failed;
    if (!glyphs::load_vga_font(false, font8_.get(), &failed) ||
        !glyphs::load_vga_font(true, font9_.get(), &failed))
      why = failed;
  }
  if (!why.empty()) {
    font8_.reset();
    font9_.reset();
    if (asked == Display::pixels) display_note_ = "showing text: " + why;
    return;
  }
  const PixelProtocol protocol = kitty ? PixelProtocol::kitty : PixelProtocol::sixel;
  auto display = std::make_unique<PixelDisplay>(protocol, font8_.get(), font9_.get());
  display->set_region_edits(kitty_itself);
  // Given back on every way out, by the handlers too: no picture, the
  // modes as they were.
  std::string on = kHideCursor, off = display->erase_sequence();
  if (protocol == PixelProtocol::sixel) {
    on = kSixelModesOn + on;
    off += kSixelModesOff;
  }
  sigset_t old;
  block_writing_signals(&old);
  bool fits = g_enter_len + on.size() < sizeof g_enter_seq &&
              g_leave_len + off.size() < sizeof g_leave_seq;
  if (fits) {
    append_seq(g_enter_seq, sizeof g_enter_seq, &g_enter_len, "", on);
    append_seq(g_leave_seq, sizeof g_leave_seq, &g_leave_len, off, "");
  }
  sigprocmask(SIG_SETMASK, &old, nullptr);
  if (!fits) {
    if (asked == Display::pixels) display_note_ = "showing text: the terminal's modes are too long";
    return;
  }
  pixels_ = std::move(display);
  write_out(on);
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0) update_cell_size(ws);
  invalidate_picture();
}

// A sixel image that reaches the terminal's last row scrolls the screen
// (xterm), whatever the modes: the picture needs a row below it. A terminal
// of 25 rows is asked to grow by one, as one too small is asked for 25.
bool TerminalBackend::tall_enough_for_sixel() {
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0) return false;
  if (ws.ws_row > kRows) return true;
  write_out("\x1b[8;" + std::to_string(kRows + 1) + ";" + std::to_string(std::max<int>(ws.ws_col, kCols)) + "t");
  for (int i = 0; i < 20; ++i) {
    input_ready(10);
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > kRows) break;
  }
  g_resized = 0;
  return ws.ws_row > kRows;
}

void TerminalBackend::drop_pixels_if_too_small(int rows) {
  if (!pixels_ || pixels_->protocol() != PixelProtocol::sixel || rows > kRows) return;
  // Made too small for the picture: text from now on, which needs no row
  // below the screen.
  write_out(pixels_->erase_sequence() + kSixelModesOff + renderer_.reset_sequence());
  pixels_.reset();
  invalidate_picture();
}

void TerminalBackend::update_cell_size(const struct winsize& ws) {
  if (!pixels_) return;
  // After a resize the window's pixel size says the cell (a changed font),
  // where the terminal gives it; otherwise the size it said at the start.
  int w = said_cell_w_, h = said_cell_h_;
  if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    w = ws.ws_xpixel / ws.ws_col;
    h = ws.ws_ypixel / ws.ws_row;
  }
  if (w > 0 && h > 0) pixels_->set_cell_size(w, h);
}

void TerminalBackend::invalidate_picture() {
  renderer_.invalidate(term_rows_, term_cols_);
  presented_once_ = false;
  if (pixels_) {
    pixels_->invalidate();
    pixel_clear_ = true;
  }
}

bool TerminalBackend::output_backlogged() const {
  // A pty passes its output on at once, so only a full buffer says the
  // reader is behind; a serial line keeps a queue of its own.
  struct pollfd p = {out_fd_, POLLOUT, 0};
  if (::poll(&p, 1, 0) == 0) return true;
  int queued = 0;
  return ioctl(out_fd_, TIOCOUTQ, &queued) == 0 && queued > kMostQueuedBytes;
}

void TerminalBackend::present_pixels(uint64_t now) {
  if (output_backlogged()) {
    // Tried again at the next frame; what changed meanwhile goes with it.
    frame_held_ = true;
    return;
  }
  uint16_t segment = displayed_segment();
  // The mouse pointer is drawn over the picture, as in the text display.
  uint8_t cells[kScreenBytes];
  std::memcpy(cells, video_memory(segment), kScreenBytes);
  mouse_draw_pointer(cells);
  std::string out;
  if (pixel_clear_) out = pixels_->erase_sequence();
  pixels_->frame(cells, segment == kMonoSegment, video_blink_enabled(),
                 cursor_state(), now, &out);
  pixel_clear_ = false;
  write_out(out);
  last_present_ns_ = now;
  presented_once_ = true;
}

}  // namespace vemra::pc
