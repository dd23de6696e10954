// The demonstration program: start-up questions, animated title, main menu
// and the actions behind it. State is module-level and lives for the run.
#pragma once

#include <cstdint>

#include "screenlib/screenfile.h"

namespace vemra {

// ---- driver state (startup.cpp) --------------------------------------------
extern char demo_screen_file[14];         // "vemra.scr" or "vemra.bw"
extern uint8_t demo_image[kRecordBytes];  // receives every record the driver reads
extern char* painter_args[4];             // argument vector for the painter, count 4
extern int16_t bar_background;            // 5 in colour, 7 in black and white
extern int16_t bar_keep_mask;             // 15 in colour, 0 in black and white
extern int16_t menu_item;                 // highlighted item, odd 1-11; 0 after a letter

// The whole program: start-up dialogue, title, then the menu until E.
[[noreturn]] void demo_main();
void start_up_dialogue();
[[noreturn]] void main_menu();
// One key; 0 for ESC, otherwise the code (or scan code of an extended key)
// as a signed 8-bit value.
int16_t wait_key();
// A key as get_key() reads it, or a left click, which counts as Enter (13,
// scan 28); the rest of what the mouse does is ignored.
int16_t get_key_or_click(int16_t* scan);
// Forgets what the mouse did so far (clicks made while nothing asked).
void forget_clicks();

// ---- title (title.cpp) -----------------------------------------------------
void title_sequence();

// ---- tours (tours.cpp) -----------------------------------------------------
extern uint8_t demo_image2[kRecordBytes];
extern uint8_t window_stack[9][kRecordBytes];
extern float step_delay;

void tour_screens();
void tour_video();
void show_topic(int16_t record);
int16_t speed_key();
[[noreturn]] void exit_sequence();

// ---- data-entry form (dataentry.cpp) -----------------------------------------
struct MailingRecord {
  char full_name[31];
  char address[31];
  char city[19];
  char state[3];
  char zip_code[9];
  char phone_number[15];
  char last_mail_date[9];
  char mail_code[5];
  double ytd_sales;
};
extern MailingRecord mailing_record;
extern int16_t field_no;

int16_t data_entry_demo();

}  // namespace vemra
