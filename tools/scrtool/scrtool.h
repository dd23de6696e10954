// What scrtool's commands share: messages, names from outside as messages
// show them, and the inputs and outputs every command treats alike.
#pragma once

#include <optional>
#include <string>

#include "screensrc/screen_input.h"
#include "textart/textart.h"

namespace vemra::scrtool {

inline constexpr const char* kProgram = "scrtool";

// "scrtool: MESSAGE" on standard error.
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The command being run, for the pointer to its help ("" before one is
// known).
extern const char* g_command;

// What was wrong, in one line, and where to read more; exit status 2.
[[noreturn]] void usage_error(const char* format, const char* what);

// Names and texts from outside, as messages show them.
std::string shown(const std::string& text);

// Standard output, flushed; a failure is reported.
bool write_stdout(const std::string& data);

// An output named on the command line, written whole: '-' is standard output.
bool write_output(const std::string& name, const std::string& data);

// A text-art file read whole ('-': standard input); one larger than `limit`
// is refused before it is read into memory.
bool read_text_art(const std::string& name, size_t limit, std::string* out);

// The text-art format of a command: the one named with --format, else the
// one PATH's extension names; a usage error when neither is known, or when
// a PNG picture would be imported.
textart::Format pick_format(const std::optional<std::string>& named, const std::string& path,
                            bool exporting);

// show: record N of the text-art file NAME ('-': standard input, whose
// format its content tells, after which keys come from the terminal), as an
// import takes it, and whether the art says bit 7 is a bright background.
bool art_record(const std::string& name, long number, screensrc::Record* image, bool* ice);
// show: after NAME failed as a screen file, the command that takes what it
// holds (text art, a screen source), when it holds one.
void hint_not_screen_file(const std::string& name);

// "FILE: N bytes is not a whole number of 4000-byte records: ..."
void report_partial(const screensrc::ScreenInput& in);

// Record N of a screen file, or the complaint that there is none.
bool take_record(screensrc::ScreenInput& in, long number, screensrc::Record* r);

// The commands: argv holds the words after the command name. Exit status:
// 0, 1 on a fault in a file, 2 on a usage error.
int compile_command(int argc, char** argv);
int decompile_command(int argc, char** argv);
int list_command(int argc, char** argv);
int show_command(int argc, char** argv);
int export_command(int argc, char** argv);
int import_command(int argc, char** argv);
// diff: 0 equal, 1 different, 2 trouble; merge: 0 clean, 1 conflicts, 2
// trouble; check: 0 clean, 1 problems found, 2 trouble.
int diff_command(int argc, char** argv);
int merge_command(int argc, char** argv);
int check_command(int argc, char** argv);
int sauce_command(int argc, char** argv);

extern const char* const kCompileHelp;
extern const char* const kDecompileHelp;
extern const char* const kListHelp;
extern const char* const kShowHelp;
extern const char* const kExportHelp;
extern const char* const kImportHelp;
extern const char* const kDiffHelp;
extern const char* const kMergeHelp;
extern const char* const kCheckHelp;
extern const char* const kSauceHelp;

}  // namespace vemra::scrtool
