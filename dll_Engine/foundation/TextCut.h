#pragma once

#include <cstddef>

// Formats into a fixed field of size characters, cut to fit and always ended
// (nothing when size is 0): for names and lines whose tail may be lost by
// design. Answers whether all of it fit.
namespace TextCut {

bool format(char* out, std::size_t size, const char* pattern, ...) __attribute__((format(printf, 3, 4)));

} // namespace TextCut
