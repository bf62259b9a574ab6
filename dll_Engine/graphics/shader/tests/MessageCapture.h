/*
 * Swaps its own handler into the platform's message box hook on construction, records the text and
 * caption of what is shown, and puts the earlier handler back on destruction.
 */
#pragma once

#include "platform/MessageBox.h"

#include <string>
#include <vector>

// Collects the message boxes shown while it lives, answering each with OK.
class MessageCapture {
public:
    struct Box {
        std::string text;
        std::string caption;
    };

    // The handler is a static function with no object to write to, so the list is shared; a second
    // capture empties what an earlier living one had collected.
    MessageCapture() : previous(platform::setMessageBoxHandler(&MessageCapture::handle)) { boxes().clear(); }
    ~MessageCapture() { platform::setMessageBoxHandler(previous); }

    const std::vector<Box>& shown() const { return boxes(); }
    std::string texts() const {
        std::string all;
        for (const Box& b : boxes())
            all += b.text;
        return all;
    }

private:
    static std::vector<Box>& boxes() {
        static std::vector<Box> list;
        return list;
    }
    static int handle(const char* text, const char* caption, int) {
        boxes().push_back({text ? text : "", caption ? caption : ""});
        return IDOK;
    }
    platform::MessageBoxHandler previous;
};
