// An objective's text file: its first line becomes the title, its second the
// text, whatever the file holds; the description of a map location reads the
// same file.
#include "FuzzGame.h"

#include "RunTree.h"
#include "foundation/TextBuffer.h"
#include "core/MapLocation.h"
#include "core/PlayerObjective.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::gameState();
    static int value = [] {
        std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder, "%s",
                      "../worlds/fuzz");
        fuzz::tree().write("worlds/fuzz/texts/objective.txt", "title\n");
        const int ids[] = {Type::TEXT};
        Type::initEnumerations(false, 1, ids);
        return Type::getType(Type::TEXT)->elements.getValue("objective");
    }();
    fuzz::write("worlds/fuzz/texts/objective.txt", data, size);
    PlayerObjective objective(value);
    fuzz::check(objective.id == value && objective.state == PlayerObjective::OPEN, "a new objective is open");
    char out[1024];
    objective.title->toFormattedString(out, sizeof out);
    objective.text->toFormattedString(out, sizeof out);
    MapLocation location("place", 0);
    location.setDescription(value);
    location.description->toFormattedString(out, sizeof out);
    return 0;
}
