#pragma once

#include <cstddef>
#include <string>

// Text helpers of the attribute tables.
namespace NameText {

// Lower case, the first character upper case, underscores as blanks
// ("HARVESTING" gives "Harvesting").
std::string beautify(const char* name);
// The file name without its folder and its last extension.
std::string baseName(const char* path);

} // namespace NameText
