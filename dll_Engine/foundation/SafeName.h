#pragma once

// A save, folder, replay or file name that stays inside its folder: no "/",
// "\\", "..", ":" or control characters, not empty. The game flow and the
// script statements that name files check with it alike.
bool isSafeName(const char* name);

// Whether a path from a script stays inside the game's folders: relative, no
// drive or URL scheme, never climbing above the game's folder (the parent of
// the working folder). Every file name a screen or a world's script gives
// goes through it.
bool insideGameFolders(const char* path);
