#pragma once

// Loop-back pairs without a socket for the session targets, and the input
// cut into messages: a selector byte, a 16-bit length and the bytes.
#include "net/DataBlock.h"
#include "net/DataLink.h"
#include "net/OfflineGameSPY.h"

#include <cstddef>
#include <cstdint>

namespace fuzznet {

class LoopSpy : public OfflineGameSPY {
public:
    Connection* createConnection(Connection::Handle* handle) override { return new DataLink(handle); }
    // A pair of links: first, second.
    bool pair(DataLink*& first, DataLink*& second) {
        Connection* a = nullptr;
        Connection* b = nullptr;
        if (!loopback(&a, &b))
            return false;
        first = static_cast<DataLink*>(a);
        second = static_cast<DataLink*>(b);
        return true;
    }
};

// Reads and drops whatever waits on the link.
inline void drain(DataLink* link) {
    while (DataBlock* b = link->recvDataBlock())
        delete b;
}

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    // The next message; false at the end.
    bool next(uint8_t& selector, const uint8_t*& bytes, size_t& length) {
        if (at + 3 > size)
            return false;
        selector = data[at];
        size_t n = size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        at += 3;
        if (n > size - at)
            n = size - at;
        bytes = data + at;
        length = n;
        at += n;
        return true;
    }
};

} // namespace fuzznet
