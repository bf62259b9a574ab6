#pragma once

#include <cstdint>

class TextBuffer;

// One objective of a party, with its title and text read from the world's
// text of the same name.
class PlayerObjective {
public:
    enum State { OPEN = 0, COMPLETED = 1, FAILED = 2 };
    enum { TITLE_LINES = 20, TEXT_LINES = 15 };

    // id: a TText value, -1 none. Reads "<world>/texts/<name>.txt": its first
    // line becomes the title, its second the text; a missing file leaves both
    // empty.
    explicit PlayerObjective(int id);
    ~PlayerObjective();
    PlayerObjective(const PlayerObjective&) = delete;
    PlayerObjective& operator=(const PlayerObjective&) = delete;

    int32_t id;
    int32_t state = OPEN;
    TextBuffer* title;
    TextBuffer* text;
};
