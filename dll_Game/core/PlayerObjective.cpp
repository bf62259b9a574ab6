/*
 * Fills an objective's title and text from a world text and owns both buffers.
 */
#include "core/PlayerObjective.h"

#include "foundation/TextBuffer.h"
#include "core/TextFormat.h"

PlayerObjective::PlayerObjective(int objectiveId)
    : id(objectiveId), title(new TextBuffer(TITLE_LINES)), text(new TextBuffer(TEXT_LINES)) {
    // Both buffers already exist here, so they are empty, not null, when nothing is read.
    if (id == -1)
        return;
    char first[1024];
    char second[1024];
    if (!readWorldText(id, first, sizeof first, second, sizeof second))
        return;
    title->fromFormattedString(first, tooltipFont());
    if (second[0])
        text->fromFormattedString(second, tooltipFont());
}

PlayerObjective::~PlayerObjective() {
    delete title;
    delete text;
}
