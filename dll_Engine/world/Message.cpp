/*
 * Builds, copies and names messages, and turns one into a text line and back. save writes sender
 * id, type, tick, tag, word count and the words, and the constructor from a line reads its tokens
 * in that same order, so the two must change together. Types go through TYPE_NAMES in both
 * directions, with the plain number standing in where the table has no name.
 */
#include "world/Message.h"
#include "foundation/LineTokens.h"

#include "foundation/LineTokens.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
// Types 46 and 47 are not used; 48 and 49 are the computer players' help call
// and its dismissal.
const char* const TYPE_NAMES[Message::NUM_NAMED_TYPES] = {
    "MSG_Collision",
    "MSG_Die",
    "MSG_DoneOrder",
    "MSG_Order",
    "MSG_QueueOrder",
    "MSG_SideOrder",
    "MSG_TakeDamage",
    "MSG_Heal",
    "MSG_ChangeTemperature",
    "MSG_RequestHarvestingPermission",
    "MSG_RequestDockingPermission",
    "MSG_RequestLaunchingPermission",
    "MSG_CancelDockingPermissionRequest",
    "MSG_HarvestingPermissionGranted",
    "MSG_HoldOn",
    "MSG_DockingPermissionGranted",
    "MSG_DockingPermissionDenied",
    "MSG_LaunchingPermissionGranted",
    "MSG_Docked",
    "MSG_UnDocked",
    "MSG_DetachHarvester",
    "MSG_PissOff",
    "MSG_MarkForInvasion",
    "MSG_Paralize",
    "MSG_OKISurrender",
    "MSG_NoSirYouCanNot",
    "MSG_WeOwnYouSoldier",
    "MSG_YouCanGoThisTime",
    "MSG_SpecialRequest",
    "MSG_SpecialRequestGranted",
    "MSG_DiscardSpecialRequest",
    "MSG_LocationReached",
    "MSG_Fire",
    "MSG_CeaseFire",
    "MSG_Arcade",
    "MSG_GiveMeTag",
    "MSG_HereIsYourTag",
    "MSG_ImmediateLaunch",
    "MSG_ResurectSelf",
    "MSG_Stun",
    "MSG_RegainControlOfSelf",
    "MSG_Berserk",
    "MSG_StopBerserk",
    "MSG_StopInvasion",
    "MSG_Relocate",
    "MSG_DUMMY",
    nullptr,
    nullptr,
    "MSG_HelpNear",
    "MSG_DismissHelp",
};

// A decimal number of a text line, cut to the int32 range.
int32_t toInt(const char* text) {
    // Text without a leading number gives 0, and 3000000000 gives 2147483647 instead of wrapping.
    const long long v = std::strtoll(text, nullptr, 10);
    return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
}

// Names of types without one are their numbers.
const char* typeText(int type, char* buffer, std::size_t size) {
    // The result may point into buffer, so the buffer has to live as long as the returned text is
    // used; type 46 comes back as "46".
    const char* name = Message::getTypeName(type);
    if (name)
        return name;
    std::snprintf(buffer, size, "%d", type);
    return buffer;
}
} // namespace

Message::Message(const Handle& s, int t, int tick, const void* params, int size)
    : sender(s), tickNo(tick), type(t), tag(0), next(nullptr) {
    // Cleared first, so a null params or a short size still leaves every word defined.
    std::memset(parameters, 0, sizeof parameters);
    if (!params)
        return;
    // Sizes of 0 and 700 both become 600, so a caller passing them needs 600 readable bytes behind
    // params.
    if (size <= 0 || size > PARAMETER_BYTES)
        size = PARAMETER_BYTES;
    std::memcpy(parameters, params, std::size_t(size));
}

// The copy starts outside every list: it takes the party and all the words, but its link is null.
Message::Message(const Message& o)
    : TRecycled<Message>(), sender(o.sender), tickNo(o.tickNo), type(o.type), tag(o.tag), party(o.party) {
    std::memcpy(parameters, o.parameters, sizeof parameters);
    next = nullptr;
}

Message& Message::operator=(const Message& o) {
    if (this == &o)
        return *this;
    sender = o.sender;
    tickNo = o.tickNo;
    type = o.type;
    tag = o.tag;
    party = o.party;
    std::memcpy(parameters, o.parameters, sizeof parameters);
    return *this;
}

Message::~Message() {
    sender.setDummy();
}

const char* Message::getTypeName(int t) {
    // The two gaps in the table answer null just like a number out of range.
    return t >= 0 && t < NUM_NAMED_TYPES ? TYPE_NAMES[t] : nullptr;
}

int Message::findType(const char* name) {
    if (!name)
        return -1;
    for (int i = 0; i < NUM_NAMED_TYPES; ++i)
        if (TYPE_NAMES[i] && LineTokens::sameNoCase(TYPE_NAMES[i], name))
            return i;
    return -1;
}

const char* Message::toString() const {
    static char text[256];
    char number[16];
    std::snprintf(text, sizeof text, "(sender (%d, %d), type %s, tickNo %d, tag %d)", sender.getIndex(),
                  sender.getId(), typeText(type, number, sizeof number), tickNo, tag);
    return text;
}

void Message::save(char* out) const {
    char number[16];
    // snprintf returns the length it wanted to write, so n is checked against SAVE_SIZE before
    // each further write. The longest line fits: 150 words of at most 12 characters are 1800, and
    // the head and party add about 100.
    int n = std::snprintf(out, SAVE_SIZE, "%d  %s  %d  %d   %d  ", sender.getId(),
                          typeText(type, number, sizeof number), tickNo, tag, NUM_PARAMETERS);
    // Words go out as raw bits, so floats survive exactly: 1.0f is written as 1065353216.
    for (int i = 0; i < NUM_PARAMETERS && n > 0 && n < SAVE_SIZE; ++i)
        n += std::snprintf(out + n, std::size_t(SAVE_SIZE - n), "%d ", parameters[i].bits);
    // A network order keeps its sending party across a save.
    if (party != -1 && n > 0 && n < SAVE_SIZE)
        std::snprintf(out + n, std::size_t(SAVE_SIZE - n), "party %d", party);
}

Message::Message(const char* line) : sender(), tickNo(0), type(-1), tag(0), next(nullptr) {
    std::memset(parameters, 0, sizeof parameters);
    if (!line)
        return;
    // Tokens at blanks, tabs and line ends; a short line leaves the rest 0.
    const char* p = line;
    // Copies the next word into out and moves p past it. A word too long for out is cut, but p
    // still skips all of it, so the following fields stay aligned. False means the line has ended.
    auto token = [&p](char* out, std::size_t size) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            ++p;
        std::size_t n = 0;
        while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
            if (n + 1 < size)
                out[n++] = *p;
            ++p;
        }
        out[n] = 0;
        return n > 0;
    };
    char word[128];
    if (!token(word, sizeof word))
        return;
    // (-1, id): the world resolves it by id at its first use.
    sender.set(-1, toInt(word));
    if (!token(word, sizeof word))
        return;
    // A name is tried first, then a number; a word that is neither leaves the type at -1.
    type = findType(word);
    if (type < 0 && (word[0] == '-' || (word[0] >= '0' && word[0] <= '9')))
        type = toInt(word);
    if (!token(word, sizeof word))
        return;
    tickNo = toInt(word);
    if (!token(word, sizeof word))
        return;
    tag = toInt(word);
    if (!token(word, sizeof word))
        return;
    const int32_t count = toInt(word);
    // Both bounds are needed because count comes from the text: a negative one reads nothing, and
    // 200 stops after 150 words.
    for (int32_t i = 0; i < count && i < NUM_PARAMETERS; ++i) {
        if (!token(word, sizeof word))
            return;
        parameters[i].bits = toInt(word);
    }
    // The party is looked for only after a full set of 150 words, where save puts it; otherwise it
    // stays -1. The && order matters, since each token call consumes a word.
    if (count == NUM_PARAMETERS && token(word, sizeof word) && std::strcmp(word, "party") == 0 &&
        token(word, sizeof word))
        party = toInt(word);
}
