#pragma once

#include <cstdint>

// CRC-32 (zlib, starting value 0) of a file on disk. Of a file whose
// extension (the text after the path's last '.') is "zip" in any case and
// that holds at least 65,536 bytes only the last 65,535 bytes are summed; any
// other file is summed whole. A missing or empty file gives 0.
uint32_t getFileChecksum(const char* path);
