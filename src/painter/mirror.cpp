// The mirror pairs of code page 437. A character not named here looks the
// same in the mirror, or has no mirror image in the code page (letters,
// digits, ⌠ and ⌡, which turn into each other only by a half turn): it stays.
#include "painter/mirror.h"

#include <array>
#include <cstddef>

namespace vemra {
namespace {

struct Pair {
  uint8_t a, b;
};

// Left to right: what points or opens to one side points or opens to the
// other. Up and down stay, so ┬ ┴ ─ │ ▀ ▄ ↑ ↓ ▲ ▼ are their own images.
constexpr Pair kLeftRight[] = {
    // single lines
    {0xDA, 0xBF},  // ┌ ┐
    {0xC0, 0xD9},  // └ ┘
    {0xC3, 0xB4},  // ├ ┤
    // double lines
    {0xC9, 0xBB},  // ╔ ╗
    {0xC8, 0xBC},  // ╚ ╝
    {0xCC, 0xB9},  // ╠ ╣
    // single down and up, double across
    {0xD5, 0xB8},  // ╒ ╕
    {0xD4, 0xBE},  // ╘ ╛
    {0xC6, 0xB5},  // ╞ ╡
    // double down and up, single across
    {0xD6, 0xB7},  // ╓ ╖
    {0xD3, 0xBD},  // ╙ ╜
    {0xC7, 0xB6},  // ╟ ╢
    // half blocks
    {0xDD, 0xDE},  // ▌ ▐
    // arrows and triangles
    {0x10, 0x11},  // ► ◄
    {0x1A, 0x1B},  // → ←
    // symbols
    {0xAE, 0xAF},  // « »
    {0xA9, 0xAA},  // ⌐ ¬
    {0xF2, 0xF3},  // ≥ ≤
    // ASCII
    {'(', ')'},
    {'<', '>'},
    {'[', ']'},
    {'{', '}'},
    {'/', '\\'},
};

// Top to bottom: what points or opens upwards points or opens downwards.
// Left and right stay, so ├ ┤ │ ─ ▌ ▐ ► ◄ ( ) < > are their own images.
constexpr Pair kTopBottom[] = {
    // single lines
    {0xDA, 0xC0},  // ┌ └
    {0xBF, 0xD9},  // ┐ ┘
    {0xC2, 0xC1},  // ┬ ┴
    // double lines
    {0xC9, 0xC8},  // ╔ ╚
    {0xBB, 0xBC},  // ╗ ╝
    {0xCB, 0xCA},  // ╦ ╩
    // single down and up, double across
    {0xD5, 0xD4},  // ╒ ╘
    {0xB8, 0xBE},  // ╕ ╛
    {0xD1, 0xCF},  // ╤ ╧
    // double down and up, single across
    {0xD6, 0xD3},  // ╓ ╙
    {0xB7, 0xBD},  // ╖ ╜
    {0xD2, 0xD0},  // ╥ ╨
    // half blocks
    {0xDF, 0xDC},  // ▀ ▄
    // arrows and triangles
    {0x18, 0x19},  // ↑ ↓
    {0x1E, 0x1F},  // ▲ ▼
    // ASCII: a slash leans the other way upside down too
    {'/', '\\'},
};

template <std::size_t N>
constexpr std::array<uint8_t, 256> table_of(const Pair (&pairs)[N]) {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = static_cast<uint8_t>(c);
  for (const Pair& p : pairs) {
    t[p.a] = p.b;
    t[p.b] = p.a;
  }
  return t;
}

constexpr std::array<uint8_t, 256> kLeftRightTable = table_of(kLeftRight);
constexpr std::array<uint8_t, 256> kTopBottomTable = table_of(kTopBottom);

}  // namespace

uint8_t mirror_left_right(uint8_t c) { return kLeftRightTable[c]; }
uint8_t mirror_top_bottom(uint8_t c) { return kTopBottomTable[c]; }

}  // namespace vemra
