// Feeds bytes to the script language's text readers: the first byte picks
// the reader, the rest is its text (a declaration, a type text, an inline
// enumeration, a value of a chosen type and level, or a variable file).
#include "FuzzSupport.h"
#include "ScriptFuzzTable.h"

#include "foundation/File.h"
#include "platform/MessageBox.h"
#include "script/ParamInfo.h"
#include "script/Type.h"
#include "script/VariableList.h"
#include "script/values/TEnum.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

int quietBox(const char*, const char*, int) {
    return IDOK;
}

const std::string& textPath() {
    static const std::string path = [] {
        fuzz::tree();
        return std::string("../input.txt");
    }();
    return path;
}

void readValue(int typeId, int level) {
    Type* t = Type::getType(typeId);
    if (!t)
        return;
    File f;
    if (!f.open(textPath().c_str(), File::READ, File::TEXT))
        return;
    void* v = t->newValue(level, nullptr);
    if (t->loadValue(level, v, &f)) {
        char shown[Type::TEXT_SIZE];
        t->toString(level, v, shown, true);
    }
    t->deleteValue(level, v, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        platform::setMessageBoxHandler(quietBox);
        buildTable();
        return true;
    }();
    (void)ready;
    if (size == 0 || !Type::getType(0))
        return 0;
    uint8_t pick = data[0];
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (pick % 5) {
    case 0: {
        ParamInfo info[16];
        int n = Type::parseStructure(info, text.c_str(), 16);
        // Only structures of known types are laid out, as the tables declare.
        bool known = true;
        for (int i = 0; i < n; ++i)
            known = known && (info[i].typeId >= 0 || info[i].collection > 0) && info[i].collection <= 4;
        if (known && n > 0) {
            void* block = Type::newStructure(info, n, nullptr);
            Type::deleteStructure(info, n, block);
        }
        break;
    }
    case 1: {
        int typeId = 0, level = 0;
        Type::parseType(text.c_str(), &typeId, &level);
        break;
    }
    case 2: {
        TEnum t;
        t.initEnumeration(text.c_str());
        break;
    }
    case 3: {
        // The next byte picks the type and the collection level.
        if (text.empty())
            break;
        uint8_t type = uint8_t(text[0]);
        {
            std::ofstream out(textPath(), std::ios::binary | std::ios::trunc);
            out << text.substr(1);
        }
        readValue(type % Type::COUNT, type / Type::COUNT);
        break;
    }
    default: {
        {
            std::ofstream out(textPath(), std::ios::binary | std::ios::trunc);
            out << text;
        }
        VariableList list;
        list.load(textPath().c_str());
        break;
    }
    }
    return 0;
}
