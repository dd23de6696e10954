// scrtool's one command-line parser: every command gives a small table of
// its options, and every command reads a record number the same way.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vemra::scrtool {

struct OptionSpec {
  char letter;       // the short form, -o; 0 for a long form only
  const char* name;  // the long form without its dashes, "output"
  bool takes_value;
  const char* key = nullptr;  // where it is kept, when another name's (an alias)
  bool value_optional = false;  // a long form that may take =VALUE (--color=always)
};

// What a command line gave. An option given twice keeps its last value.
class ParsedArgs {
 public:
  std::vector<std::string> operands;

  bool has(const char* key) const { return find(key) != nullptr; }
  // The option's value; nullopt when it was not given.
  std::optional<std::string> value(const char* key) const;
  // The option as the user spelled it ("-r" or "--record"), for messages.
  std::string spelled(const char* key) const;

  void set(const std::string& key, std::string spelled, std::string value);

 private:
  struct Given {
    std::string key, spelled, value;
  };
  const Given* find(const char* key) const;
  std::vector<Given> given_;
};

// Reads the words after the command name: GNU forms (-o FILE, -oFILE,
// --output FILE, --output=FILE; -- ends the options; '-' is an operand),
// options before and after the operands. A word no option of the table
// takes, or an option without its value, is a usage error: the message
// and exit status 2.
ParsedArgs parse_options(int argc, char** argv, const std::vector<OptionSpec>& table);

// A record number: digits only, from 1 to 32767, what the library can
// address.
std::optional<long> parse_record_number(const std::string& text);

// The record number `text` or, for anything else, the usage error
// "<subject> a record number from 1 to 32767, not '<text>'".
long record_number_or_exit(const std::string& subject, const std::string& text);

}  // namespace vemra::scrtool
