/*
 * Sorts a command's words into options and operands according to a table that the command
 * supplies. parse_options walks the words once and stores each option under a key, along with its
 * value and the spelling used. Commands then ask for values by key and use the spelling in their
 * messages. Anything that does not fit the table ends the program through usage_error, so a
 * returned ParsedArgs holds only known options. The record number helpers at the end check the
 * text of a value.
 */
#include "scrtool/options.h"

#include <cstring>

#include "scrtool/scrtool.h"

namespace vemra::scrtool {

// Nothing is returned for an option that was not given, and an empty string for one given without
// a value.
std::optional<std::string> ParsedArgs::value(const char* key) const {
  const Given* g = find(key);
  if (!g) return std::nullopt;
  return g->value;
}

std::string ParsedArgs::spelled(const char* key) const {
  const Given* g = find(key);
  return g ? g->spelled : std::string();
}

// An option given again replaces the earlier one, so "--columns 80 --columns 132" leaves 132, and
// each key is held once.
void ParsedArgs::set(const std::string& key, std::string spelled, std::string value) {
  for (Given& g : given_) {
    if (g.key != key) continue;
    g.spelled = std::move(spelled);
    g.value = std::move(value);
    return;
  }
  given_.push_back({key, std::move(spelled), std::move(value)});
}

const ParsedArgs::Given* ParsedArgs::find(const char* key) const {
  for (const Given& g : given_)
    if (g.key == key) return &g;
  return nullptr;
}

namespace {

const char* key_of(const OptionSpec& spec) { return spec.key ? spec.key : spec.name; }

[[noreturn]] void unknown(const std::string& word) {
  usage_error("unknown option %s", shown(word).c_str());
}

}  // namespace

ParsedArgs parse_options(int argc, char** argv, const std::vector<OptionSpec>& table) {
  ParsedArgs parsed;
  bool options = true;
  for (int i = 0; i < argc; ++i) {
    const std::string word = argv[i];
    // A lone '-' is too short to be an option and becomes an operand, which lets commands use it
    // for standard input.
    if (!options || word.size() < 2 || word[0] != '-') {
      parsed.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options = false;
      continue;
    }
    const OptionSpec* spec = nullptr;
    std::string spelled, value;
    bool have_value = false;
    if (word[1] == '-') {
      // --name, --name VALUE, --name=VALUE
      size_t eq = word.find('=');
      spelled = word.substr(0, eq);
      // The comparison starts after the two dashes and needs the whole name, so abbreviations are
      // not accepted.
      for (const OptionSpec& s : table)
        if (spelled.compare(2, std::string::npos, s.name) == 0) spec = &s;
      if (!spec || (eq != std::string::npos && !spec->takes_value && !spec->value_optional))
        unknown(word);
      if (eq != std::string::npos) {
        value = word.substr(eq + 1);
        have_value = true;
      }
    } else {
      // -o, -o VALUE, -oVALUE
      spelled = word.substr(0, 2);
      for (const OptionSpec& s : table)
        if (s.letter && s.letter == word[1]) spec = &s;
      // Letters cannot be bundled: whatever follows a letter is its value, and is refused if the
      // option takes none.
      if (!spec || (word.size() > 2 && !spec->takes_value)) unknown(word);
      if (word.size() > 2) {
        value = word.substr(2);
        have_value = true;
      }
    }
    if (spec->takes_value && !have_value) {
      if (i + 1 >= argc) usage_error("option %s needs a value", spelled.c_str());
      // The next word is taken whatever it looks like, so "-o -" works, and "-o --append" makes
      // "--append" the value.
      value = argv[++i];
    }
    parsed.set(key_of(*spec), spelled, value);
  }
  return parsed;
}

std::optional<long> parse_record_number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Stopping as soon as the limit is passed keeps the value at 327679 or less, so no length of
    // text can overflow it.
    if (value > 32767) return std::nullopt;
  }
  if (value < 1) return std::nullopt;
  return value;
}

long record_number_or_exit(const std::string& subject, const std::string& text) {
  std::optional<long> n = parse_record_number(text);
  if (!n)
    usage_error((subject + " a record number from 1 to 32767, not '%s'").c_str(),
                shown(text).c_str());
  return *n;
}

}  // namespace vemra::scrtool
