#pragma once

#include <cstddef>

// Formats into a fixed field of size characters, cut to fit and always ended
// (nothing when size is 0): for names and lines whose tail may be lost by
// design. Answers whether all of it fit.
namespace TextCut {

bool format(char* out, std::size_t size, const char* pattern, ...) __attribute__((format(printf, 3, 4)));

// Copies text (null as empty) into the field, cut to fit in the same way.
bool copy(char* out, std::size_t size, const char* text);
template <std::size_t N> bool copy(char (&out)[N], const char* text) {
    return copy(out, N, text);
}

} // namespace TextCut
