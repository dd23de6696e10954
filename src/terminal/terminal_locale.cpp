// The user's locale: whether the terminal takes the UTF-8 this program
// writes.
#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "terminal/terminal.h"

namespace vemra::pc {

bool charset_takes_utf8(const std::string& codeset) {
  std::string c;
  for (char ch : codeset)
    if (ch != '-' && ch != '_')
      c += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return c.empty() || c == "UTF8" || c == "ANSIX3.41968" || c == "ASCII" || c == "USASCII" ||
         c == "POSIX";
}

std::string locale_charset(std::string* variable) {
  variable->clear();
  const char* name = nullptr;
  for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(v); value && *value) {
      *variable = v;
      name = value;
      break;
    }
  // Asked of a locale object of our own: the program's global locale (and
  // with it every character class and case change) stays "C".
  if (locale_t loc = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
    std::string codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return codeset;
  }
  if (!name) return "";
  const char* dot = std::strchr(name, '.');
  if (!dot) return "";
  std::string codeset = dot + 1;
  return codeset.substr(0, codeset.find('@'));
}

}  // namespace vemra::pc
