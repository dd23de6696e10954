/// @file
/// Starting a program on the host: chooses the backend for the emulated PC
/// (the terminal backend when standard input and output are a terminal) and
/// installs it with the settings from the environment.
#pragma once

namespace vemra::pc {

/// Makes the emulated PC ready; call it once, first. program_name is the
/// name used in messages. Returns normally when the machine is ready. A
/// VEMRA_* setting with a value it does not take, or a host where no backend
/// can run (no terminal), prints why to standard error and ends the program
/// with status 2.
void start_host(const char* program_name);

/// The program's --pixels: the screen as a picture where the terminal can
/// show one, whatever VEMRA_DISPLAY says. Call it before start_host().
void request_pixels();

}  // namespace vemra::pc
