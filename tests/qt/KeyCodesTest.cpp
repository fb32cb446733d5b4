// Key events as X11 gives them (XKB keycode, keysym and modifier state, as captured on an X
// server under each layout) and as tests make them (no native fields), turned into the
// virtual-key codes of the program's platform.
#include <QKeyEvent>

#include <gtest/gtest.h>

#include "hosts/qt/KeyCodes.h"

namespace {

// X modifier state bits.
constexpr quint32 kShift = 0x01;
constexpr quint32 kLock = 0x02;
constexpr quint32 kControl = 0x04;
constexpr quint32 kMod1 = 0x08;  // Alt
constexpr quint32 kMod2 = 0x10;  // Num Lock
constexpr quint32 kMod5 = 0x80;  // AltGr (ISO_Level3_Shift)

struct KeyRow {
  const char* what;
  int key;
  Qt::KeyboardModifiers modifiers;
  quint32 keycode;
  quint32 keysym;
  quint32 state;
  const char* text;
  UINT code;  // what the program gets
};

const KeyRow kRows[] = {
    // US
    {"US 8", Qt::Key_8, Qt::NoModifier, 17, 0x38, 0, "8", 56},
    {"US Shift+8 ('*')", Qt::Key_Asterisk, Qt::ShiftModifier, 17, 0x2A, kShift, "*", 56},
    {"US Shift+0 (')')", Qt::Key_ParenRight, Qt::ShiftModifier, 19, 0x29, kShift, ")", 48},
    {"US 1", Qt::Key_1, Qt::NoModifier, 10, 0x31, 0, "1", 49},
    {"US c", Qt::Key_C, Qt::NoModifier, 54, 0x63, 0, "c", 67},
    {"US Shift+c", Qt::Key_C, Qt::ShiftModifier, 54, 0x43, kShift, "C", 67},
    {"US c under Caps Lock", Qt::Key_C, Qt::NoModifier, 54, 0x43, kLock, "C", 67},
    {"US t", Qt::Key_T, Qt::NoModifier, 28, 0x74, 0, "t", 84},
    {"US u (no sensor, but a letter)", Qt::Key_U, Qt::NoModifier, 30, 0x75, 0, "u", 85},
    {"US '-'", Qt::Key_Minus, Qt::NoModifier, 20, 0x2D, 0, "-", 0},
    {"US Ctrl+C", Qt::Key_C, Qt::ControlModifier, 54, 0x63, kControl, "\x03", 0},
    {"US Ctrl+A", Qt::Key_A, Qt::ControlModifier, 38, 0x61, kControl, "\x01", 0},
    {"US Ctrl+5", Qt::Key_5, Qt::ControlModifier, 14, 0x35, kControl, "5", 0},
    {"US Alt+a", Qt::Key_A, Qt::AltModifier, 38, 0x61, kMod1, "a", 0},
    {"US Return", Qt::Key_Return, Qt::NoModifier, 36, 0xFF0D, 0, "\r", 13},
    {"US Escape", Qt::Key_Escape, Qt::NoModifier, 9, 0xFF1B, 0, "\x1b", 27},
    {"US Ctrl+Escape", Qt::Key_Escape, Qt::ControlModifier, 9, 0xFF1B, kControl, "\x1b", 27},
    // The arrows move the plot's cursors; with Ctrl they are the focused box's own.
    {"US Left", Qt::Key_Left, Qt::NoModifier, 113, 0xFF51, 0, "", 37},
    {"US Up", Qt::Key_Up, Qt::NoModifier, 111, 0xFF52, 0, "", 38},
    {"US Right", Qt::Key_Right, Qt::NoModifier, 114, 0xFF53, 0, "", 39},
    {"US Down", Qt::Key_Down, Qt::NoModifier, 116, 0xFF54, 0, "", 40},
    {"US Ctrl+Left", Qt::Key_Left, Qt::ControlModifier, 113, 0xFF51, kControl, "", 0},
    // French AZERTY: the top row's unshifted symbols, its digits with Shift.
    {"French 8 key ('_')", Qt::Key_Underscore, Qt::NoModifier, 17, 0x5F, 0, "_", 56},
    {"French Shift+8 key ('8')", Qt::Key_8, Qt::ShiftModifier, 17, 0x38, kShift, "8", 56},
    {"French 0 key ('à')", Qt::Key_Agrave, Qt::NoModifier, 19, 0xE0, 0, "à", 48},
    {"French 1 key ('&')", Qt::Key_Ampersand, Qt::NoModifier, 10, 0x26, 0, "&", 49},
    {"French 2 key ('é')", Qt::Key_Eacute, Qt::NoModifier, 11, 0xE9, 0, "é", 50},
    {"French AltGr+8 key ('\\')", Qt::Key_Backslash, Qt::GroupSwitchModifier, 17, 0x5C, kMod5, "\\", 0},
    {"French a (US q's place)", Qt::Key_A, Qt::NoModifier, 24, 0x61, 0, "a", 65},
    {"French q (US a's place)", Qt::Key_Q, Qt::NoModifier, 38, 0x71, 0, "q", 81},
    {"French Shift+a", Qt::Key_A, Qt::ShiftModifier, 24, 0x41, kShift, "A", 65},
    {"French '*' (no digit's key)", Qt::Key_Asterisk, Qt::NoModifier, 51, 0x2A, 0, "*", 0},
    // German QWERTZ
    {"German Shift+8 ('(')", Qt::Key_ParenLeft, Qt::ShiftModifier, 17, 0x28, kShift, "(", 56},
    {"German 8", Qt::Key_8, Qt::NoModifier, 17, 0x38, 0, "8", 56},
    {"German z (US y's place)", Qt::Key_Z, Qt::NoModifier, 29, 0x7A, 0, "z", 90},
    {"German y (US z's place)", Qt::Key_Y, Qt::NoModifier, 52, 0x79, 0, "y", 89},
    {"German ß", Qt::Key_ssharp, Qt::NoModifier, 20, 0xDF, 0, "ß", 0},
    // Keypad, Num Lock on and off
    {"keypad 5", Qt::Key_5, Qt::KeypadModifier, 84, 0xFFB5, kMod2, "5", 101},
    {"keypad 0", Qt::Key_0, Qt::KeypadModifier, 90, 0xFFB0, kMod2, "0", 96},
    {"keypad 9", Qt::Key_9, Qt::KeypadModifier, 81, 0xFFB9, kMod2, "9", 105},
    {"keypad 5 without Num Lock (Begin)", Qt::Key_Clear, Qt::KeypadModifier, 84, 0xFF9D, 0, "", 0},
    {"keypad 1 without Num Lock (End)", Qt::Key_End, Qt::KeypadModifier, 87, 0xFF9C, 0, "", 0},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 104, 0xFF8D, kMod2, "\r", 13},
    // Without native fields, as tests make them: Qt's key.
    {"made: C", Qt::Key_C, Qt::NoModifier, 0, 0, 0, "c", 67},
    {"made: 8", Qt::Key_8, Qt::NoModifier, 0, 0, 0, "8", 56},
    {"made: keypad 5", Qt::Key_5, Qt::KeypadModifier, 0, 0, 0, "5", 101},
    {"made: Ctrl+C", Qt::Key_C, Qt::ControlModifier, 0, 0, 0, "\x03", 0},
    {"made: '*'", Qt::Key_Asterisk, Qt::NoModifier, 0, 0, 0, "*", 0},
};

TEST(KeyCodes, KeysAsTheProgramsPlatformNamedThemOnEveryLayout) {
  for (const KeyRow& row : kRows) {
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      const QKeyEvent event(type, row.key, row.modifiers, row.keycode, row.keysym, row.state,
                            QString::fromUtf8(row.text));
      EXPECT_EQ(VirtualKeyOf(event), row.code) << row.what << (type == QEvent::KeyPress ? ", pressed" : ", released");
    }
  }
}

}  // namespace
