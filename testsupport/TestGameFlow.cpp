#include "TestGameFlow.h"

#include "ScriptTypeStandIns.h"

#include "foundation/Timer.h"

// Shared by all test checksums; compute() copies it into the object.
uint32_t TestChecksum::nextValue = 7;
std::string TestChecksum::lastMismatch;

void TestGameFlow::registerGameClasses() {
    registerScriptTypeStandIns();
}

IChecksum* TestGameFlow::createEmptyChecksum() {
    return new TestChecksum;
}

// Kept as text for the test: own value 7 against a computed 9 at tick 40 gives "mismatch 7 9 at
// 40".
void TestChecksum::reportMismatch(const IChecksum* computed, int tick) {
    lastMismatch = "mismatch " + std::to_string(value) + " " + std::to_string(computed->value) + " at " +
                   std::to_string(tick);
}

std::string testConfig(const char* renderer) {
    return std::string("width = 640\nheight = 480\nbpp = 32\nfrequency = 60\nfullscreen = false\n"
                       "defaultRenderer = \"") +
           renderer +
           "\"\nsoundReplay = false\nkindWarnings = false\nlog = true\nrtProfiling = false\nhWindow = 0\n"
           "showWindow = false\ncreateInput = false\ncreateVideoDevice = false\nlogFileName = "
           "\"../debug.txt\"\n"
           // The online client opens no port: network tests bind their own addresses.
           "netBindAddress = \"none\"\n";
}
