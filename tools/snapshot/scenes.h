// Scenes: the programs run on the headless backend, with keys from a script
// and the virtual clock, to a moment a user sees; the screen at that moment
// is what the README shows. The same scene gives the same screen every run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vemra::snapshot {

using Screen = std::array<uint8_t, 4000>;

struct SceneInfo {
  const char* name;
  const char* moment;  // what the screen shows, for --list and messages
};
const std::vector<SceneInfo>& scenes();

// Runs the scene named `name` against the shipped data (found as the
// programs find it: VEMRA_DATA_DIR, or share/vemra beside bin/) in a private
// temporary directory, and gives the screen at its moment. False, with the
// reason, when there is no such scene or the program did not reach the
// moment. The programs keep module-level state: one scene per process.
bool run_scene(const std::string& name, Screen* screen, std::string* error);

}  // namespace vemra::snapshot
