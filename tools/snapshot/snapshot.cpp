// snapshot: runs a scene of the programs (see scenes.h) and writes the
// screen at its moment as a PNG picture, or as a screen file of one record.
// A build tool: `make pictures` makes the README's pictures with it.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "pc/whole_file.h"
#include "snapshot/scenes.h"
#include "textart/textart.h"

namespace {

constexpr const char* kUsage =
    "Usage: snapshot SCENE -o OUT\n"
    "       snapshot --list\n"
    "\n"
    "Runs the demonstration or the painter on a scripted run with a virtual\n"
    "clock to the moment of SCENE and writes the screen then: OUT ending in\n"
    ".png is a picture (VGA glyphs, CGA palette), any other name a screen file\n"
    "of one record. The shipped data is read from VEMRA_DATA_DIR, or from\n"
    "share/vemra beside the program's bin/.\n";

bool ends_with_png(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return tail == ".png";
}

// Whole or not at all (the product's one writer): a picture cut short by a
// full disk is not left behind.
bool write_whole(const std::string& name, const std::string& data) {
  vemra::pc::WholeFile writer;
  if (vemra::pc::write_whole_file(name.c_str(), data.data(), data.size(), &writer)) return true;
  errno = writer.error() ? writer.error() : EINVAL;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::string scene, out;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--list") {
      for (const auto& s : vemra::snapshot::scenes()) std::printf("%-8s %s\n", s.name, s.moment);
      return 0;
    }
    if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (a.rfind("-o", 0) == 0 && a.size() > 2) {
      out = a.substr(2);
    } else if (!a.empty() && a[0] != '-' && scene.empty()) {
      scene = a;
    } else {
      std::fprintf(stderr, "snapshot: unexpected argument '%s'\n%s", argv[i], kUsage);
      return 2;
    }
  }
  if (scene.empty() || out.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  vemra::snapshot::Screen screen{};
  std::string error;
  if (!vemra::snapshot::run_scene(scene, &screen, &error)) {
    std::fprintf(stderr, "snapshot: %s: %s\n", scene.c_str(), error.c_str());
    return 1;
  }
  std::string data;
  if (ends_with_png(out)) {
    vemra::textart::Record record;
    std::memcpy(record.data(), screen.data(), screen.size());
    if (!vemra::textart::export_png(record, vemra::textart::ExportOptions{}, &data, &error)) {
      std::fprintf(stderr, "snapshot: %s: %s\n", scene.c_str(), error.c_str());
      return 1;
    }
  } else {
    data.assign(reinterpret_cast<const char*>(screen.data()), screen.size());
  }
  if (!write_whole(out, data)) {
    std::fprintf(stderr, "snapshot: cannot write %s: %s\n", out.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
