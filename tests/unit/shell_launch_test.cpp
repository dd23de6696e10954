// The shell launch as a plan: program, arguments, environment and start-up
// text for each kind of interpreter, with and without a DOS PROMPT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/shell_launch.h"

namespace vemra::test {
namespace {

using Strings = std::vector<std::string>;

// The second argument picks the zsh form. $_ becomes a line break and $G a '>', while $P becomes
// something the shell expands itself at each prompt, ${PWD} or %/, so the directory shown follows
// a later cd.
TEST(ShellPrompt, DosPromptBecomesTheShellsOwnWithLiteralTextQuoted) {
  EXPECT_EQ(pc::shell_prompt_from_dos("Type Exit to return to Program$_$P$G", false),
            "Type Exit to return to Program\n${PWD}>");
  EXPECT_EQ(pc::shell_prompt_from_dos("Type Exit$_$P$G", true), "Type Exit\n%/>");
  // Text that a shell would expand or run stays text.
  EXPECT_EQ(pc::shell_prompt_from_dos("a$$(rm -rf x)`id`\\", false), "a\\$(rm -rf x)\\`id\\`\\\\");
  // A percent sign starts an escape in a zsh prompt, so a literal one has to be doubled.
  EXPECT_EQ(pc::shell_prompt_from_dos("100%$G", true), "100%%>");
  // Codes this host has no value for are left out; a lone $ at the end too.
  EXPECT_EQ(pc::shell_prompt_from_dos("$D$T$N$V$L$Q$B$", false), "<=|");
}

// Bash takes a function from the environment when the variable is named BASH_FUNC_name%% and its
// value begins with "() {". Passing "$@" on lets Exit 3 leave with status 3. Names are
// case-sensitive, hence one entry per spelling.
const std::string kBashExit = "BASH_FUNC_Exit%%=() {  exit \"$@\"\n}";
const std::string kBashEXIT = "BASH_FUNC_EXIT%%=() {  exit \"$@\"\n}";

TEST(ShellLaunchPlan, EachInterpreterGetsItsPromptArgumentsAndStartUpText) {
  struct Case {
    const char* what;
    std::string program;
    Strings env;
    // The descriptor the shell is to read its start-up text from, or -1 for none. It is named in
    // ENV as /dev/fd/N and again in the text's own "exec N<&-". With 12 the plan is the same as
    // with none, as a shell need not accept a redirection number of two digits.
    int startup_fd;
    // Order counts in envp. Entries that stay keep their places, while a replaced PS1 or ENV is
    // dropped where it stood and added at the end. Bash also loses PROMPT_COMMAND, which it would
    // otherwise run before each prompt.
    Strings argv, envp;
    // The text first closes the descriptor it was read from, so that commands run later do not
    // inherit it. A user's ENV is put back in single quotes, with a quote inside written as '\'':
    // /h/it's.rc becomes '/h/it'\''s.rc'. It is then sourced if readable, since the shell itself
    // was pointed at the descriptor instead.
    std::string startup_text;
  } cases[] = {
      {"no PROMPT: the environment as it is, nothing taught",
       "/bin/bash",
       {"HOME=/h", "PS1=$ ", "PROMPT_COMMAND=x", "ENV=/h/.rc"},
       -1,
       {"/bin/bash"},
       {"HOME=/h", "PS1=$ ", "PROMPT_COMMAND=x", "ENV=/h/.rc"},
       ""},
      {"bash: prompt, no start-up file, Exit and EXIT as functions (old ones replaced)",
       "/usr/bin/bash",
       {"PROMPT=$P$G", "PS1=$ ", "BASH_FUNC_Exit%%=() { :\n}", "A=1", "PROMPT_COMMAND=x"},
       -1,
       {"/usr/bin/bash", "--norc"},
       {"PROMPT=$P$G", "A=1", "PS1=${PWD}>", kBashExit, kBashEXIT},
       ""},
      {"zsh: its own prompt language, no start-up files",
       "zsh",
       {"PROMPT=100%$G", "PS1=% "},
       -1,
       {"zsh", "-f"},
       {"PROMPT=100%$G", "PS1=100%%>"},
       ""},
      {"sh without ENV: taught by the start-up text, which unsets ENV",
       "/bin/sh",
       {"PROMPT=$G", "X=y"},
       5,
       {"/bin/sh"},
       {"PROMPT=$G", "X=y", "PS1=>", "ENV=/dev/fd/5"},
       "exec 5<&-\nalias Exit=exit EXIT=exit\nunset ENV\n"},
      {"dash with the user's ENV: put back quoted, then read",
       "/usr/bin/dash",
       {"ENV=/h/it's.rc", "PROMPT=$G"},
       3,
       {"/usr/bin/dash"},
       {"PROMPT=$G", "PS1=>", "ENV=/dev/fd/3"},
       "exec 3<&-\nalias Exit=exit EXIT=exit\nENV='/h/it'\\''s.rc'\n[ -r \"$ENV\" ] && . "
       "\"$ENV\"\n"},
      {"sh with no descriptor to read from: prompt only, ENV kept",
       "ksh",
       {"PROMPT=$G", "ENV=/h/.kshrc"},
       -1,
       {"ksh"},
       {"PROMPT=$G", "ENV=/h/.kshrc", "PS1=>"},
       ""},
      {"sh with a descriptor sh cannot name: as with none",
       "mksh",
       {"PROMPT=$G"},
       12,
       {"mksh"},
       {"PROMPT=$G", "PS1=>"},
       ""},
      {"an unknown interpreter: the prompt, nothing else",
       "/opt/fish",
       {"PROMPT=$P$G", "PS1=x"},
       4,
       {"/opt/fish"},
       {"PROMPT=$P$G", "PS1=${PWD}>"},
       ""},
      {"the first PROMPT counts, as getenv finds it",
       "bash",
       {"PROMPT=$G", "PROMPT=$L"},
       -1,
       {"bash", "--norc"},
       {"PROMPT=$G", "PROMPT=$L", "PS1=>", kBashExit, kBashEXIT},
       ""},
      {"a name that only begins like PROMPT is not it",
       "bash",
       {"PROMPTX=$G", "PS1=$ "},
       -1,
       {"bash"},
       {"PROMPTX=$G", "PS1=$ "},
       ""},
  };
  for (const Case& c : cases) {
    // Adds the row's description to a failure, as the checks below are the same for each row.
    SCOPED_TRACE(c.what);
    pc::ShellLaunchInput in{c.program, c.env, c.startup_fd};
    pc::ShellPlan plan = pc::plan_shell_launch(in);
    EXPECT_EQ(plan.program, c.program);
    EXPECT_EQ(plan.argv, c.argv);
    EXPECT_EQ(plan.envp, c.envp);
    EXPECT_EQ(plan.startup_text, c.startup_text);
  }
}

TEST(ShellLaunchPlan, StartUpTextOnlyForShellsOfShsKindWithAPromptAndAShortEnv) {
  EXPECT_TRUE(pc::shell_wants_startup_text({"/bin/sh", {"PROMPT=$G"}}));
  // The limit is on the value without "ENV=": 2047 characters still pass and 2048 do not.
  EXPECT_TRUE(
      pc::shell_wants_startup_text({"ash", {"PROMPT=$G", "ENV=" + std::string(2047, 'e')}}));
  EXPECT_FALSE(
      pc::shell_wants_startup_text({"ash", {"PROMPT=$G", "ENV=" + std::string(2048, 'e')}}));
  EXPECT_FALSE(pc::shell_wants_startup_text({"/bin/sh", {"HOME=/h"}}));
  // Bash learns Exit and EXIT through exported functions, so it needs no text.
  EXPECT_FALSE(pc::shell_wants_startup_text({"/bin/bash", {"PROMPT=$G"}}));
  // The file name must match as a whole; beginning with sh is not enough.
  EXPECT_FALSE(pc::shell_wants_startup_text({"/bin/shx", {"PROMPT=$G"}}));
  // Too long an ENV: the plan leaves it and teaches no words.
  std::string long_env = "ENV=" + std::string(3000, 'e');
  pc::ShellPlan plan = pc::plan_shell_launch({"sh", {"PROMPT=$G", long_env}, 4});
  // The descriptor 4 goes unused: the user's ENV stays in its place and the prompt is still set.
  EXPECT_EQ(plan.envp, (Strings{"PROMPT=$G", long_env, "PS1=>"}));
  EXPECT_EQ(plan.startup_text, "");
}

}  // namespace
}  // namespace vemra::test
