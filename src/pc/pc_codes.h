// The PC's numbers, named once: the character and scan codes its keyboard
// gives, the cursor types of set_cursor_type and the scroll types of
// scroll_window. They are the values the BIOS and the library's callers
// exchange, so they are plain integers of the library's 16-bit type, not
// enums: a key read with get_key compares with them as it is.
#pragma once

#include <cstdint>

namespace vemra::pc {

// ---- character codes of keys ------------------------------------------------
inline constexpr int16_t kCharBackspace = 8;
inline constexpr int16_t kCharTab = 9;
inline constexpr int16_t kCharCtrlEnter = 10;  // Ctrl-J, which the PC gives for Ctrl-Enter
inline constexpr int16_t kCharEnter = 13;
inline constexpr int16_t kCharCtrlP = 16;
inline constexpr int16_t kCharEscape = 27;
inline constexpr int16_t kCharSpace = 32;

// ---- scan codes: the main keys ----------------------------------------------
// The scan code a key gives is the same with or without Shift and Ctrl; Alt
// with a letter gives character 0 and the letter's scan code (the Alt-letters
// below).
inline constexpr int16_t kScanEscape = 1;
inline constexpr int16_t kScan1 = 2;       // the digit row: 1 .. 9, 0, -, = are 2 .. 13
inline constexpr int16_t kScan2 = 3;       // Ctrl-@ (character 0) comes from this key
inline constexpr int16_t kScan6 = 7;       // Ctrl-^
inline constexpr int16_t kScanMinus = 12;  // Ctrl-_
inline constexpr int16_t kScanEquals = 13;
inline constexpr int16_t kScanBackspace = 14;
inline constexpr int16_t kScanTab = 15;
inline constexpr int16_t kScanShiftTab = 15;      // character 0 with the Tab key's code
inline constexpr int16_t kScanQ = 16;             // the top letter row: q .. ] are 16 .. 27
inline constexpr int16_t kScanLeftBracket = 26;   // Ctrl-[
inline constexpr int16_t kScanRightBracket = 27;  // Ctrl-]
inline constexpr int16_t kScanEnter = 28;
inline constexpr int16_t kScanA = 30;          // the home row: a .. ` are 30 .. 41
inline constexpr int16_t kScanBackslash = 43;  // then \ and the bottom row z .. / to 53
inline constexpr int16_t kScanComma = 51;
inline constexpr int16_t kScanSlash = 53;  // also the keypad's /
inline constexpr int16_t kScanSpace = 57;

// ---- scan codes: Alt-letters --------------------------------------------------
inline constexpr int16_t kScanAltQ = 16, kScanAltW = 17, kScanAltE = 18, kScanAltR = 19,
                         kScanAltT = 20, kScanAltY = 21, kScanAltU = 22, kScanAltI = 23,
                         kScanAltO = 24, kScanAltP = 25;
inline constexpr int16_t kScanAltA = 30, kScanAltS = 31, kScanAltD = 32, kScanAltF = 33,
                         kScanAltG = 34, kScanAltH = 35, kScanAltJ = 36, kScanAltK = 37,
                         kScanAltL = 38;
inline constexpr int16_t kScanAltZ = 44, kScanAltX = 45, kScanAltC = 46, kScanAltV = 47,
                         kScanAltB = 48, kScanAltN = 49, kScanAltM = 50;

// ---- scan codes: function keys ------------------------------------------------
inline constexpr int16_t kScanF1 = 59, kScanF2 = 60, kScanF3 = 61, kScanF4 = 62, kScanF5 = 63,
                         kScanF6 = 64, kScanF7 = 65, kScanF8 = 66, kScanF9 = 67, kScanF10 = 68;
// Shift, Ctrl and Alt with F1 .. F10 give runs of ten from these.
inline constexpr int16_t kScanShiftF1 = 84;
inline constexpr int16_t kScanCtrlF1 = 94;
inline constexpr int16_t kScanAltF1 = 104;
inline constexpr int16_t kScanAltF7 = 110;
inline constexpr int16_t kScanAltF9 = 112;
inline constexpr int16_t kScanAltF10 = 113;
inline constexpr int16_t kScanF11 = 133, kScanF12 = 134;
inline constexpr int16_t kScanShiftF11 = 135, kScanShiftF12 = 136;
inline constexpr int16_t kScanCtrlF11 = 137, kScanCtrlF12 = 138;
inline constexpr int16_t kScanAltF11 = 139, kScanAltF12 = 140;

// ---- scan codes: cursor keys and the keypad -------------------------------------
// The keypad's digits give the codes of the cursor keys they carry (7 Home,
// 8 Up, 9 PgUp, 4 Left, 6 Right, 1 End, 2 Down, 3 PgDn, 0 Ins, . Del).
inline constexpr int16_t kScanHome = 71;
inline constexpr int16_t kScanUp = 72;
inline constexpr int16_t kScanPgUp = 73;
inline constexpr int16_t kScanLeft = 75;
inline constexpr int16_t kScanRight = 77;
inline constexpr int16_t kScanEnd = 79;
inline constexpr int16_t kScanDown = 80;
inline constexpr int16_t kScanPgDn = 81;
inline constexpr int16_t kScanIns = 82;
inline constexpr int16_t kScanDel = 83;
inline constexpr int16_t kScanPadStar = 55;
inline constexpr int16_t kScanPadMinus = 74;
inline constexpr int16_t kScanPad5 = 76;
inline constexpr int16_t kScanPadPlus = 78;

// ---- scan codes: Ctrl and Alt with the cursor keys and the rest ---------------------
inline constexpr int16_t kScanCtrlLeft = 115;
inline constexpr int16_t kScanCtrlRight = 116;
inline constexpr int16_t kScanCtrlEnd = 117;
inline constexpr int16_t kScanCtrlPgDn = 118;
inline constexpr int16_t kScanCtrlHome = 119;
inline constexpr int16_t kScanAlt1 = 120;  // Alt-1 .. Alt-9 are 120 .. 128
inline constexpr int16_t kScanAlt0 = 129;
inline constexpr int16_t kScanAltMinus = 130;
inline constexpr int16_t kScanAltEquals = 131;
inline constexpr int16_t kScanCtrlPgUp = 132;
inline constexpr int16_t kScanCtrlUp = 141;
inline constexpr int16_t kScanCtrlDown = 145;
inline constexpr int16_t kScanCtrlIns = 146;
inline constexpr int16_t kScanCtrlDel = 147;
inline constexpr int16_t kScanCtrlTab = 148;
inline constexpr int16_t kScanAltHome = 151;
inline constexpr int16_t kScanAltUp = 152;
inline constexpr int16_t kScanAltPgUp = 153;
inline constexpr int16_t kScanAltLeft = 155;
inline constexpr int16_t kScanAltRight = 157;
inline constexpr int16_t kScanAltEnd = 159;
inline constexpr int16_t kScanAltDown = 160;
inline constexpr int16_t kScanAltPgDn = 161;
inline constexpr int16_t kScanAltIns = 162;
inline constexpr int16_t kScanAltDel = 163;
inline constexpr int16_t kScanAltTab = 165;

// ---- cursor types: the codes set_cursor_type takes -------------------------------
inline constexpr int16_t kCursorUnderline = 20;  // the normal cursor
inline constexpr int16_t kCursorBlock = 21;      // the painter's insert mode
inline constexpr int16_t kCursorHidden = 22;

// ---- scroll types: the types scroll_window takes ----------------------------------
// Type 2 is the BIOS's scroll up (function 6); any other type scrolls down
// (function 7).
inline constexpr int16_t kScrollUp = 2;
inline constexpr int16_t kScrollDown = 3;

// ---- the keyboard layout ------------------------------------------------------
// US-layout PC scan code of a printable ASCII character (0 when none).
uint8_t us_scan_code(uint8_t character);

}  // namespace vemra::pc
