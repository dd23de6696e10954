// scrtool export and scrtool import: screen files to and from the text-art
// formats and pictures.
#pragma once

#include <cstddef>
#include <string>

namespace vemra::textart {

// How the commands read and write files: scrtool's own helpers, so every
// command treats names, standard input and output and errors alike. Each
// reports its own failure on standard error. Screen files are read record
// by record (screensrc::ScreenInput).
struct Io {
  // A text-art file; one of more than `limit` bytes is refused as too large.
  bool (*read_text_art)(const std::string& name, size_t limit, std::string* out);
  bool (*write_file)(const std::string& name, const std::string& data);  // whole or not at all; "-": standard output
  // Makes the picture library ready before the first PNG is made (it is
  // loaded only then); false with *why when it cannot be. Null: nothing to
  // load.
  bool (*load_pictures)(std::string* why);
};

extern const char* const kExportHelp;
extern const char* const kImportHelp;

// argv holds the words after the command name. Exit status: 0, 1 on a fault
// in a file, 2 on a usage error.
int export_main(int argc, char** argv, const Io& io);
int import_main(int argc, char** argv, const Io& io);

}  // namespace vemra::textart
