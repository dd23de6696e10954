/// @file
/// Masked text field input.
#pragma once

#include <cstdint>

namespace vemra {

/// Draws a prompt bar and a field and lets the user edit value in it until
/// ESC, Tab, Enter, Ctrl-Enter or an extended key the field does not handle
/// itself.
///
/// @param value starting value in, result out (fill characters blanked,
///   trailing blanks removed; the empty string for a masked field with no
///   entry filled); at least field_length + 1 bytes. ESC keeps the edits.
/// @param options letters anywhere in the string: "P" shows typing as the
///   fill character, "U" makes a-z upper case, "N" accepts only 0-9 and ".".
/// @param prompt_row prompt row, 1-25.
/// @param prompt_col prompt column, 1-80, or 0 to centre the prompt bar.
/// @param prompt_width width of the prompt bar, 0-80.
/// @param prompt prompt text, at most 80 characters.
/// @param field_row field row, 1-25.
/// @param field_col column of the field's first position, 1-80.
/// @param field_length 1-80.
/// @param prompt_fg,prompt_bg,field_fg,field_bg colours, 0-15.
/// @param fill shown in every empty position (the programs pass 22).
/// @param mask picture, may be empty: "#" takes 0-9 and ".", a blank takes
///   anything printable, any other character is a literal the cursor skips.
/// @return 27 (ESC), 9 (Tab), 13 (Enter), 10 (Ctrl-Enter), or the scan code
///   of the extended key that ended the input (for example 72 Up); scan
///   codes of 128 and above come back negative. Alt-1 runs shell_to_dos()
///   and editing goes on. No errors are reported; a prompt, mask or field
///   longer than 80 characters is cut to 80.
///
/// Where the program uses the mouse (mouse_init()), a left click in the
/// field moves the cursor to the position clicked (on to the next entry slot
/// from a literal); a click elsewhere ends the input with kFieldClicked when
/// the program asked for that (set_field_clicks()), and is ignored
/// otherwise. A paste (clipboard.h) is typed into the field from the cursor
/// as if its characters were keys, under the same mask and options, up to
/// the field's end; the rest, and everything from its first line break on,
/// is dropped. Characters outside code page 437 come in as "?", the
/// characters 437 has from 128 up as themselves, and other controls count
/// for nothing: no paste ends the input or runs a command.
int16_t input_field(char* value, const char* options, int16_t prompt_row, int16_t prompt_col,
                    int16_t prompt_width, const char* prompt, int16_t field_row, int16_t field_col,
                    int16_t field_length, int16_t prompt_fg, int16_t prompt_bg, int16_t field_fg,
                    int16_t field_bg, char fill, const char* mask);

/// What input_field() and input_number() return when a left click outside
/// the field ended the input (only after set_field_clicks(1));
/// last_field_click() tells where.
constexpr int16_t kFieldClicked = 256;
/// Whether a left click outside a field ends its input with kFieldClicked
/// (1) or is ignored (0, the start-up state): set by a form that lets the
/// user move between its fields with the mouse.
void set_field_clicks(int16_t on);
/// The cell of the click that ended a field with kFieldClicked.
void last_field_click(int16_t* row, int16_t* col);

}  // namespace vemra
