#pragma once

#include <string>

class File;

// The line rules every value's text form shares: a saved line starts with
// indent tabs; a read takes the first token of the file's next line.
namespace valuelines {

void putIndented(File* file, int indent, const std::string& text);
// The first token (blanks, tabs, line feeds) of the next line; false at the
// end of the file or on a line without a token.
bool firstToken(File* file, std::string& token);
// An optional sign and the leading digits; 0 when there are none. Values
// beyond 32 bits keep their low 32 bits, alike on every machine.
int readInt(const char* text);

} // namespace valuelines
