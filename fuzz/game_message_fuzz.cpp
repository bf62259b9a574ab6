// A global message's template, registered and announced with inserted texts:
// whatever the template holds, the announcement stays inside its record.
#include "FuzzGame.h"

#include "foundation/FormattedLine.h"
#include "core/Announcement.h"
#include "core/GlobalTexts.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameState* state = fuzz::gameState();
    fuzz::write("data/texts/global_messages/common/fuzz/message.txt", data, size);
    // Emptied first, so that the message registered below can only get index 0, or -1 if it is
    // refused.
    clearGlobalTexts();
    FormattedLine::clear();
    const int index = registerGlobalText("global_messages/common/fuzz/message");
    fuzz::check(index == -1 || index == 0, "the first message of the table");
    const std::string longName(700, 'n');
    // The inserts try a plain name, text that looks like printf directives and a 700-character
    // name; the entry with key 0 ends the list. longName must outlive the array, which points into
    // it.
    InsertedText inserts[] = {{'p', "The Drifters"}, {'s', "%s%n%d"}, {'n', longName.c_str()}, {0, nullptr}};
    const int id = state->announce(index, inserts, -1);
    if (Announcement* a = state->getAnnouncement(id))
        fuzz::check(std::strlen(a->text) < sizeof a->text, "the text inside its record");
    char text[Announcement::TEXT_SIZE];
    state->formatAnnouncement(text, index, inserts);
    fuzz::check(std::strlen(text) < sizeof text, "the formatted text inside its buffer");
    // Finishes every record, so that announcements do not pile up from one input to the next.
    for (int i = 0; i < GameState::NUM_ANNOUNCEMENTS; ++i)
        state->announceFinnished(i);
    return 0;
}
