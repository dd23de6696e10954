#include "snapshot/scenes.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>

#include "demo/demo.h"
#include "painter/painter.h"
#include "painter/painter_main.h"
#include "pc/backend.h"
#include "pc/headless.h"
#include "pc/pc.h"
#include "pc/pc_internal.h"
#include "screenlib/keys.h"
#include "screenlib/video.h"

namespace vemra::snapshot {
namespace {

namespace k = pc::keys;

// Thrown by the backend at the scene's moment; it unwinds the program as
// dos_exit does under the headless backend.
struct MomentReached {};

// A key of a script. A timed key is pressed `after` emulated seconds after
// the timed key before it, and the program finds it when it looks for a key
// at or after that time, as a user's key. A key pressed on the wait is
// pressed only once the program waits for a key: a user who answers what
// the screen asks, never a key that a test for waiting keys would take.
struct Press {
  pc::ScriptedKey key;
  double after;
  bool on_wait = false;
};

// The headless backend that stops the program at the scene's moment: the
// first time it waits for a key once the script has run out, or the first
// time it looks at the clock or the keyboard from a given emulated time on.
class SceneBackend : public pc::HeadlessBackend {
 public:
  SceneBackend(const std::vector<Press>& script, uint64_t stop_ns) : stop_ns_(stop_ns) {
    double t = 0.0;
    for (const Press& p : script) {
      if (!p.on_wait) t += p.after;
      pending_.push_back({p, static_cast<uint64_t>(t * 1e9)});
    }
  }

  void poll_keys(bool block) override {
    check_time();
    while (!pending_.empty() && !pending_.front().press.on_wait) {
      add_key(pending_.front().press.key.character, pending_.front().press.key.scan,
              pending_.front().release_ns);
      pending_.pop_front();
    }
    bool idle = keys_left() == 0 && pc::keys_buffered() == 0;
    if (block && idle) {
      if (pending_.empty()) throw MomentReached{};
      add_key(pending_.front().press.key.character, pending_.front().press.key.scan);
      pending_.pop_front();
    }
    HeadlessBackend::poll_keys(block);
  }
  double seconds_since_midnight() override {
    check_time();
    return HeadlessBackend::seconds_since_midnight();
  }

 private:
  void check_time() const {
    if (stop_ns_ != 0 && pc::emulated_ns() >= stop_ns_) throw MomentReached{};
  }
  struct Pending {
    Press press;
    uint64_t release_ns;
  };
  std::deque<Pending> pending_;
  uint64_t stop_ns_;
};

pc::ScriptedKey letter(char c) {
  return {static_cast<uint8_t>(c), pc::us_scan_code(static_cast<uint8_t>(c))};
}

void add(std::vector<Press>* script, const std::string& text, double gap) {
  for (char c : text) script->push_back({letter(c), gap});
}

// The start of a colour run: the two questions answered, the title's colour
// cycle ended by a key, and the screen after the title dismissed once it is
// whole (keys typed during the curtain are thrown away).
std::vector<Press> to_the_menu() {
  return {{letter('c'), 1.0}, {letter('n'), 1.0}, {letter('x'), 3.0}, {letter('x'), 5.0}};
}

// The mailing-list form: item D, the introduction, then each field typed
// and ended with Enter. After field 9 the form is back on field 1.
std::vector<Press> to_the_filled_form() {
  std::vector<Press> s = to_the_menu();
  s.push_back({letter('d'), 1.0});
  s.push_back({letter('x'), 1.0});
  const char* fields[] = {"Ada Byron King",     // full name
                          "12 Marlowe Street",  // address
                          "Springfield",        // city
                          "il",                 // state: upper-cased by the field
                          "62704",              // zip code
                          "2175550143",         // phone, into (###)-###-####
                          "12847.50",           // YTD sales
                          "031524",             // last mail date, into ##/##/##
                          "pref"};              // mail code: upper-cased
  for (const char* f : fields) {
    add(&s, f, 0.2);
    s.push_back({k::enter, 0.3});
  }
  return s;
}

// The demonstration's painter, as the screen tour starts it: the keys come
// from macro.dat. The shipped macro.dat plays to the point where its last
// block stands marked over the picture it has drawn, just before X recolours
// it; from there the keys would come from the keyboard, and the scene stops.
constexpr const char* kPainterStopLine = "{PAUSE 0.45}X";

bool write_macro_to_marked_block(std::string* error) {
  std::FILE* in = pc::dos_fopen_data("macro.dat");
  if (!in) {
    *error = "the shipped macro.dat is not found (is VEMRA_DATA_DIR right?)";
    return false;
  }
  std::string macro;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) macro.append(buf, n);
  std::fclose(in);
  size_t at = macro.find(std::string("\n") + kPainterStopLine);
  if (at == std::string::npos) {
    *error = std::string("the shipped macro.dat has no line \"") + kPainterStopLine +
             "\", before which the painter scene stops: choose its new moment in "
             "tools/snapshot/scenes.cpp";
    return false;
  }
  std::ofstream out("macro.dat", std::ios::binary);
  out.write(macro.data(), static_cast<std::streamsize>(at + 1));
  if (!out.flush()) {
    *error = "cannot write the painter's macro.dat in the scene's directory";
    return false;
  }
  return true;
}

void run_demo() { demo_main(); }

void run_painter() {
  // The argument vector of a colour run that does not flicker.
  char args[4][3] = {"", "/M", "", ""};
  char* argv[] = {args[0], args[1], args[2], args[3], nullptr};
  painter_main(4, argv);
}

struct Scene {
  SceneInfo info;
  std::function<std::vector<Press>()> script;
  double stop_s;  // 0: when the program waits for a key after the script
  std::function<bool(std::string*)> prepare;
  void (*program)();
};

const std::vector<Scene>& all_scenes() {
  static const std::vector<Scene> list = {
      {{"title", "the title in its colour cycle, its three areas in three colours"},
       [] {
         return std::vector<Press>{{letter('c'), 1.0}, {letter('n'), 1.0}};
       },
       // 5.2 s from power-on lies inside the cycle's fourth phase, about
       // 0.3 s from either end of it: a small change in the cost of what
       // comes before leaves the picture as it is.
       5.2,
       nullptr,
       run_demo},
      {{"menu", "the main menu with its bar on the first item, waiting for a key"},
       to_the_menu,
       0,
       nullptr,
       run_demo},
      {{"form", "the mailing-list form filled in, back on its first field"},
       to_the_filled_form,
       0,
       nullptr,
       run_demo},
      {{"painter", "the painter playing macro.dat: its picture, a marked block, the status line"},
       // "Press any key to start"
       [] {
         return std::vector<Press>{{letter('x'), 0, true}};
       },
       0,
       write_macro_to_marked_block,
       run_painter},
  };
  return list;
}

// The programs' module-level state as at program start.
void reset_program_state() {
  std::memset(&mailing_record, 0, sizeof mailing_record);
  std::memset(&painter, 0, sizeof painter);
  snow_check = 0;
  last_key = 0;
  scan_code = 0;
}

// A private directory that is the current directory while the scene runs,
// so that nothing the programs read or write there is the user's.
class SceneDirectory {
 public:
  bool enter(std::string* error) {
    char tmpl[] = "/tmp/vemra-snapshot-XXXXXX";
    if (!::mkdtemp(tmpl)) {
      *error = std::string("cannot make a temporary directory: ") + std::strerror(errno);
      return false;
    }
    path_ = tmpl;
    std::error_code ec;
    old_ = std::filesystem::current_path(ec);
    std::filesystem::current_path(path_, ec);
    if (ec) {
      *error = "cannot enter " + path_ + ": " + ec.message();
      return false;
    }
    return true;
  }
  ~SceneDirectory() {
    if (path_.empty()) return;
    std::error_code ec;
    if (!old_.empty()) std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }

 private:
  std::string path_;
  std::filesystem::path old_;
};

}  // namespace

const std::vector<SceneInfo>& scenes() {
  static const std::vector<SceneInfo> infos = [] {
    std::vector<SceneInfo> v;
    for (const auto& s : all_scenes()) v.push_back(s.info);
    return v;
  }();
  return infos;
}

bool run_scene(const std::string& name, Screen* screen, std::string* error) {
  const Scene* scene = nullptr;
  for (const auto& s : all_scenes())
    if (name == s.info.name) scene = &s;
  if (!scene) {
    *error = "no scene named '" + name + "'";
    return false;
  }
  // The scene runs in a directory of its own: a data directory given
  // relative to where the caller stands is made absolute first.
  if (const char* data = std::getenv("VEMRA_DATA_DIR"); data && *data && data[0] != '/') {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(data, ec);
    if (!ec) ::setenv("VEMRA_DATA_DIR", absolute.c_str(), 1);
  }
  SceneDirectory dir;
  if (!dir.enter(error)) return false;

  reset_program_state();
  // The machine as the README shows it: colour adapter, the original pace,
  // the CGA palette, whatever the user's VEMRA_* settings are.
  SceneBackend backend(scene->script(), static_cast<uint64_t>(scene->stop_s * 1e9));
  pc::install_backend(&backend, pc::Settings{});
  if (scene->prepare && !scene->prepare(error)) {
    pc::install_backend(nullptr, pc::Settings{});
    return false;
  }

  bool reached = false;
  try {
    scene->program();
    *error = "the program returned before the moment of the scene";
  } catch (const MomentReached&) {
    reached = true;
  } catch (const pc::ProgramExit& e) {
    *error = "the program ended with exit status " + std::to_string(e.status) +
             " before the moment of the scene";
  } catch (const std::exception& e) {
    *error = std::string("the program did not reach the moment of the scene: ") + e.what();
  }
  if (reached) {
    const uint8_t* shown = pc::video_memory(pc::displayed_segment());
    std::memcpy(screen->data(), shown, screen->size());
  }
  // A macro being played stays open while the painter runs.
  if (painter.macro_fp) std::fclose(painter.macro_fp);
  painter.macro_fp = nullptr;
  pc::install_backend(nullptr, pc::Settings{});
  return reached;
}

}  // namespace vemra::snapshot
