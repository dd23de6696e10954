// Names and texts that came from outside (a command line, a file, a typed
// dialog) are shown to a person through a terminal; a control character in
// them would be obeyed by the terminal (retitle it, clear it, move the
// cursor) instead of shown. quote_text makes such text safe to print.
#pragma once

#include <string>
#include <string_view>

namespace vemra::pc {

// The text with every C0 control (00h-1Fh), DEL, C1 control (U+0080-U+009F)
// and byte that is not part of valid UTF-8 written as an escape, as GNU
// tools write them: \a \b \t \n \v \f \r by letter, \e never (ESC is \033),
// any other as three octal digits. A backslash that precedes what would read
// as such an escape is left alone: DOS paths use backslashes, and the escapes
// only have to be unambiguous to a person reading them. Printable text,
// including UTF-8 letters, comes out unchanged.
std::string quote_text(std::string_view text);

}  // namespace vemra::pc
