#pragma once

#include <string>
#include <vector>

// The few library calls the plug-in loader needs, in one place so that the
// loader does not depend on how the platform lists folders and opens
// libraries.
namespace pluginLibrary {

// File names "*.so" in the folder "plugins" below the working folder, sorted.
std::vector<std::string> list();
// Opens a library by path; null when it does not load.
void* open(const char* path);
// The address of an export, null when missing.
void* symbol(void* lib, const char* name);
void close(void* lib);

} // namespace pluginLibrary
