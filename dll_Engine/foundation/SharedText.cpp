#include "foundation/SharedText.h"

#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace {

// The lasting copy of the text; its address stays while the process runs
// (set nodes never move, and the set is never taken down).
const char* lastingCopy(const char* text, std::size_t length) {
    static std::mutex guard;
    static std::set<std::string, std::less<>>* texts = new std::set<std::string, std::less<>>();
    if (length == 0)
        return "";
    const std::string key(text, length);
    std::lock_guard<std::mutex> lock(guard);
    return texts->insert(key).first->c_str();
}

} // namespace

bool SharedText::set(const char* from, std::size_t size) {
    if (size == 0) {
        text = "";
        return false;
    }
    const char* t = from ? from : "";
    const std::size_t n = strnlen(t, size);
    text = lastingCopy(t, n < size ? n : size - 1);
    return n < size;
}

void SharedText::setPart(const char* from, std::size_t length) {
    text = from ? lastingCopy(from, strnlen(from, length)) : "";
}
