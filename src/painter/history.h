// Undo and redo for the painter: every command that changes the picture
// becomes one step, kept as the cells it changed, so that Alt-U and Alt-R
// walk back and forth through the whole session and Alt-H jumps to any
// step. Recorded around the editing loop's dispatch, so every command,
// present or added later, is a step without knowing about the history.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace vemra {

// The history holds at most this many bytes; the oldest steps go first.
constexpr size_t kHistoryCapBytes = size_t{64} << 20;

// ---- the editing loop's hooks ------------------------------------------------

// A new run of the painter: no steps, and the screen as it is now counts as
// saved when screen_changed is 0.
void history_reset();
// Around one command of the editing loop (key and scan code as dispatched).
void history_before_command(int16_t key, int16_t scan);
void history_after_command();
// A command that is no step (Alt-U, Alt-R, Alt-H) still ends a typing run.
void history_end_run();
// Alt-H: the window of the steps, to jump to any of them.
void history_window();

// Every key the painter reads during a command (block letters, the fill
// character), so that the step can be named.
void history_saw_key(int16_t key, int16_t scan);

// A save has written the picture as it is now to file_name, screen record_no.
void history_note_saved();

// ---- for the history window and tests ------------------------------------------

bool history_undo();  // false when there is nothing to undo
bool history_redo();  // false when there is nothing to redo
// Undoes or redoes until `position` steps are applied; false when already there.
bool history_go_to(size_t position);
size_t history_steps();
size_t history_position();  // steps applied, 0 .. history_steps()
size_t history_bytes();
size_t history_dropped();  // steps dropped from the front for the cap
void history_set_cap(size_t bytes);
// "typed 12 characters", "box", "load MENU.SCR 3" ...; step 0 is the first kept.
std::string history_step_name(size_t step);
std::time_t history_step_time(size_t step);

}  // namespace vemra
