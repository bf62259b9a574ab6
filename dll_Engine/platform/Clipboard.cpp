/*
 * Sends clipboard text to a process-wide string once setMemoryClipboard has run and to SDL
 * otherwise, until clearMemoryClipboard switches back. The SDL path needs the video subsystem
 * running.
 */
#include "platform/Clipboard.h"

#include <SDL2/SDL.h>

namespace platform {

namespace {

// Kept apart from the text, so an empty memory clipboard still answers in place of SDL.
bool memoryInUse = false;
std::string memoryText;

} // namespace

std::string getClipboardText() {
    if (memoryInUse)
        return memoryText;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText())
        return std::string();
    // SDL answers an empty string, never null, on failure; it must be freed.
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

bool setClipboardText(const char* text) {
    if (memoryInUse) {
        memoryText = text ? text : "";
        return true;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO))
        return false;
    return SDL_SetClipboardText(text ? text : "") == 0;
}

void setMemoryClipboard(const char* text) {
    memoryInUse = true;
    memoryText = text ? text : "";
}

void clearMemoryClipboard() {
    memoryInUse = false;
    memoryText.clear();
}

} // namespace platform
