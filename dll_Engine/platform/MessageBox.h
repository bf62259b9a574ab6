#pragma once

// Modal message boxes of the platform layer.
//
// The style word and the results follow the Win32 values, so code that
// passes "error icon, Retry and Cancel" reads as it always has. With a display
// an SDL2 box is shown; headless (no X or Wayland display, SDL's dummy or
// offscreen video driver, or VX_MSGBOX_HEADLESS set) the caption and text go
// to standard error and to the log sink, and the default button is answered.

// Buttons (low 4 bits), icon (next 4 bits) and default button (bits 8-11).
enum MessageBoxStyle : int {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_TYPEMASK = 0xF,

    MB_ICONERROR = 0x10,
    MB_ICONHAND = 0x10,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONASTERISK = 0x40,
    MB_ICONMASK = 0xF0,

    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};

// The button pressed.
enum MessageBoxResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7,
};

namespace platform {

// Shows a modal box without owner window and returns the button pressed
// (a MessageBoxResult). Null text or caption read as empty.
int showMessageBox(const char* text, const char* caption, int style);

// The results of the style's buttons, left to right; returns how many (1-3).
int messageBoxButtons(int style, int out[3]);
// What a headless box answers: the style's default button (the first one
// when the default names a button the box does not have).
int messageBoxDefaultResult(int style);

// True when boxes are answered without showing anything.
bool messageBoxesHeadless();

// Replaces every box by a function (tests answer boxes this way); null
// restores the real boxes. Returns the function installed before.
using MessageBoxHandler = int (*)(const char* text, const char* caption, int style);
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);

// Where a headless box writes its caption and text besides standard error:
// the framework points it at the log. Null writes to standard error only.
using MessageBoxLogSink = void (*)(const char* line);
void setMessageBoxLogSink(MessageBoxLogSink sink);

} // namespace platform
