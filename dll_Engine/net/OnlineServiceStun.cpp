/*
 * Builds and parses STUN binding messages, turns the results of the binding tests into a NAT
 * record and encodes the small punch datagrams. A message is made by header, then its attributes,
 * then finish, which comes last because it fills in the length that header left at zero. read
 * passes the datagram through isStun before it walks the attributes, so the walk can rely on a
 * full header and a matching length. classify works from a filled Tests alone and sends nothing.
 * No function here keeps state between calls.
 */
#include "net/OnlineServiceStun.h"

#include "net/NetworkOrder.h"

#include <cstring>

namespace stun {

namespace {
enum : uint16_t {
    MAPPED_ADDRESS = 0x0001,
    CHANGE_REQUEST = 0x0003,
    XOR_MAPPED_ADDRESS = 0x0020,
    RESPONSE_ORIGIN = 0x802B,
    OTHER_ADDRESS = 0x802C,
};

using netorder::get16;
using netorder::get32;
using netorder::put16;
using netorder::put32;

void header(std::vector<uint8_t>& out, uint16_t type, const uint8_t transaction[12]) {
    put16(out, type);
    put16(out, 0);
    put32(out, MAGIC);
    out.insert(out.end(), transaction, transaction + 12);
}

// Stores the size after the header, high byte first, in bytes 2 and 3: one 12-byte attribute gives
// 0 and 12. An attribute added after this call would not be counted.
void finish(std::vector<uint8_t>& out) {
    const size_t body = out.size() - HEADER;
    out[2] = uint8_t(body >> 8);
    out[3] = uint8_t(body);
}

// An IPv4 address attribute; false for another family or size.
bool readEndpoint(const uint8_t* v, size_t length, bool xored, Endpoint& out) {
    if (length != 8 || v[1] != 0x01)
        return false;
    out.port = get16(v + 2);
    out.ip = get32(v + 4);
    // The port is mixed with the upper half of MAGIC, 0x2112, so port 80 (0x0050) travels as
    // 0x2142. The same XOR restores it.
    if (xored) {
        out.port ^= uint16_t(MAGIC >> 16);
        out.ip ^= MAGIC;
    }
    return true;
}

void putEndpoint(std::vector<uint8_t>& out, uint16_t type, const Endpoint& e, bool xored) {
    put16(out, type);
    put16(out, 8);
    out.push_back(0);
    out.push_back(0x01);
    put16(out, xored ? uint16_t(e.port ^ (MAGIC >> 16)) : e.port);
    put32(out, xored ? e.ip ^ MAGIC : e.ip);
}
} // namespace

bool isStun(const uint8_t* data, size_t length) {
    // The length is tested before any byte is read, so the header fields used below are present.
    if (!data || length < HEADER || length > MAX_MESSAGE || (data[0] & 0xC0) != 0)
        return false;
    return get32(data + 4) == MAGIC && size_t(get16(data + 2)) + HEADER == length && length % 4 == 0;
}

std::vector<uint8_t> bindingRequest(const uint8_t transaction[12], bool changeIp, bool changePort) {
    std::vector<uint8_t> out;
    header(out, BINDING_REQUEST, transaction);
    // With neither flag the attribute is left out and the request is the bare header. Both flags
    // together give the value 6.
    if (changeIp || changePort) {
        put16(out, CHANGE_REQUEST);
        put16(out, 4);
        put32(out, (changeIp ? 4u : 0u) | (changePort ? 2u : 0u));
    }
    finish(out);
    return out;
}

std::vector<uint8_t> bindingResponse(const uint8_t transaction[12], const Endpoint& mapped,
                                     const Endpoint* other) {
    std::vector<uint8_t> out;
    header(out, BINDING_RESPONSE, transaction);
    putEndpoint(out, XOR_MAPPED_ADDRESS, mapped, true);
    if (other)
        putEndpoint(out, OTHER_ADDRESS, *other, false);
    finish(out);
    return out;
}

bool read(const uint8_t* data, size_t length, Message& out) {
    // Cleared first, so a rejected datagram leaves no values from an earlier read. A failure
    // during the walk can still leave earlier attributes filled in.
    out = Message();
    if (!isStun(data, length))
        return false;
    out.type = get16(data);
    std::memcpy(out.transaction, data + 8, 12);
    size_t at = HEADER;
    // Every attribute inside the message, padded to four bytes.
    while (at + 4 <= length) {
        const uint16_t type = get16(data + at);
        const size_t size = get16(data + at + 2);
        // The size comes from the datagram, so it must fit before the value is touched.
        if (at + 4 + size > length)
            return false;
        const uint8_t* v = data + at + 4;
        // The XOR form wins in either order: it replaces a plain mapping, and a plain one is
        // ignored once a mapping is known. An unreadable XOR attribute keeps the mapping already
        // found.
        if (type == XOR_MAPPED_ADDRESS)
            out.hasMapped = readEndpoint(v, size, true, out.mapped) || out.hasMapped;
        else if (type == MAPPED_ADDRESS && !out.hasMapped)
            out.hasMapped = readEndpoint(v, size, false, out.mapped);
        else if (type == OTHER_ADDRESS)
            out.hasOther = readEndpoint(v, size, false, out.other);
        else if (type == RESPONSE_ORIGIN)
            out.hasOrigin = readEndpoint(v, size, false, out.origin);
        // The size field excludes padding, so the step rounds it up: size 5 takes 8 bytes and
        // moves on by 12.
        at += 4 + ((size + 3) & ~size_t(3));
    }
    return true;
}

bool classify(const Tests& t, GameSPY::NatRecord& r) {
    r = GameSPY::NatRecord();
    if (!t.answered1) {
        r.natType = 6;
        r.promiscuity = 4;
        return false;
    }
    const bool noMapping = t.mapped1.ip == t.localIp && t.mapped1.port == t.localPort;
    r.mappings[0].privateIp = t.localIp;
    r.mappings[0].privatePort = t.localPort;
    r.mappings[0].publicIp = t.mapped1.ip;
    r.mappings[0].publicPort = t.mapped1.port;
    // The second mapping is set only when the other address answered. With local port 4000 and a
    // first public port of 5000, a second of 5001 gives scheme 3, 5007 gives 4, and 5000 or no
    // answer gives 0.
    if (t.answered3) {
        r.mappings[1] = r.mappings[0];
        r.mappings[1].publicIp = t.mapped3.ip;
        r.mappings[1].publicPort = t.mapped3.port;
    }
    // How the public port relates to the private one.
    if (t.mapped1.port == t.localPort)
        r.mappingScheme = noMapping ? 1 : 2;
    else if (t.answered3 && t.mapped3.port == t.mapped1.port + 1)
        r.mappingScheme = 3;
    else if (t.answered3 && t.mapped3.port != t.mapped1.port)
        r.mappingScheme = 4;
    else
        r.mappingScheme = 0;
    // An answer to test II clears both restrictions. If only test III was answered, the address
    // alone is restricted.
    r.ipRestricted = !t.answered2;
    r.portRestricted = !t.answered2 && !t.answered4;
    if (noMapping) {
        r.natType = t.answered2 ? 0 : 1;
        r.promiscuity = 4;
        r.qr2Compatible = true;
        return true;
    }
    if (t.answered3 && t.mapped3 != t.mapped1) {
        // A new mapping for each destination.
        r.natType = 5;
        r.promiscuity = t.mapped3.ip == t.mapped1.ip ? 3 : 1;
        r.qr2Compatible = false;
        return true;
    }
    // Reached when a mapping exists and no second, different one was seen. Test II is asked first
    // because its answer outweighs test III.
    r.natType = t.answered2 ? 2 : t.answered4 ? 3 : 4;
    r.promiscuity = t.answered2 ? 0 : t.answered4 ? 2 : 1;
    r.qr2Compatible = true;
    return true;
}

} // namespace stun

namespace punch {

namespace {
const uint8_t PREFIX[6] = {0xFD, 0xFC, 0x1E, 0x66, 0x6A, 0xB2};
}

std::vector<uint8_t> make(int kind, int32_t cookie) {
    std::vector<uint8_t> out(PREFIX, PREFIX + 6);
    out.push_back(uint8_t(kind));
    // Unsigned, so that the shifts are well defined for a negative cookie. The high byte goes
    // first, as read expects.
    const uint32_t c = uint32_t(cookie);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(c >> shift));
    return out;
}

bool read(const uint8_t* data, size_t length, int& kind, int32_t& cookie) {
    if (!data || length != SIZE || std::memcmp(data, PREFIX, 6) != 0 ||
        (data[6] != PROBE && data[6] != ANSWER))
        return false;
    // The outputs are written only after every check has passed, so a failed read leaves them as
    // they were.
    kind = data[6];
    cookie =
        int32_t((uint32_t(data[7]) << 24) | (uint32_t(data[8]) << 16) | (uint32_t(data[9]) << 8) | data[10]);
    return true;
}

} // namespace punch
