// A ".wpn" file: any file reads into a weapon without running past its
// fields, and its texts stay within theirs.
#include "GameTablesFuzz.h"

#include "core/AttributeFiles.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzgame::setUp();
    fuzz::write("data/objects/weapons/fuzz.wpn", data, size);
    std::unique_ptr<Attribute::WeaponInfo> info(new Attribute::WeaponInfo);
    fuzz::check(AttributeFiles::readWeapon(*info, "../data/objects/weapons/fuzz.wpn"),
                "a weapon file always reads");
    fuzz::check(std::strlen(info->displayName) < sizeof info->displayName, "the name fits its field");
    fuzz::check(std::strlen(info->rawTooltip) < sizeof info->rawTooltip, "the tooltip fits its field");
    return 0;
}
