// The screen-file reader and the file layer under it on any file content,
// record number, window and name: the name found in the current directory, by
// case, through a drive letter, down the PATH or in the data directory. A fault
// in the file ends the program with its message (caught here); nothing may
// read or write outside the caller's image, and no file handle may be left
// open.
//
// Input: op, record (2 bytes), top, left, bottom, right, row, col, name; then
// the file's bytes.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "pc/backend.h"
#include "pc/headless.h"
#include "pc/pc.h"
#include "screenlib/screenfile.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
  if (!ok) std::abort();
}

fs::path g_dir;

void remove_dir() {
  std::error_code ec;
  if (!g_dir.empty()) fs::remove_all(g_dir, ec);
}

// A private directory, made the current one: the file under test is written
// there, in a subdirectory on the PATH, and in the data directory.
void set_up() {
  if (!g_dir.empty()) return;
  std::string tmpl = (fs::temp_directory_path() / "vemra-fuzz.XXXXXX").string();
  check(mkdtemp(tmpl.data()) != nullptr);
  g_dir = tmpl;
  std::atexit(remove_dir);
  fs::create_directory(g_dir / "sub");
  fs::create_directory(g_dir / "data");
  check(chdir(g_dir.c_str()) == 0);
  setenv("VEMRA_DATA_DIR", (g_dir / "data").c_str(), 1);
  // A missing directory, one too long for the path buffer, then the one.
  std::string path = "nosuch;" + std::string(70, 'x') + ";sub";
  setenv("PATH", path.c_str(), 1);
}

void write_file(const fs::path& p, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(p.c_str(), "wb");
  check(f != nullptr);
  check(size == 0 || std::fwrite(data, size, 1, f) == 1);
  check(std::fclose(f) == 0);
}

int lowest_free_fd() {
  int fd = ::dup(0);
  if (fd >= 0) ::close(fd);
  return fd;
}

const char* const kNames[] = {
    "SCREENS.SCR",
    "screens.scr",
    "C:SCREENS.SCR",
    "sub\\other.scr",
    "SUB\\OTHER.SCR",
    "other.scr",
    "ship.scr",
    "missing.scr",
    "sub",
    "",
};

// A name from the input, from characters that stay inside the directory.
std::string name_from(uint8_t pick, const uint8_t* p, size_t n) {
  constexpr size_t kFixed = sizeof kNames / sizeof kNames[0];
  if (pick < 200) return kNames[pick % kFixed];
  static const char kAlphabet[] = "sScCrReE.\\:ubo_-0";
  std::string name;
  for (size_t i = 0; i < n && i < 80; ++i) name += kAlphabet[p[i] % (sizeof kAlphabet - 1)];
  if (name.find("..") != std::string::npos || (!name.empty() && name[0] == '\\') ||
      name.find(":\\") != std::string::npos)
    return "missing.scr";
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHeader = 10;
  if (size < kHeader) return 0;
  set_up();
  const uint8_t* file = data + kHeader;
  size_t file_size = size - kHeader;
  write_file(g_dir / "SCREENS.SCR", file, file_size);
  write_file(g_dir / "sub" / "Other.Scr", file, file_size);
  write_file(g_dir / "data" / "SHIP.SCR", file, file_size);

  uint8_t op = data[0];
  auto record = static_cast<int16_t>(data[1] << 8 | data[2]);
  auto coord = [&](int i) { return static_cast<int16_t>(static_cast<int8_t>(data[i])); };
  int16_t top = coord(3), left = coord(4), bottom = coord(5), right = coord(6);
  int16_t row = coord(7), col = coord(8);
  std::string name = name_from(data[9], file, file_size);

  vemra::pc::HeadlessBackend backend;
  vemra::pc::install_backend(&backend, vemra::pc::Settings{});
  // Guard bytes on both sides of the image catch a write past its 4000.
  static uint8_t buffer[16 + vemra::kRecordBytes + 16];
  std::memset(buffer, 0xA5, sizeof buffer);
  uint8_t* image = buffer + 16;
  int fd_before = lowest_free_fd();
  try {
    switch (op % 7) {
      case 0: vemra::load_screen(name.c_str(), record, image); break;
      case 1: vemra::read_screen(name.c_str(), record, image); break;
      case 2: vemra::read_screen_path(name.c_str(), record, image); break;
      case 3:
        vemra::read_window(name.c_str(), record, image, top, left, bottom, right, row, col);
        break;
      case 4:
        vemra::read_window_path(name.c_str(), record, image, top, left, bottom, right, row, col);
        break;
      case 5: vemra::explode_screen(name.c_str(), record, image); break;
      case 6:
        std::memcpy(image, file, std::min<size_t>(file_size, vemra::kRecordBytes));
        vemra::show_region(image, top, left, bottom, right, row, col);
        break;
    }
  } catch (const vemra::pc::ProgramExit& e) {
    check(e.status == 1);
  }
  check(lowest_free_fd() == fd_before);
  for (int i = 0; i < 16; ++i) {
    check(buffer[i] == 0xA5);
    check(buffer[16 + vemra::kRecordBytes + i] == 0xA5);
  }
  vemra::pc::install_backend(nullptr, vemra::pc::Settings{});
  return 0;
}
