// The shell launch: what the command interpreter is started with, worked out
// as a plan with nothing run, and the few steps that start it.
#pragma once

#include <string>
#include <vector>

namespace vemra::pc {

// The host shell's prompt for a DOS PROMPT value ($_ new line, $P directory,
// $G >, ...); literal text is quoted so that the shell shows it as it is.
// zsh has a prompt language of its own; every other shell gets sh's.
std::string shell_prompt_from_dos(const char* dos_prompt, bool zsh);

struct ShellLaunchInput {
  std::string program;                   // the interpreter, as COMSPEC names it
  std::vector<std::string> environment;  // NAME=value, in environ's order
  // The descriptor (0-9) the shell reads its start-up text from, or -1 when
  // there is none to give it.
  int startup_fd = -1;
};

struct ShellPlan {
  std::string program;            // looked up on PATH, as execvp does
  std::vector<std::string> argv;  // argv[0] first
  std::vector<std::string> envp;
  // Text for the shell to read from the start-up descriptor before it
  // starts; empty when none is used.
  std::string startup_text;
};

// Whether the plan for this interpreter would use start-up text: sh and its
// kin, with a DOS PROMPT set, learn Exit and EXIT from it (an ENV too long
// for a pipe to take at once is left alone).
bool shell_wants_startup_text(const ShellLaunchInput& in);

// The program, arguments, environment and start-up text the interpreter is
// started with. The DOS PROMPT (PROMPT in the environment) becomes the
// shell's own prompt, and the shell learns Exit and EXIT.
ShellPlan plan_shell_launch(const ShellLaunchInput& in);

// Starts the interpreter (program) with this process's environment and waits
// for it to end: its exit status, 128 + the signal that ended it, or -1 when
// it could not be started.
int run_shell(const char* program);

}  // namespace vemra::pc
