// A ".mdf" file with a class of our own: any header makes the class or
// refuses the file, and the texts stay within their fields.
#include "GameTablesFuzz.h"

#include "core/AttributeFiles.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    fuzz::write("data/objects/modifiers/fuzz.mdf", data, size);
    std::unique_ptr<Attribute::ModifierInfo> info(new Attribute::ModifierInfo);
    bool read = AttributeFiles::readModifier(*info, "../data/objects/modifiers/fuzz.mdf");
    fuzz::check(!read || info->modifier, "a modifier file that reads made its modifier");
    fuzz::check(std::strlen(info->className) < sizeof info->className, "the class name fits its field");
    fuzz::check(std::strlen(info->displayName) < sizeof info->displayName, "the display name fits its field");
    fuzz::check(!info->modifier || info->modifier->category != 0, "a category is never NONE");
    return 0;
}
