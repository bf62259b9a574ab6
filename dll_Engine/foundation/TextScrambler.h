#pragma once

#include <string>

// The engine's reversible text scrambler: keeps short values that the player
// is not meant to edit by hand unreadable in text files. It hides, it does
// not protect: anyone with the engine can read the text back.

// Appends the scrambled form of text to out: one lead character and two
// characters a byte; the same text scrambles differently from call to call.
// A null text appends nothing.
void ezCrypt(const char* text, std::string& out);
// Appends the text that ezCrypt scrambled. A null text, or one of fewer than
// two characters, appends nothing; a lone last character is ignored.
void ezDecrypt(const char* scrambled, std::string& out);
