// Shared fixture: a fresh emulated PC on the headless backend per test, and
// helpers to look at the screen and to make small files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/headless.h"
#include "pc/pc.h"
#include "pc/pc_internal.h"

namespace vemra::test {

class PcTest : public ::testing::Test {
 protected:
  void SetUp() override { install(pc::Settings{}); }
  void TearDown() override { pc::install_backend(nullptr, pc::Settings{}); }

  // Restarts the machine with other settings (for example a monochrome adapter).
  void install(const pc::Settings& settings) {
    backend_ = std::make_unique<pc::HeadlessBackend>();
    pc::install_backend(backend_.get(), settings);
  }
  void install_mono() {
    pc::Settings s;
    s.monochrome = true;
    install(s);
  }

  pc::HeadlessBackend& keys() { return *backend_; }

  static uint8_t* screen() { return pc::video_memory(pc::displayed_segment()); }
  static uint8_t ch(int row, int col) { return screen()[(row - 1) * 160 + (col - 1) * 2]; }
  static uint8_t attr(int row, int col) { return screen()[(row - 1) * 160 + (col - 1) * 2 + 1]; }
  // Characters of a row, columns from..to (1-based, inclusive).
  static std::string text(int row, int from = 1, int to = 80) {
    std::string s;
    for (int c = from; c <= to; ++c) s += static_cast<char>(ch(row, c));
    return s;
  }
  static std::pair<int, int> cursor() {
    auto c = pc::cursor_state();
    return {c.row + 1, c.col + 1};
  }
  // Fills the displayed screen without cost: cell (r, c) = f(r, c).
  template <class F>
  static void fill_screen(F f) {
    for (int r = 1; r <= 25; ++r)
      for (int c = 1; c <= 80; ++c) {
        uint16_t cell = f(r, c);
        screen()[(r - 1) * 160 + (c - 1) * 2] = static_cast<uint8_t>(cell & 0xFF);
        screen()[(r - 1) * 160 + (c - 1) * 2 + 1] = static_cast<uint8_t>(cell >> 8);
      }
  }

  std::unique_ptr<pc::HeadlessBackend> backend_;
};

// A private temporary directory that is the current directory for the
// test's lifetime.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vemra-test-XXXXXX";
    path_ = ::mkdtemp(tmpl);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::filesystem::current_path(old_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path old_;
};

inline void write_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream f(name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> read_file(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A record whose cell (r, c) holds f(r, c) as char | attr << 8.
template <class F>
std::vector<uint8_t> make_record(F f) {
  std::vector<uint8_t> rec(4000);
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      uint16_t cell = f(r, c);
      rec[(r - 1) * 160 + (c - 1) * 2] = static_cast<uint8_t>(cell & 0xFF);
      rec[(r - 1) * 160 + (c - 1) * 2 + 1] = static_cast<uint8_t>(cell >> 8);
    }
  return rec;
}

// Runs code that must end the program; gives the exit status (-1 if it did not end).
template <class F>
int exit_status_of(F f) {
  try {
    f();
  } catch (const pc::ProgramExit& e) {
    return e.status;
  }
  return -1;
}

}  // namespace vemra::test
