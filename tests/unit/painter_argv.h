// A painter entry called as from a command line: "qor" and the arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vemra {

template <class F>
int16_t call_with_argv(std::vector<std::string> args, F entry) {
  args.insert(args.begin(), "qor");
  std::vector<std::vector<char>> text;
  for (const auto& a : args) text.emplace_back(a.c_str(), a.c_str() + a.size() + 1);
  std::vector<char*> argv;
  for (auto& t : text) argv.push_back(t.data());
  argv.push_back(nullptr);
  return entry(static_cast<int16_t>(args.size()), argv.data());
}

}  // namespace vemra
