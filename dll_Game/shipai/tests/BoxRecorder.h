#pragma once

// The message boxes a test shows, recorded instead of shown: "caption: text"
// a line each, for as long as the recorder lives.
#include "platform/MessageBox.h"

#include <string>

class BoxRecorder {
public:
    BoxRecorder() : previous(platform::setMessageBoxHandler(record)) { shown().clear(); }
    ~BoxRecorder() { platform::setMessageBoxHandler(previous); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    static std::string& shown() {
        static std::string text;
        return text;
    }

private:
    static int record(const char* text, const char* caption, int) {
        shown() += std::string(caption) + ": " + text + "\n";
        return 1;
    }
    platform::MessageBoxHandler previous;
};
