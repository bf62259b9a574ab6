// Feeds bytes to the trigger script readers: the first byte picks the
// reader, the rest is its text. 0-127: a ".seq" file, loaded and, when it
// loads, run for a few ticks (the functions have no handlers here, so every
// statement fails as an unbound one does); 128-255: one action expression,
// compiled against the type the byte picks.
#include "ScriptFuzzTable.h"

#include "foundation/File.h"
#include "platform/MessageBox.h"
#include "script/Action.h"
#include "script/Event.h"
#include "script/Func.h"
#include "script/Sequence.h"
#include "script/Type.h"
#include "script/VariableList.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int quietBox(const char*, const char*, int) {
    return IDOK;
}

const std::string& inputPath() {
    static const std::string path = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / "vx_sequence_fuzz";
        std::filesystem::create_directories(p);
        return (p / "input.seq").string();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        platform::setMessageBoxHandler(quietBox);
        buildTable();
        Func::init();
        Event::init();
        return true;
    }();
    (void)ready;
    if (size == 0 || !Type::getType(0) || !Func::getFunc(0)->name)
        return 0;
    const uint8_t pick = data[0];
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), std::streamsize(size - 1));
    }
    Action::numErrors = 0;
    if (pick < 128) {
        Sequence sequence(nullptr);
        if (sequence.load(inputPath().c_str()))
            for (int tick = 0; tick < 4; ++tick)
                sequence.update();
        return 0;
    }
    File file;
    if (!file.open(inputPath().c_str(), File::READ, File::TEXT))
        return 0;
    Sequence sequence(nullptr);
    VariableList constants;
    int position = 0;
    const int typeId = (pick - 128) % Type::COUNT - 1; // -1: any
    Action::parseExpression(&sequence, &file, Action::tempCodeBlock, &position, typeId, typeId < 0 ? -1 : 0,
                            &constants);
    return 0;
}
