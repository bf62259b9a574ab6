/*
 * Answers a message box request by the first means that works: an installed handler, an SDL box,
 * or a line of text with the default button as the answer. The style word is decoded in one place,
 * messageBoxButtons(), and both the SDL box and the default answer build on its list. The handler
 * and the log sink are plain globals without a lock.
 */
#include "platform/MessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

MessageBoxHandler gHandler = nullptr;
MessageBoxLogSink gLogSink = nullptr;

bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

const char* buttonText(int result) {
    switch (result) {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    case IDNO:
        return "No";
    }
    return "?";
}

// Text and caption must not be null; showMessageBox() sees to that.
int headlessBox(const char* text, const char* caption, int style) {
    int answer = messageBoxDefaultResult(style);
    std::string line = std::string("[") + caption + "] " + text;
    // Trailing newlines go so that the answer stays on the line of the text, as in "[Save] Disk
    // full -> Cancel".
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    line += std::string(" -> ") + buttonText(answer) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    if (gLogSink)
        gLogSink(line.c_str());
    return answer;
}

// Returns -1 when SDL cannot show a box.
int sdlBox(const char* text, const char* caption, int style) {
    int results[3];
    int count = messageBoxButtons(style, results);
    int def = messageBoxDefaultResult(style);
    SDL_MessageBoxButtonData buttons[3];
    for (int i = 0; i < count; ++i) {
        buttons[i].flags = 0;
        if (results[i] == def)
            buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape presses Cancel, or OK when it is the only button. A Yes/No or Abort/Retry/Ignore
        // box gets no escape button.
        if (results[i] == IDCANCEL || (count == 1 && results[i] == IDOK))
            buttons[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        buttons[i].buttonid = results[i];
        buttons[i].text = buttonText(results[i]);
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    switch (style & MB_ICONMASK) {
    case MB_ICONERROR:
        flags = SDL_MESSAGEBOX_ERROR;
        break;
    case MB_ICONWARNING:
        flags = SDL_MESSAGEBOX_WARNING;
        break;
    default:
        break;
    }
    SDL_MessageBoxData data;
    // Zeroing also leaves the colour scheme null, which gives SDL's default colours.
    std::memset(&data, 0, sizeof(data));
    data.flags = flags;
    data.window = nullptr;
    data.title = caption;
    data.message = text;
    data.numbuttons = count;
    data.buttons = buttons;
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
        return -1;
    // Closing the box without a button answers like the escape key.
    if (pressed < 0) {
        for (int i = 0; i < count; ++i)
            if (results[i] == IDCANCEL)
                return IDCANCEL;
        // Without a Cancel button, closing the box counts as the default button.
        return def;
    }
    return pressed;
}

} // namespace

// Fills only the entries it counts, so callers must not read past the returned number. Unknown
// types get a lone OK.
int messageBoxButtons(int style, int out[3]) {
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL:
        out[0] = IDOK;
        out[1] = IDCANCEL;
        return 2;
    case MB_ABORTRETRYIGNORE:
        out[0] = IDABORT;
        out[1] = IDRETRY;
        out[2] = IDIGNORE;
        return 3;
    case MB_YESNOCANCEL:
        out[0] = IDYES;
        out[1] = IDNO;
        out[2] = IDCANCEL;
        return 3;
    case MB_YESNO:
        out[0] = IDYES;
        out[1] = IDNO;
        return 2;
    case MB_RETRYCANCEL:
        out[0] = IDRETRY;
        out[1] = IDCANCEL;
        return 2;
    default:
        out[0] = IDOK;
        return 1;
    }
}

int messageBoxDefaultResult(int style) {
    int results[3];
    int count = messageBoxButtons(style, results);
    // The default button is a zero-based index in bits 8-11: MB_RETRYCANCEL with MB_DEFBUTTON2
    // gives 0x100 >> 8 = 1, so IDCANCEL. MB_DEFBUTTON3 gives 2, past that box's two buttons, and
    // falls back to Retry.
    int index = (style & MB_DEFMASK) >> 8;
    if (index < 0 || index >= count)
        index = 0;
    return results[index];
}

bool messageBoxesHeadless() {
    const char* forced = std::getenv("VX_MSGBOX_HEADLESS");
    // "0" or an empty value does not force a display; the tests below still decide.
    if (forced && *forced && std::strcmp(forced, "0") != 0)
        return true;
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return true;
    return !envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY");
}

int showMessageBox(const char* text, const char* caption, int style) {
    if (!text)
        text = "";
    if (!caption)
        caption = "";
    // Comes before the headless test, so a handler answers with or without a display, and its
    // result is passed on unchecked.
    if (gHandler)
        return gHandler(text, caption, style);
    if (!messageBoxesHeadless()) {
        int pressed = sdlBox(text, caption, style);
        // Button results start at 1, so -1 from a failed SDL box falls through to the text answer.
        if (pressed > 0)
            return pressed;
    }
    return headlessBox(text, caption, style);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    MessageBoxHandler old = gHandler;
    gHandler = handler;
    return old;
}

void setMessageBoxLogSink(MessageBoxLogSink sink) {
    gLogSink = sink;
}

} // namespace platform
