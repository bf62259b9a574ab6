#pragma once

// A save, folder, replay or file name that stays inside its folder: no "/",
// "\\", "..", ":" or control characters, not empty. The game flow and the
// script statements that name files check with it alike.
bool isSafeName(const char* name);
