// A morpher's definition lines or a cut-scene character's animation names
// (the first byte picks). A morpher's definition always reads and leaves each
// of its two effects none or a known effect definition; every name a
// character takes fits its fields and names poses it has.
#include "GameTablesFuzz.h"

#include "entities/Character.h"
#include "entities/Morpher.h"
#include "foundation/File.h"
#include "script/Type.h"
#include "core/Attribute.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    fuzzgame::setUp();
    if (data[0] & 1) {
        fuzz::write("data/morpher.txt", data + 1, size - 1);
        File file("../data/morpher.txt", File::READ, File::TEXT);
        if (!file.isOpen())
            return 0;
        Morpher::loadDefinition(&file);
        Type* defs = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
        const int known = defs ? defs->elements.getSize() : 0;
        for (int32_t e : Morpher::effects)
            fuzz::check(e == -1 || (e >= 0 && e < known), "an effect is none or a known definition");
        return 0;
    }
    Character c(nullptr);
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string name = text.substr(start, end - start);
        Character::AnimInfo info;
        if (c.parseAnimName(name.c_str(), info)) {
            fuzz::check(info.name.size() < 300 && info.label.size() < 100 && info.rest.size() < 50,
                        "the parts fit their fields");
            fuzz::check(info.fromPose >= 0 && info.toPose >= 0 && info.fromPose < int(c.poses.size()) &&
                            info.toPose < int(c.poses.size()),
                        "the poses are the character's");
            fuzz::check(info.kind == Character::TRANSITION || info.fromPose == info.toPose,
                        "states and actions stay in their pose");
        }
        start = end + 1;
    }
    for (const std::string& p : c.poses)
        fuzz::check(!p.empty() && p.size() < Character::POSE_SIZE, "pose names fit");
    return 0;
}
