#include "terminal/shell_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "terminal/terminal_signals.h"

extern char** environ;

namespace vemra::pc {

std::string shell_prompt_from_dos(const char* dos_prompt, bool zsh) {
  std::string out;
  auto literal = [&](char c) {
    if (zsh) {
      if (c == '%') out += '%';
    } else if (c == '\\' || c == '$' || c == '`') {
      out += '\\';
    }
    out += c;
  };
  for (const char* p = dos_prompt; *p; ++p) {
    if (*p != '$') {
      literal(*p);
      continue;
    }
    char code = p[1];
    if (!code) break;
    ++p;
    switch (code) {
      case '_': out += '\n'; break;
      case 'P':
      case 'p': out += zsh ? "%/" : "${PWD}"; break;
      case 'G':
      case 'g': out += '>'; break;
      case 'L':
      case 'l': out += '<'; break;
      case 'B':
      case 'b': out += '|'; break;
      case 'Q':
      case 'q': out += '='; break;
      case '$': literal('$'); break;
      case 'E':
      case 'e': out += '\x1b'; break;
      default: break;  // date, time, version, drive letter: not on this host
    }
  }
  return out;
}

namespace {

// The value of NAME in env (the first, as getenv finds it), or null.
const std::string* env_value(const std::vector<std::string>& env, const char* name,
                             std::string* value) {
  size_t n = std::strlen(name);
  for (const std::string& e : env)
    if (e.size() > n && e.compare(0, n, name) == 0 && e[n] == '=') {
      *value = e.substr(n + 1);
      return value;
    }
  return nullptr;
}

bool starts_with(const std::string& s, const char* prefix) {
  return s.compare(0, std::strlen(prefix), prefix) == 0;
}

struct ShellKind {
  bool bash = false, zsh = false, sh = false;
};

ShellKind shell_kind(const std::string& program) {
  size_t slash = program.rfind('/');
  std::string base = slash == std::string::npos ? program : program.substr(slash + 1);
  ShellKind k;
  k.bash = base == "bash";
  k.zsh = base == "zsh";
  for (const char* name : {"sh", "dash", "ash", "ksh", "mksh", "posh"})
    if (base == name) k.sh = true;
  return k;
}

}  // namespace

bool shell_wants_startup_text(const ShellLaunchInput& in) {
  std::string prompt, env;
  return env_value(in.environment, "PROMPT", &prompt) && shell_kind(in.program).sh &&
         (!env_value(in.environment, "ENV", &env) || env.size() < 2048);
}

ShellPlan plan_shell_launch(const ShellLaunchInput& in) {
  ShellPlan plan;
  plan.program = in.program;
  ShellKind kind = shell_kind(in.program);
  std::string prompt_value, old_env_value;
  const std::string* dos_prompt = env_value(in.environment, "PROMPT", &prompt_value);
  const std::string* old_env = env_value(in.environment, "ENV", &old_env_value);
  // The reminder says "Type Exit": DOS takes its commands in any case, so the
  // shell is taught Exit and EXIT, bash by functions in its environment, sh by
  // a start-up file (ENV) read from a pipe, which closes itself, puts ENV
  // back and then reads the user's own start-up file as sh would have.
  bool startup = in.startup_fd >= 0 && in.startup_fd <= 9 && shell_wants_startup_text(in);
  if (startup) {
    std::string text = "exec " + std::to_string(in.startup_fd) + "<&-\nalias Exit=exit EXIT=exit\n";
    if (old_env) {
      std::string quoted;
      for (char c : *old_env) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
      text += "ENV='" + quoted + "'\n[ -r \"$ENV\" ] && . \"$ENV\"\n";
    } else {
      text += "unset ENV\n";
    }
    plan.startup_text = text;
  }
  for (const std::string& e : in.environment) {
    if (dos_prompt && (starts_with(e, "PS1=") || starts_with(e, "PROMPT_COMMAND="))) continue;
    if (startup && starts_with(e, "ENV=")) continue;
    if (dos_prompt && kind.bash &&
        (starts_with(e, "BASH_FUNC_Exit%%=") || starts_with(e, "BASH_FUNC_EXIT%%=")))
      continue;
    plan.envp.push_back(e);
  }
  if (dos_prompt)
    plan.envp.push_back("PS1=" + shell_prompt_from_dos(dos_prompt->c_str(), kind.zsh));
  if (startup) plan.envp.push_back("ENV=/dev/fd/" + std::to_string(in.startup_fd));
  if (dos_prompt && kind.bash)
    for (const char* name : {"Exit", "EXIT"})
      plan.envp.push_back(std::string("BASH_FUNC_") + name + "%%=() {  exit \"$@\"\n}");
  plan.argv.push_back(in.program);
  // The user's start-up file would set its own prompt over ours.
  if (dos_prompt && (kind.bash || kind.zsh)) plan.argv.push_back(kind.bash ? "--norc" : "-f");
  return plan;
}

namespace {

// Waits for the interpreter to end (or, with no_hang, looks whether it
// has: false while it runs). One stopped by Ctrl-Z, which it did not take
// for itself, is put back to work: there is no job control here to bring it
// back, and the program would wait for it for ever.
bool reap_interpreter(pid_t pid, int* status, bool no_hang) {
  for (;;) {
    pid_t w = waitpid(pid, status, WUNTRACED | (no_hang ? WNOHANG : 0));
    if (w < 0 && errno == EINTR) continue;
    if (w == pid && WIFSTOPPED(*status)) {
      ::kill(pid, SIGCONT);
      continue;
    }
    return w != 0;
  }
}

}  // namespace

int run_shell(const char* program) {
  if (!program || !*program) return -1;
  ShellLaunchInput in;
  in.program = program;
  for (char** e = environ; *e; ++e) in.environment.emplace_back(*e);
  int rc_pipe[2] = {-1, -1};
  if (shell_wants_startup_text(in) && pipe2(rc_pipe, O_CLOEXEC) == 0) {
    // sh names only the descriptors 0-9 in a redirection.
    if (rc_pipe[0] <= 9) in.startup_fd = rc_pipe[0];
  }
  ShellPlan plan = plan_shell_launch(in);
  if (rc_pipe[1] >= 0) {
    ssize_t w = plan.startup_text.empty()
                    ? -1
                    : ::write(rc_pipe[1], plan.startup_text.data(), plan.startup_text.size());
    close(rc_pipe[1]);
    if (w != static_cast<ssize_t>(plan.startup_text.size()) || plan.startup_text.empty()) {
      close(rc_pipe[0]);
      rc_pipe[0] = -1;
      in.startup_fd = -1;
      plan = plan_shell_launch(in);
    }
  }
  std::vector<char*> argv, envp;
  for (auto& s : plan.argv) argv.push_back(s.data());
  argv.push_back(nullptr);
  for (auto& s : plan.envp) envp.push_back(s.data());
  envp.push_back(nullptr);

  int status_pipe[2];
  int result = -1;
  if (pipe2(status_pipe, O_CLOEXEC) == 0) {
    pid_t pid = fork();
    if (pid == 0) {
      tty::default_signals_for_child();
      close(status_pipe[0]);
      if (rc_pipe[0] >= 0) fcntl(rc_pipe[0], F_SETFD, 0);
      execvpe(plan.program.c_str(), argv.data(), envp.data());
      int err = errno;
      ssize_t w = ::write(status_pipe[1], &err, sizeof err);
      (void)w;
      _exit(127);
    }
    close(status_pipe[1]);
    if (pid > 0) {
      // Until the child has started the interpreter (the pipe closes) or
      // failed to (it writes errno). Looked in on meanwhile: a Ctrl-Z may
      // stop it even before it starts the interpreter.
      int err = 0, status = 0;
      ssize_t n = 0;
      bool ended = false;
      for (;;) {
        struct pollfd pfd = {status_pipe[0], POLLIN, 0};
        int r = ::poll(&pfd, 1, 100);
        if (r > 0) {
          while ((n = ::read(status_pipe[0], &err, sizeof err)) < 0 && errno == EINTR) {
          }
          break;
        }
        if (r < 0 && errno != EINTR) break;
        if (!ended) ended = reap_interpreter(pid, &status, true);
      }
      if (!ended) reap_interpreter(pid, &status, false);
      if (n <= 0) result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(status_pipe[0]);
  }
  if (rc_pipe[0] >= 0) close(rc_pipe[0]);
  return result;
}

}  // namespace vemra::pc
