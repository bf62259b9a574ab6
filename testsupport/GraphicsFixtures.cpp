/*
 * Builds small DDS, geomb and manim files in memory as byte strings for tests. Each builder lays
 * down a zeroed header, sets the fields it needs and appends the payload. Several counts and sizes
 * are taken from the caller unchecked, so a test can also make files whose header disagrees with
 * their contents.
 */
#include "GraphicsFixtures.h"

#include <algorithm>
#include <cstring>

namespace {

// Lowest byte first whatever the machine: 124 becomes 7C 00 00 00. The four bytes must already
// exist in s.
void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        s[at + i] = static_cast<char>(v >> (8 * i));
}

} // namespace

std::string makeDds(uint32_t width, uint32_t height, uint32_t mipCount, const DdsFormat& format,
                    const std::string& data) {
    std::string header(124, '\0');
    // Offsets count from after the "DDS " magic, so each is 4 less than its place in the file.
    put32(header, 0, 124);
    put32(header, 8, height);
    put32(header, 12, width);
    put32(header, 24, mipCount);
    put32(header, 72, 32); // pixel-format size
    put32(header, 76, format.flags);
    // Copies no terminator; a shorter code leaves zeros behind it.
    std::memcpy(&header[80], format.fourCC, std::min<size_t>(4, std::strlen(format.fourCC)));
    put32(header, 84, format.bitCount);
    return "DDS " + header + data;
}

std::string makeGeombRaw(int32_t numVertices, int32_t numBuffers, int32_t numIndices,
                         const std::vector<GeombStream>& streams, const std::vector<uint16_t>& indices) {
    std::string out(64, '\0');
    put32(out, 40, static_cast<uint32_t>(numVertices));
    put32(out, 44, static_cast<uint32_t>(numBuffers));
    put32(out, 48, static_cast<uint32_t>(numIndices));
    for (const GeombStream& s : streams) {
        std::string name(16, '\0');
        // At most 8 characters of the name are used, and the rest of the 16-byte field stays zero.
        std::memcpy(&name[0], s.name.data(), std::min<size_t>(8, s.name.size()));
        out += name;
        out.append(reinterpret_cast<const char*>(s.values.data()), s.values.size() * sizeof(float));
    }
    out += std::string(24, '\0');
    out.append(reinterpret_cast<const char*>(indices.data()), indices.size() * sizeof(uint16_t));
    return out;
}

std::string makeGeomb(int32_t numVertices, const std::vector<GeombStream>& streams,
                      const std::vector<uint16_t>& indices) {
    // The third count is in triples of indices: 6 indices give 2.
    return makeGeombRaw(numVertices, static_cast<int32_t>(streams.size()),
                        static_cast<int32_t>(indices.size() / 3), streams, indices);
}

std::string makeManim(const std::string& meshName, int32_t type, int32_t vertexCount,
                      const std::vector<ManimAttribute>& decl, const std::vector<float>& times,
                      const std::vector<std::vector<float>>& keys, int32_t blockSize) {
    std::string out(64, '\0');
    // Stops at 63 characters so that the 64-byte field always ends in a zero.
    out.replace(0, std::min<size_t>(meshName.size(), 63), meshName.substr(0, 63));
    auto put = [&](const void* p, size_t n) { out.append(static_cast<const char*>(p), n); };
    const int32_t keyCount = (int32_t)times.size();
    const int32_t attributes = (int32_t)decl.size();
    put(&type, 4);
    put(&keyCount, 4);
    put(&vertexCount, 4);
    put(&attributes, 4);
    for (const ManimAttribute& a : decl)
        put(&a, 12);
    // A negative blockSize means the size of the first key, so 6 floats give 24 bytes; zero or
    // more is written as given.
    const int32_t block = blockSize >= 0 ? blockSize : (keys.empty() ? 0 : (int32_t)(keys[0].size() * 4));
    put(&block, 4);
    for (size_t k = 0; k < times.size(); ++k) {
        put(&times[k], 4);
        // A time without a key of its own is written alone, which makes a file that ends short.
        if (k < keys.size())
            put(keys[k].data(), keys[k].size() * 4);
    }
    return out;
}
