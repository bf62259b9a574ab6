#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Builders of small graphics files for tests and fuzz seeds.

// The pixel-format part of a DDS header.
struct DdsFormat {
    uint32_t flags = 0;
    const char* fourCC = "";
    uint32_t bitCount = 0;
};

// A DDS file: "DDS ", the 124-byte header with these fields, then data.
std::string makeDds(uint32_t width, uint32_t height, uint32_t mipCount, const DdsFormat& format,
                    const std::string& data);

// One stream of a ".geomb" file: its 8-character attribute name and floats.
struct GeombStream {
    std::string name;
    std::vector<float> values;
};

// A ".geomb" file: the 64-byte header with the three counts, the streams,
// 24 unused bytes, then the triangles' 16-bit indices.
std::string makeGeomb(int32_t numVertices, const std::vector<GeombStream>& streams,
                      const std::vector<uint16_t>& indices);
// The same with counts that need not fit what follows.
std::string makeGeombRaw(int32_t numVertices, int32_t numBuffers, int32_t numIndices,
                         const std::vector<GeombStream>& streams, const std::vector<uint16_t>& indices);

// One attribute of a ".manim" vertex declaration: register, components, type.
struct ManimAttribute {
    int32_t reg;
    int32_t components;
    int32_t type;
};

// A ".manim" file: the 64-byte mesh name, type, key count, vertex count,
// attribute count, the attributes, block size, then per key its time and
// floats. blockSize -1 gives the size of each key's floats.
std::string makeManim(const std::string& meshName, int32_t type, int32_t vertexCount,
                      const std::vector<ManimAttribute>& decl, const std::vector<float>& times,
                      const std::vector<std::vector<float>>& keys, int32_t blockSize = -1);
