// DOS names on a host file system, the environment and the current directory.
//
// A backslash separates directories, a drive letter is dropped (every drive
// is the host's one tree), and a name matches an existing file whatever its
// case, as DOS names are case-blind. A bare name opened for reading that is
// not in the current directory is looked up in the data directory, where the
// shipped screen files live, so the programs run from any directory.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/pc.h"

#ifndef VEMRA_INSTALL_DATADIR
#define VEMRA_INSTALL_DATADIR "/usr/local/share/vemra"
#endif

namespace vemra::pc {
namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Drops a drive prefix and turns backslashes into slashes.
std::string host_form(const char* dos_name) {
  std::string s = dos_name;
  if (s.size() >= 2 && s[1] == ':' &&
      ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')))
    s.erase(0, 2);
  for (char& c : s)
    if (c == '\\') c = '/';
  return s;
}

// Resolves each component against the directory, case-blind; components that
// do not exist are kept as given (so new files are created as named).
std::string resolve_case(const std::string& path) {
  if (path.empty()) return path;
  std::string out = path[0] == '/' ? "/" : "";
  size_t i = path[0] == '/' ? 1 : 0;
  bool resolving = true;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (!part.empty()) {
      std::string base = out;
      if (!base.empty() && base.back() != '/') base += '/';
      std::string candidate = base + part;
      if (resolving && !exists(candidate) && part != "." && part != "..") {
        std::string dir = base.empty() ? "." : base;
        bool found = false;
        if (DIR* d = ::opendir(dir.c_str())) {
          while (dirent* e = ::readdir(d)) {
            if (strcasecmp(e->d_name, part.c_str()) == 0) {
              candidate = base + e->d_name;
              found = true;
              break;
            }
          }
          ::closedir(d);
        }
        if (!found) resolving = false;
      }
      out = candidate;
    }
    if (j == path.size()) break;
    i = j + 1;
  }
  if (!path.empty() && path.back() == '/' && (out.empty() || out.back() != '/')) out += '/';
  return out;
}

std::string data_directory() {
  if (const char* v = std::getenv("VEMRA_DATA_DIR"); v && *v) return v;
  // Next to the executable: <prefix>/bin/x -> <prefix>/share/vemra, which is
  // both the build tree's layout and the installed one.
  char exe[4096];
  ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = '\0';
    std::string p = exe;
    size_t slash = p.rfind('/');
    if (slash != std::string::npos) {
      std::string dir = p.substr(0, slash) + "/../share/vemra";
      if (exists(dir)) return dir;
    }
  }
  return VEMRA_INSTALL_DATADIR;
}

}  // namespace

bool dos_host_path(const char* dos_name, bool for_reading, char* out, size_t out_size) {
  if (!dos_name || !*dos_name || out_size == 0) return false;
  std::string path = resolve_case(host_form(dos_name));
  if (for_reading && !exists(path) && path.find('/') == std::string::npos) {
    std::string alt = resolve_case(data_directory() + "/" + path);
    if (exists(alt)) path = alt;
  }
  if (path.size() + 1 > out_size) return false;
  std::memcpy(out, path.c_str(), path.size() + 1);
  return true;
}

FILE* dos_fopen(const char* dos_name, const char* mode) {
  char path[4096];
  bool reading = mode && mode[0] == 'r';
  if (!dos_host_path(dos_name, reading, path, sizeof path)) return nullptr;
  return std::fopen(path, mode);
}

const char* dos_getenv(const char* name) { return std::getenv(name); }

int dos_putenv(const char* assignment) {
  const char* eq = std::strchr(assignment, '=');
  if (!eq || eq == assignment) return -1;
  std::string name(assignment, static_cast<size_t>(eq - assignment));
  return ::setenv(name.c_str(), eq + 1, 1);
}

bool dos_get_cwd(char* buf, size_t size) {
  char host[4096];
  if (!::getcwd(host, sizeof host)) return false;
  std::string s = "C:";
  s += host;
  for (size_t i = 2; i < s.size(); ++i)
    if (s[i] == '/') s[i] = '\\';
  if (s.size() + 1 > size) return false;
  std::memcpy(buf, s.c_str(), s.size() + 1);
  return true;
}

int dos_chdir(const char* dos_path) {
  std::string path = resolve_case(host_form(dos_path));
  if (path.empty()) return -1;
  return ::chdir(path.c_str()) == 0 ? 0 : -1;
}

}  // namespace vemra::pc
