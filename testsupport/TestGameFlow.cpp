#include "TestGameFlow.h"

#include "ScriptTypeStandIns.h"

#include "framework/Timer.h"

uint32_t TestChecksum::nextValue = 7;
std::string TestChecksum::lastMismatch;

void TestGameFlow::registerGameClasses() {
    registerScriptTypeStandIns();
}

IChecksum* TestGameFlow::createEmptyChecksum() {
    return new TestChecksum;
}

void TestChecksum::reportMismatch(const IChecksum* computed, int tick) {
    lastMismatch = "mismatch " + std::to_string(value) + " " + std::to_string(computed->value) + " at " +
                   std::to_string(tick);
}

TestSystem::TestSystem(IWindow* window) : window_(window) {
    instance_ = this;
}

TestSystem::~TestSystem() {
    if (instance_ == this)
        instance_ = nullptr;
}

double TestSystem::getTime() {
    return static_cast<double>(Timer::now()) / static_cast<double>(Timer::clockFrequency());
}

void TestSystem::writeStackDump(char* text, int, unsigned, bool) {
    if (text)
        text[0] = 0;
}

std::string testConfig(const char* renderer) {
    return std::string("width = 640\nheight = 480\nbpp = 32\nfrequency = 60\nfullscreen = false\n"
                       "defaultRenderer = \"") +
           renderer +
           "\"\nsoundReplay = false\nkindWarnings = false\nlog = true\nrtProfiling = false\nhWindow = 0\n"
           "showWindow = false\ncreateInput = false\ncreateVideoDevice = false\nlogFileName = "
           "\"../debug.txt\"\n";
}
