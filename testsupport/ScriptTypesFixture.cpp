#include "ScriptTypesFixture.h"

#include "ScriptTypeStandIns.h"
#include "TestGameFlow.h"

#include "foundation/File.h"
#include "flow/EngineState.h"
#include "framework/Framework.h"
#include "platform/MessageBox.h"

#include <cstdio>

std::vector<std::string> ScriptTypesFixture::boxes;

namespace {

// Answers IDOK at once, so code that shows a box goes on without a user.
int recordBox(const char* text, const char* caption, int) {
    ScriptTypesFixture::boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

// Every value file of a test has its own name, so that no read meets a
// stale position of another.
std::string nextValueFile() {
    static int n = 0;
    return "value" + std::to_string(++n) + ".txt";
}

} // namespace

void ScriptTypesFixture::SetUp() {
    boxes.clear();
    platform::setMessageBoxHandler(recordBox);
    registerScriptTypeStandIns();
    ASSERT_TRUE(Type::init());
}

void ScriptTypesFixture::TearDown() {
    // Only a test that called startFramework has these objects; the engine state goes first, while
    // the framework that points to it exists.
    if (frameworkStarted) {
        delete Framework::framework->engineState;
        delete Framework::framework;
    }
    Type::shutdown();
    platform::setMessageBoxHandler(nullptr);
}

void ScriptTypesFixture::startFramework(const char* world) {
    tree.write("data/Demo.cfg", testConfig("NoRenderer"));
    // The object is reached through Framework::framework from here on, also for its deletion.
    new Framework("../data/Demo.cfg");
    Framework::framework->engineState = new EngineState;
    std::snprintf(Framework::framework->worldFolder, sizeof Framework::framework->worldFolder, "%s", world);
    frameworkStarted = true;
}

std::string ScriptTypesFixture::saved(int typeId, int c, const void* value, int indent) const {
    std::string name = nextValueFile();
    {
        // The block ends the file object's life before the text is read back.
        File f;
        if (!f.open(name.c_str(), File::WRITE, File::TEXT))
            return "<no file>";
        Type::getType(typeId)->saveValue(c, value, &f, indent);
    }
    return tree.read("bin/" + name);
}

bool ScriptTypesFixture::loaded(int typeId, int c, void* value, const std::string& text) const {
    std::string name = nextValueFile();
    tree.write("bin/" + name, text);
    File f;
    if (!f.open(name.c_str(), File::READ, File::TEXT))
        return false;
    // False thus means either an unopened file or a refused value.
    return Type::getType(typeId)->loadValue(c, value, &f);
}

std::string ScriptTypesFixture::shown(int typeId, int c, const void* value, bool full) const {
    char text[Type::TEXT_SIZE] = {};
    Type::getType(typeId)->toString(c, value, text, full);
    return text;
}
