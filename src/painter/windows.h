// The windows of the painter's own screen file (QOR.SCR, QOR.BW): which
// record holds each, the rectangle of that record it takes, and where on
// the screen its top-left corner goes. The dialogs show their windows from
// this table, and the data tests check the shipped files against it.
#pragma once

#include <cstdint>

namespace vemra {

struct PainterWindow {
  const char* name;
  int16_t record;
  int16_t top, left, bottom, right;  // in the record
  int16_t row, column;               // where the top-left corner is shown
};

enum PainterWindowId : int {
  kCannotOpenWindow,        // the named screen file cannot be opened
  kPastTheEndWindow,        // the screen number lies past the end of the file
  kRecolourQuestionWindow,  // block recolour: foreground or background
  kLoadDialogWindow,
  kHelpPage1Window,
  kHelpPage2Window,
  kHelpPage3Window,
  kHelpPage4Window,
  kHelpPage5Window,
  kHelpPage6Window,
  kHelpPage7Window,
  kHelpPage8Window,
  kHelpPage9Window,
  kColourChartWindow,
  kReferencePage1Window,
  kReferencePage2Window,
  kReferencePage3Window,
  kReferencePage4Window,
  kReferencePage5Window,
  kReferencePage6Window,
  kSaveQuestionWindow,
  kSaveDialogWindow,
  kNotWritableWindow,  // the file cannot be opened for writing
  kLineStyleMenuWindow,
  kNoteWindow,
  kForegroundChartWindow,
  kBackgroundChartWindow,
  kHistoryWindow,  // Alt-H: the steps of the undo history
  kNoClipboardWindow,  // block K where the terminal takes no clipboard text
  kHelpPage10Window,
  kReferencePage7Window,
  kPainterWindowCount
};

// A chart takes a whole record and is shown as a whole screen.
constexpr int16_t kWholeTop = 1, kWholeLeft = 1, kWholeBottom = 25, kWholeRight = 80;

constexpr PainterWindow kPainterWindows[kPainterWindowCount] = {
    {"cannot open", 1, 1, 1, 7, 29, 8, 25},
    {"past the end", 1, 1, 30, 7, 55, 8, 26},
    {"recolour question", 1, 8, 36, 14, 66, 8, 25},
    {"load dialog", 1, 16, 1, 23, 42, 8, 19},
    {"help page 1", 2, 1, 1, 16, 36, 4, 22},
    {"help page 2", 2, 1, 39, 16, 74, 4, 22},
    {"help page 3", 3, 1, 1, 19, 66, 3, 7},
    {"help page 4", 4, 1, 1, 19, 66, 3, 7},
    {"help page 5", 5, 1, 1, 19, 66, 3, 7},
    {"help page 6", 6, 1, 1, 19, 66, 3, 7},
    {"help page 7", 7, 1, 1, 19, 66, 3, 7},
    {"help page 8", 8, 1, 1, 19, 66, 3, 7},
    {"help page 9", 17, 1, 1, 19, 66, 3, 7},
    {"colour chart", 9, kWholeTop, kWholeLeft, kWholeBottom, kWholeRight, 1, 1},
    {"reference page 1", 10, 1, 1, 24, 40, 1, 20},
    {"reference page 2", 10, 1, 41, 24, 80, 1, 20},
    {"reference page 3", 11, 1, 1, 24, 40, 1, 20},
    {"reference page 4", 11, 1, 41, 24, 80, 1, 20},
    {"reference page 5", 12, 1, 1, 24, 40, 1, 20},
    {"reference page 6", 18, 1, 1, 24, 40, 1, 20},
    {"save question", 12, 1, 41, 8, 75, 8, 20},
    {"save dialog", 12, 9, 41, 16, 75, 8, 20},
    {"cannot open for writing", 12, 17, 41, 24, 75, 8, 20},
    {"line style menu", 13, 1, 1, 9, 46, 7, 17},
    {"note window", 13, 11, 1, 20, 74, 14, 3},
    {"foreground chart", 14, kWholeTop, kWholeLeft, kWholeBottom, kWholeRight, 1, 1},
    {"background chart", 15, kWholeTop, kWholeLeft, kWholeBottom, kWholeRight, 1, 1},
    {"history", 16, 1, 1, 20, 64, 3, 9},
    {"no clipboard", 1, 8, 1, 14, 34, 9, 24},
    {"help page 10", 19, 1, 1, 19, 66, 3, 7},
    {"reference page 7", 18, 1, 41, 24, 80, 1, 20},
};

constexpr bool is_whole_screen(const PainterWindow& w) {
  return w.top == kWholeTop && w.left == kWholeLeft && w.bottom == kWholeBottom &&
         w.right == kWholeRight && w.row == 1 && w.column == 1;
}

// The records the painter's own file must hold: up to the last one named.
constexpr int16_t painter_file_records() {
  int16_t last = 0;
  for (const PainterWindow& w : kPainterWindows)
    if (w.record > last) last = w.record;
  return last;
}

constexpr PainterWindowId kHelpPages[] = {
    kHelpPage1Window, kHelpPage2Window, kHelpPage3Window, kHelpPage4Window, kHelpPage5Window,
    kHelpPage6Window, kHelpPage7Window, kHelpPage8Window, kHelpPage9Window, kHelpPage10Window,
};
constexpr int16_t kHelpPageCount = sizeof kHelpPages / sizeof kHelpPages[0];
// A ring of six pages, each a half record.
constexpr PainterWindowId kReferencePages[] = {
    kReferencePage1Window, kReferencePage2Window, kReferencePage3Window,
    kReferencePage4Window, kReferencePage5Window, kReferencePage6Window, kReferencePage7Window,
};
constexpr int16_t kReferencePageCount = sizeof kReferencePages / sizeof kReferencePages[0];

// Shows a window of the painter's own file (ui_file_name) read into `image`;
// a missing or short file ends the program.
void show_painter_window(PainterWindowId id, uint8_t* image);
void show_painter_window(PainterWindowId id);  // into ui_image

// Ends the program, as a window would, when the painter's own file is
// missing or does not hold every record of the table.
void check_painter_file();

}  // namespace vemra
