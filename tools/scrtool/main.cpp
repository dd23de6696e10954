// scrtool: compile screen sources into screen files, turn screen files back
// into sources, list their records and show one in the terminal, and move
// them to and from the text-art formats. One file per command.
#include <signal.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/quote.h"
#include "pc/version.h"
#include "scrtool/scrtool.h"

namespace vemra::scrtool {

// Empty until run has matched a command. usage_error reads it to choose which help to point to.
const char* g_command = "";

// Prints one line on standard error with the program's name in front and the newline added, so
// callers leave the newline out. It returns, leaving the exit status to the caller.
void error(const char* format, ...) {
  std::fprintf(stderr, "%s: ", kProgram);
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

// The synopsis would bury the line that matters.
void usage_error(const char* format, const char* what) {
  // The format receives a single string, so it may hold one %s and nothing else that takes an
  // argument. Callers with a finished message pass "%s" as the format, which keeps a percent sign
  // in the message from being interpreted.
  std::fprintf(stderr, "%s: ", kProgram);
  std::fprintf(stderr, format, what);
  // With a command set this reads "Run 'scrtool import --help'"; without one the space is dropped
  // too, giving "Run 'scrtool --help'".
  std::fprintf(stderr, "\nRun 'scrtool %s%s--help' for more.\n", g_command, *g_command ? " " : "");
  // Callers rely on this not returning: several go on to use a value that their check has just
  // shown to be present.
  std::exit(2);
}

std::string shown(const std::string& text) { return pc::quote_text(text); }

namespace {

constexpr const char* kUsage =
    "Usage: scrtool compile SOURCE -o FILE\n"
    "       scrtool decompile FILE [-r N] [--hex] [-o SOURCE]\n"
    "       scrtool list FILE\n"
    "       scrtool show [--ice] FILE [N]\n"
    "       scrtool export FILE [-r N] -o OUT [--format F]\n"
    "       scrtool import IN... -o FILE [--append] [--format F] [OPTIONS]\n"
    "       scrtool sauce FILE [--title T] [--author A] [--group G] [--comment C]\n"
    "       scrtool diff A B [-r N] [--color[=WHEN]]\n"
    "       scrtool merge BASE OURS THEIRS [-o OUT]\n"
    "       scrtool check FILE...\n"
    "       scrtool [COMMAND] --help\n"
    "       scrtool --version\n";

constexpr const char* kHelp =
    "scrtool works with screen files: runs of 4000-byte records, each an 80x25\n"
    "text screen of a character and an attribute byte per cell.\n"
    "\n"
    "Commands:\n"
    "  compile SOURCE -o FILE   compile a screen source into a screen file\n"
    "  decompile FILE           write a screen file (or one record) as a source\n"
    "  list FILE                the records of a file with their first text\n"
    "  show FILE [N]            show record N (default 1) until a key is pressed;\n"
    "                           text art and '-' are shown as import takes them\n"
    "  export FILE -o OUT       records as BIN, XBin, ANSI, UTF-8 ANSI, text or PNG\n"
    "  import IN... -o FILE     BIN, XBin, ANSI, UTF-8 ANSI or text into records\n"
    "  sauce FILE               show or change the SAUCE record of a text-art file\n"
    "  diff A B                 what differs between two files, cell by cell\n"
    "  merge BASE OURS THEIRS   a three-way merge, cell by cell (for git)\n"
    "  check FILE...            validate screen files, sources and text-art files\n"
    "\n"
    "A screen file to read is found as the programs find it: under its name\n"
    "(whatever its case), else, for a bare name, in the data directory of the\n"
    "shipped files. '-' names standard input or output.\n"
    "\n"
    "Run 'scrtool COMMAND --help' for the options of a command.\n"
    "The commands and formats are described in scrtool(1), the source format\n"
    "in screen-source(5).\n";

// Looks for a help option ahead of a "--", after which words are operands even if they look like
// options. It knows nothing of options that take values, so the word counts wherever it stands.
bool wants_help(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
  }
  return false;
}

// The help member holds the address of the text's pointer and is followed only when the text is
// printed, so the table copies nothing from the other files.
struct Command {
  const char* name;
  int (*run)(int, char**);
  const char* const* help;
};

// A command can be run only if it has a row here. The two texts above are kept by hand, so a new
// command has to be added to them as well.
const Command kCommands[] = {
    {"compile", compile_command, &kCompileHelp}, {"decompile", decompile_command, &kDecompileHelp},
    {"list", list_command, &kListHelp},          {"show", show_command, &kShowHelp},
    {"export", export_command, &kExportHelp},    {"import", import_command, &kImportHelp},
    {"diff", diff_command, &kDiffHelp},          {"merge", merge_command, &kMergeHelp},
    {"check", check_command, &kCheckHelp},
    {"sauce", sauce_command, &kSauceHelp},
};

int run(int argc, char** argv) {
  const std::string version = version_text("scrtool (vemra)");
  // This comes before argv[1] is used, as there is no command word to read when argc is 1.
  if (argc < 2) usage_error("%s", "no command given");
  std::string command = argv[1];
  if (command == "--help" || command == "-h")
    return write_stdout(std::string(kUsage) + "\n" + kHelp) ? 0 : 1;
  if (command == "--version") return write_stdout(version) ? 0 : 1;
  // A file-size limit is a write failure like any other, on every output.
  ::signal(SIGXFSZ, SIG_IGN);
  for (const Command& c : kCommands) {
    if (command != c.name) continue;
    // Set before the command runs, so that a usage error found while its options are parsed points
    // to that command's help.
    g_command = c.name;
    // Help is handled before the command parses anything, so "scrtool import --help" works without
    // the operands and -o that import otherwise demands.
    if (wants_help(argc - 2, argv + 2)) return write_stdout(*c.help) ? 0 : 1;
    // Searching for a std::string makes find compare the text of each word; a plain literal would
    // compare pointers.
    if (std::find(argv + 2, argv + argc, std::string("--version")) != argv + argc)
      return write_stdout(version) ? 0 : 1;
    // The program and command names are dropped, so each command gets an argv whose first entry is
    // already its first argument.
    return c.run(argc - 2, argv + 2);
  }
  // Reached only when no row matched. The command name is still empty here, so the hint leads to
  // the general help.
  usage_error("unknown command '%s'", shown(command).c_str());
}

}  // namespace
}  // namespace vemra::scrtool

int main(int argc, char** argv) { return vemra::scrtool::run(argc, argv); }
