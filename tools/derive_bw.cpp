// scrbw: derives the black-and-white screen file from the colour one.
//
// Every attribute of the colour file is mapped by one rule (data/README.md),
// then the records named in an override list are replaced by hand-drawn ones.
// A build tool only: it is not installed.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pc/whole_file.h"

#include <unistd.h>

namespace {

constexpr size_t kRecordSize = 4000;

// The rule. Background 1 stays, because the demonstration itself paints 7 on
// 1 (17h) in both files: the menu rows it leaves, the curtain, the slides,
// the moving block's track, the credits. Black stays black. Any other
// background is a window or a bar, and becomes reverse video. Foregrounds
// become normal (7) or bright (15); black on black stays invisible.
uint8_t bw_attribute(uint8_t colour) {
  const uint8_t blink = colour & 0x80;
  const int background = (colour >> 4) & 7;
  const int foreground = colour & 15;
  uint8_t out;
  if (background == 1)
    out = foreground >= 8 ? 0x1F : 0x17;
  else if (background == 0)
    out = foreground == 0 ? 0x00 : (foreground >= 8 ? 0x0F : 0x07);
  else
    out = 0x70;
  return out | blink;
}

bool read_whole(const std::string& name, std::vector<uint8_t>* bytes, std::string* error) {
  std::ifstream f(name, std::ios::binary);
  if (!f) {
    *error = name + ": " + std::strerror(errno);
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (f.bad()) {
    *error = name + ": read error";
    return false;
  }
  return true;
}

// The override list: one record number a line; '#' starts a comment.
bool read_list(const std::string& name, std::vector<long>* numbers, std::string* error) {
  std::ifstream f(name);
  if (!f) {
    *error = name + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  int line_no = 0;
  while (std::getline(f, line)) {
    ++line_no;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) continue;
    std::string extra;
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(word.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || n < 1 || (in >> extra)) {
      *error = name + ":" + std::to_string(line_no) + ": expected one record number";
      return false;
    }
    numbers->push_back(n);
  }
  return true;
}

// Written whole or not at all (the product's one writer), so that a failed
// run leaves no partial file behind.
bool write_file(const std::string& name, const std::vector<uint8_t>& bytes, std::string* error) {
  vemra::pc::WholeFile writer;
  if (vemra::pc::write_whole_file(name.c_str(), bytes.data(), bytes.size(), &writer)) return true;
  *error = name + ": " + writer.why();
  return false;
}

void usage(FILE* to) {
  std::fputs(
      "usage: scrbw COLOUR-FILE -o BW-FILE [--overrides FILE LIST]\n"
      "Maps every attribute of COLOUR-FILE to black and white and writes BW-FILE.\n"
      "With --overrides, record n of the screen file FILE replaces the record of\n"
      "BW-FILE named on the n-th line of LIST.\n",
      to);
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, override_file, override_list;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help") {
      usage(stdout);
      return 0;
    } else if (a == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (a == "--overrides" && i + 2 < argc) {
      override_file = argv[++i];
      override_list = argv[++i];
    } else if (input.empty() && !a.empty() && a[0] != '-') {
      input = a;
    } else {
      usage(stderr);
      return 2;
    }
  }
  if (input.empty() || output.empty()) {
    usage(stderr);
    return 2;
  }

  std::string error;
  std::vector<uint8_t> colour;
  if (!read_whole(input, &colour, &error)) {
    std::fprintf(stderr, "scrbw: %s\n", error.c_str());
    return 1;
  }
  if (colour.empty() || colour.size() % kRecordSize != 0) {
    std::fprintf(stderr, "scrbw: %s: %zu bytes is not a whole number of 4000-byte records\n",
                 input.c_str(), colour.size());
    return 1;
  }
  const size_t records = colour.size() / kRecordSize;

  std::vector<uint8_t> bw = colour;
  for (size_t i = 1; i < bw.size(); i += 2) bw[i] = bw_attribute(bw[i]);

  if (!override_file.empty()) {
    std::vector<uint8_t> over;
    std::vector<long> targets;
    if (!read_whole(override_file, &over, &error) || !read_list(override_list, &targets, &error)) {
      std::fprintf(stderr, "scrbw: %s\n", error.c_str());
      return 1;
    }
    if (over.size() != targets.size() * kRecordSize) {
      std::fprintf(stderr, "scrbw: %s holds %zu bytes, but %s names %zu records\n",
                   override_file.c_str(), over.size(), override_list.c_str(), targets.size());
      return 1;
    }
    std::set<long> seen;
    for (size_t n = 0; n < targets.size(); ++n) {
      long t = targets[n];
      if (static_cast<size_t>(t) > records || !seen.insert(t).second) {
        std::fprintf(stderr, "scrbw: %s: record %ld %s\n", override_list.c_str(), t,
                     seen.count(t) && static_cast<size_t>(t) <= records
                         ? "is named twice"
                         : "is not in the colour file");
        return 1;
      }
      std::memcpy(bw.data() + (t - 1) * kRecordSize, over.data() + n * kRecordSize, kRecordSize);
    }
  }

  if (!write_file(output, bw, &error)) {
    std::fprintf(stderr, "scrbw: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
