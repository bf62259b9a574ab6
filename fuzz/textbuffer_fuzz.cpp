// Text buffers and templates: a file of lines into a buffer, formatted text
// wrapped into lines, and a template loaded and filled.
#include "FuzzSupport.h"
#include "foundation/File.h"
#include "foundation/FormattedLine.h"
#include "foundation/TextBuffer.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::write("data/texts/fuzz.txt", data, size);
    {
        File file;
        if (file.open("../data/texts/fuzz.txt", File::READ, File::TEXT)) {
            TextBuffer buffer;
            buffer.load(&file, -1);
            TextBuffer copy(buffer);
        }
    }
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    TextBuffer wrapped;
    wrapped.fromFormattedString(text.c_str(), nullptr);

    FormattedLine::clear();
    int index = FormattedLine::get("fuzz");
    InsertedText inserted[] = {{'s', "inserted"}, {'d', "42"}, {'%', "%"}, {'x', text.c_str()}};
    char out[600];
    FormattedLine::print(out, sizeof out, index, inserted, 4);
    char small[8];
    FormattedLine::print(small, sizeof small, index, inserted, 4);
    return 0;
}
