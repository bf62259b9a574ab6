#pragma once

#include <SDL.h>

// SDL events as the window system would deliver them, for pushing into
// SDL's queue.

inline SDL_Event keyEvent(SDL_Scancode scan, bool down, Uint8 repeat = 0) {
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = scan;
    e.key.repeat = repeat;
    e.key.timestamp = SDL_GetTicks();
    return e;
}

inline SDL_Event buttonEvent(Uint8 button, bool down) {
    SDL_Event e = {};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.timestamp = SDL_GetTicks();
    return e;
}

inline SDL_Event motionEvent(int dx, int dy) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

inline SDL_Event wheelEvent(int y) {
    SDL_Event e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = y;
    return e;
}

// Typed text (UTF-8, up to 31 bytes) or, with editing, an input method's
// composition, for the window.
inline SDL_Event textEvent(unsigned window, const char* utf8, bool editing = false) {
    SDL_Event e = {};
    if (editing) {
        e.type = SDL_TEXTEDITING;
        e.edit.windowID = window;
        SDL_strlcpy(e.edit.text, utf8, sizeof e.edit.text);
    } else {
        e.type = SDL_TEXTINPUT;
        e.text.windowID = window;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    }
    return e;
}
