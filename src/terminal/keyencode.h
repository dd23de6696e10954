// PC keys to terminal bytes: the encoder opposite the key decoder, for keys
// typed ahead that go back to the shell.
#pragma once

#include <cstdint>
#include <string>

namespace vemra::pc {

// The bytes a key (character in the low byte, scan code in the high) would
// have come as from the terminal, keypad mode off, as a shell finds it; erase
// is the terminal's erase character, sent for Backspace. Empty for a key no
// terminal sends.
std::string key_bytes_for_shell(uint16_t key, uint8_t erase);

}  // namespace vemra::pc
