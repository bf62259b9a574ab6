#pragma once

#include <string>

#include "RunTree.h"
#include "framework/Framework.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"

// Runs one test of this program (a gtest filter) in a child process without
// a display (DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER removed) and with
// the setting "NAME=value" added; returns the wait status, -1 when it could
// not be started.
int runTestChild(const char* test, const std::string& setting);

// A run tree with a configuration and a Framework built from it, whose
// platform object the test initialises. Message boxes are answered by
// `answer` and counted.
struct PlatformTree {
    static int boxes;
    static int answer;
    static std::string lastText;

    RunTree tree;
    Framework* fw = nullptr;

    explicit PlatformTree(const std::string& cfg) {
        boxes = 0;
        answer = IDOK;
        lastText.clear();
        platform::setMessageBoxHandler(&PlatformTree::box);
        tree.write("data/Demo.cfg", "rtProfiling = false\n" + cfg);
        fw = new Framework("../data/Demo.cfg");
    }
    ~PlatformTree() {
        delete fw;
        platform::setMessageBoxHandler(nullptr);
    }
    ISystem* system() { return fw->system; }

    static int box(const char* text, const char*, int) {
        ++boxes;
        lastText = text ? text : "";
        return answer;
    }
};
