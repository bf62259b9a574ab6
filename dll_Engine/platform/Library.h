#pragma once

// Shared libraries loaded at run time (dlopen/dlsym). A module is a small
// number, never a pointer; 0 means none.
namespace platform {

// Loads the library (a path as data names it: a ".dll" name means the ".so"
// of the same name, case resolved on disk); 0 on failure. The reason of the
// last failure is in lastLibraryError().
unsigned loadLibrary(const char* file);
// True when the module was loaded and is now released.
bool freeLibrary(unsigned module);
// The exported symbol, or null.
void* getProcAddress(unsigned module, const char* name);
// The text of the last loading failure ("" when none).
const char* lastLibraryError();

} // namespace platform
