// The chat parser: whatever the player types, the message keeps at most 32
// recipients from the session and 499 characters, and its payload is the
// text's length plus 137 bytes.
#include "core/ChatMessage.h"

#include "FuzzSupport.h"

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<ChatMessage::Participant> people = {
        {0, "Ilse", 1}, {1, "Red Fox", 2}, {2, "red fox", 1}, {3, "", 1}, {4, "\"", 2}};
    const std::string typed(reinterpret_cast<const char*>(data), size);
    ChatMessage m = ChatMessage::parse(typed.c_str(), 0, people);
    fuzz::check(m.recipients.size() <= ChatMessage::MAX_RECIPIENTS, "at most 32 recipients");
    for (int32_t id : m.recipients)
        fuzz::check(id >= 0 && id <= 4, "recipients come from the session");
    fuzz::check(m.text.size() <= ChatMessage::MAX_TEXT, "at most 499 characters");
    fuzz::check(m.name.size() <= ChatMessage::NAME_CHARS, "a name of at most 31 characters");
    fuzz::check(m.payload().size() == m.text.size() + 137, "the payload's length");
    return 0;
}
