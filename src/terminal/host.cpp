#include "terminal/host.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "pc/backend.h"
#include "pc/quote.h"
#include "terminal/terminal.h"

namespace vemra::pc {

namespace {
bool g_pixels_requested = false;
}

void request_pixels() { g_pixels_requested = true; }

void start_host(const char* program_name) {
  // A mistaken setting is reported first, wherever the program runs.
  Settings settings = settings_from_environment();
  if (g_pixels_requested) settings.display = Display::pixels;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fprintf(stderr,
                 "%s: this program shows a full-screen 80 x 25 display and reads keys: run it "
                 "in a terminal (standard input and output must both be a terminal)\n",
                 program_name);
    std::exit(2);
  }
  // DOS names its command interpreter in COMSPEC at boot; here that is the
  // user's own shell unless the user has set COMSPEC.
  if (const char* comspec = std::getenv("COMSPEC"); !comspec || !*comspec) {
    const char* shell = std::getenv("SHELL");
    ::setenv("COMSPEC", shell && *shell ? shell : "/bin/sh", 1);
  }
  static TerminalBackend backend(program_name, STDIN_FILENO, STDOUT_FILENO);
  install_backend(&backend, settings);
  std::string error;
  if (!backend.start(&error)) {
    // The reason may hold TERM or a locale variable as they were set.
    std::fprintf(stderr, "%s: cannot use this terminal: %s\n", program_name,
                 quote_text(error).c_str());
    std::exit(2);
  }
}

}  // namespace vemra::pc
