#pragma once

#include <cstddef>

// Fills texts that come from data files (engine texts, templates) with one
// value, without handing the file's text to printf as a format: only the
// first conversion of the matching kind is filled ("%s" for a name, a
// floating or integer conversion for a number); "%%" becomes "%" and every
// other '%' stays as it is.
void formatName(char* out, std::size_t size, const char* format, const char* name);
void formatNumber(char* out, std::size_t size, const char* format, double value);

class Font;
// The font the configuration's "tooltipFont" names; null without fonts.
const Font* tooltipFont();
// The first line of "<world folder>/texts/<name of TText value>.txt" in out
// (and the second in second, when given); false when the value names no
// text or the file has no line.
bool readWorldText(int textValue, char* out, std::size_t size, char* second = nullptr,
                   std::size_t secondSize = 0);
