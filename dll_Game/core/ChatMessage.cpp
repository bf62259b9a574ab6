/*
 * Turns a typed chat line into a message with its recipients, and packs a message into bytes. The
 * parser picks one of three forms by prefix, resolves a team or a name against the participant
 * list, and keeps the rest as text, cut to the limit. With no known prefix the message stays
 * addressed to everyone and lists no recipients.
 */
#include "core/ChatMessage.h"

#include "foundation/LineTokens.h"

#include <cstring>

namespace {

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

void putWord(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; ++i)
        out.push_back((uint8_t)(u >> (8 * i)));
}

} // namespace

ChatMessage ChatMessage::parse(const char* typed, int32_t me, const std::vector<Participant>& participants) {
    ChatMessage m;
    m.sender = me;
    const char* text = typed ? typed : "";
    if (startsWith(text, "/team ") || startsWith(text, "/t ")) {
        m.kind = TEAM;
        int32_t myTeam = 0;
        bool found = false;
        for (const Participant& p : participants)
            if (p.id == me) {
                myTeam = p.team;
                found = true;
            }
        // The sender is in its own team and so is a recipient too; a sender missing from the
        // participants gets an empty list.
        for (const Participant& p : participants)
            if (found && p.team == myTeam && m.recipients.size() < MAX_RECIPIENTS)
                m.recipients.push_back(p.id);
        text = std::strchr(text, ' ') + 1;
    } else if (startsWith(text, "/player ") || startsWith(text, "/p ")) {
        m.kind = PLAYERS;
        text = std::strchr(text, ' ') + 1;
        while (isBlank(*text))
            ++text;
        const bool quoted = *text == '"';
        const char* start = quoted ? text + 1 : text;
        const char* end = nullptr;
        // The name counts only if its closing quote or blank is found within 31 characters. "/p
        // Bob hi" gives the name Bob and the text "hi"; "/p Bob" has no end mark, so nameGiven
        // stays false and "Bob" becomes the text.
        for (int i = 0; i < NAME_CHARS && start[i]; ++i)
            if (quoted ? start[i] == '"' : isBlank(start[i])) {
                end = start + i;
                break;
            }
        if (end) {
            m.nameGiven = true;
            m.name.assign(start, end);
            for (const Participant& p : participants)
                if (LineTokens::sameNoCase(p.name.c_str(), m.name.c_str()) &&
                    m.recipients.size() < MAX_RECIPIENTS)
                    m.recipients.push_back(p.id);
            m.nameMatched = !m.recipients.empty();
            text = quoted ? end + 1 : end;
        }
    }
    while (isBlank(*text))
        ++text;
    m.text.assign(text, std::min<size_t>(std::strlen(text), MAX_TEXT));
    return m;
}

std::vector<uint8_t> ChatMessage::payload() const {
    std::vector<uint8_t> out;
    out.reserve(HEADER_SIZE + text.size() + 1);
    putWord(out, sender);
    putWord(out, kind);
    // Unused slots are filled as well, so the text starts at byte 4 + 4 + 32 * 4 = 136 for any
    // number of recipients.
    for (int i = 0; i < MAX_RECIPIENTS; ++i)
        putWord(out, i < (int)recipients.size() ? recipients[i] : -1);
    const size_t n = std::min<size_t>(text.size(), MAX_TEXT);
    out.insert(out.end(), text.begin(), text.begin() + n);
    out.push_back(0);
    return out;
}
