// The sync checksum's text form (parse) and its 68-byte record (read), as a
// peer or a replay delivers them: a text with fewer than fourteen numbers
// keeps the record, any other length than 68 bytes keeps it too, and what
// parses formats and parses back to the same record.
#include "FuzzSupport.h"

#include "core/GameChecksum.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GameChecksum c;
    c.record().entities = 77;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (c.parse(text.c_str())) {
        char out[GameChecksum::TEXT_SIZE];
        c.format(out, sizeof out);
        GameChecksum back;
        fuzz::check(back.parse(out), "a formatted checksum parses");
        fuzz::check(std::memcmp(&back.record(), &c.record(), GameChecksum::RECORD_SIZE) == 0,
                    "the text form is exact");
    } else {
        fuzz::check(c.record().entities == 77, "a failed parse keeps the record");
    }
    GameChecksum r;
    r.read(data, int(size));
    if (size != GameChecksum::RECORD_SIZE)
        fuzz::check(r.value == 0 && r.record().entities == 0, "only 68 bytes are read");
    else {
        uint8_t again[GameChecksum::RECORD_SIZE];
        fuzz::check(r.write(again) == GameChecksum::RECORD_SIZE && std::memcmp(again, data, size) == 0,
                    "the record writes back");
    }
    return 0;
}
