#pragma once

#include <string>

namespace platform {

// The system clipboard's text as UTF-8; empty when it holds none or no
// video system runs. A text set with setMemoryClipboard answers instead
// (headless runs and tests), until clearMemoryClipboard.
std::string getClipboardText();
// Puts UTF-8 text on the system clipboard, or in the memory clipboard when
// one is set; false when neither takes it.
bool setClipboardText(const char* text);

void setMemoryClipboard(const char* text);
void clearMemoryClipboard();

} // namespace platform
