/*
 * Loads geometry from binary or text files into vertex and index buffers. loadGeomFile picks the
 * reader by extension; each reader checks the counts, creates the GeometryData, attaches its
 * vertex buffers and then its index buffer. The binary form holds one attribute per buffer and is
 * copied in through a lock, while the text form declares several attributes per buffer and passes
 * the values at creation. Once the GeometryData exists, a failing reader gives it up through
 * discard, so a half-read geometry is not returned.
 */
#include "graphics/GeomDataManager.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "framework/ISystem.h"
#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Vertices a geometry may have: its indices are 16 bits.
const int MAX_VERTICES = 65536;
// Declaration entries of one text stream.
const int MAX_ATTRIBUTES = 16;

// Puts the value together from little-endian bytes whatever the host's order: 10 27 00 00 in hex
// gives 10000.
int32_t readInt32(const unsigned char* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Every index names one of the vertices.
bool indicesFit(const uint16_t* indices, int64_t count, int numVertices) {
    for (int64_t i = 0; i < count; ++i)
        if (indices[i] >= numVertices)
            return false;
    return true;
}

// Copies a whole buffer's bytes in through a lock.
bool fill(GeomDataBuffer* b, GDBufferAccess access, const void* data) {
    if (b->getNumElements() == 0)
        return true;
    char* out = b->lock(access, 0, 0);
    if (out)
        std::memcpy(out, data, static_cast<size_t>(b->getSize()));
    // Needed after a null result too: lock marks the buffer as locked before it asks for the
    // memory, and only unlock clears that mark.
    b->unlock();
    return out != nullptr;
}

// Reads a binary file from its start, counting what is left of it.
class BinaryReader {
public:
    explicit BinaryReader(File& f) : file(f), left(f.getSize()) {}
    bool read(void* out, int64_t bytes) {
        // Refused before the file is touched, so left keeps matching the file position. A request
        // for 0 bytes succeeds without a read, which covers empty vectors.
        if (bytes < 0 || bytes > left)
            return false;
        left -= bytes;
        return bytes == 0 || file.read(out, 1, static_cast<int>(bytes)) == static_cast<int>(bytes);
    }
    // Skips by reading, which keeps left in step with the file. bytes must not be negative,
    // because the scratch buffer is sized before read checks it.
    bool skip(int64_t bytes) {
        std::vector<unsigned char> scratch(static_cast<size_t>(bytes));
        return read(scratch.data(), bytes);
    }
    int64_t remaining() const { return left; }

private:
    File& file;
    int64_t left;
};

// Text lines of a ".geom" file; blank lines are skipped.
class LineReader {
public:
    explicit LineReader(File& f) : file(f) {}
    const char* next() { return file.getLine(false); }
    bool skip(int n = 1) {
        for (int i = 0; i < n; ++i)
            if (!next())
                return false;
        return true;
    }
    // count lines of at most perLine numbers, each handed to take, which
    // answers whether the number is one the file may hold.
    template <class Take> bool numbers(int count, int perLine, Take take) {
        // Numbers past perLine are ignored and a short line is accepted, so callers compare the
        // total they collected with what they need.
        for (int l = 0; l < count; ++l) {
            const char* line = next();
            if (!line)
                return false;
            LineTokens tokens(line, File::LINE_SIZE);
            for (int n = 0; n < perLine; ++n) {
                const char* t = tokens.next();
                if (!t)
                    break;
                if (!take(t))
                    return false;
            }
        }
        return true;
    }
    bool number(int& out) {
        const char* line = next();
        return line && std::sscanf(line, "%d", &out) == 1;
    }

private:
    File& file;
};

} // namespace

// An unknown name becomes a single float without a register, so the binary reader still consumes
// one float per vertex for it.
VertexAttribute GeomDataManager::attributeFor(const char* name) {
    static const struct {
        const char* name;
        VertAttrReg reg;
        int components;
    } table[] = {
        {"pos", VAREG_POSITION, 3},    {"wght", VAREG_WEIGHTS, 4}, {"nrml", VAREG_NORMAL, 3},
        {"boneId", VAREG_BONE_IDS, 4}, {"tex0", VAREG_TEX0, 2},    {"tex1", VAREG_TEX1, 2},
        {"tex2", VAREG_TEX2, 2},       {"tex3", VAREG_TEX3, 2},    {"tangent", VAREG_TANGENT, 3},
        {"binorm", VAREG_BINORMAL, 3},
    };
    VertexAttribute a;
    a.type = VATYPE_FLOAT;
    for (const auto& e : table)
        if (std::strcmp(name, e.name) == 0) {
            a.reg = e.reg;
            a.components = e.components;
            return a;
        }
    a.reg = VAREG_NONE;
    a.components = 1;
    return a;
}

ResourceHandle<GeometryData> GeomDataManager::load(const char* p) {
    return create(ResourceCreateParams(p ? p : ""));
}

ResourceHandle<GeometryData> GeomDataManager::create(int numVertexBuffers, int numVertices, int numIndices,
                                                     const char* name) {
    GeometryData* g = new GeometryData(numVertexBuffers, numVertices, numIndices);
    ResourceHandle<GeometryData> h = add(g, ResourceCreateParams(name));
    // A name that already has its object keeps it; the new one is not kept.
    if (getResourceByIndex(h.getIndex()) != g)
        delete g;
    return h;
}

GeometryData* GeomDataManager::loadGeomFile(const char* p) {
    const char* dot = std::strrchr(p, '.');
    GeometryData* g = nullptr;
    if (dot && LineTokens::sameNoCase(dot + 1, "geom")) {
        File f(p, File::READ, File::TEXT);
        if (f.isOpen())
            g = loadGeomAscii(f);
    } else if (dot && LineTokens::sameNoCase(dot + 1, "geomb")) {
        g = loadGeomBinary(p);
    } else {
        // An unknown extension gives null, whereas a file that cannot be read gives the default
        // resource below.
        ISystem::showMsgBox("Unrecognized geom file extension", "Error", 16);
        return nullptr;
    }
    if (!g) {
        std::string text = std::string("Cannot load geomb file : ") + p + "\n";
        ISystem::showMsgBox(text.c_str(), "Error", 16);
        return getDefaultResource();
    }
    return g;
}

// Returns null so that a reader can free the geometry and report failure in one statement.
GeometryData* GeomDataManager::discard(GeometryData* g) {
    delete g; // gives its buffers back through dispose
    return nullptr;
}

GeometryData* GeomDataManager::loadGeomBinary(const char* p) {
    File f(p, File::READ, File::BINARY);
    if (!f.isOpen())
        return nullptr;
    BinaryReader in(f);
    unsigned char header[64];
    if (!in.read(header, sizeof(header)))
        return nullptr;
    int numVertices = readInt32(header + 40);
    int numBuffers = readInt32(header + 44);
    int numIndices = readInt32(header + 48);
    // Checked before anything is allocated, so a damaged count cannot ask for a huge vector; the
    // 64-bit product cannot overflow. numIndices counts triangles here, and TRIANGLE_SIZE has to
    // equal three 16-bit indices, or the read below would not match its vector.
    if (numVertices < 0 || numVertices > MAX_VERTICES || numBuffers < 0 ||
        numBuffers > GeometryData::MAX_VERTEX_BUFFERS || numIndices < 0 ||
        static_cast<int64_t>(numIndices) * IndexBuffer::TRIANGLE_SIZE > in.remaining())
        return nullptr;

    GeometryData* g = new GeometryData(numBuffers, numVertices, numIndices);
    for (int s = 0; s < numBuffers; ++s) {
        // The ninth byte stays zero, so a name that fills all 8 bytes still ends for strcmp.
        char name[9] = {0};
        if (!in.read(name, 8) || !in.skip(8))
            return discard(g);
        VertexAttribute a = attributeFor(name);
        // A "pos" stream of 1000 vertices has 3000 floats, thus 12000 bytes, which must still be
        // in the file before the vector is sized.
        int64_t floats = static_cast<int64_t>(numVertices) * a.components;
        if (floats * 4 > in.remaining())
            return discard(g);
        VertexBufferDecl decl{a};
        VertexBuffer* vb = createVertexBuffer(0, 1, numVertices, &decl, nullptr);
        if (!vb)
            return discard(g);
        // Attached before its values are read, so a later discard gives this buffer back as well.
        g->setVertexBuffer(s, vb);
        std::vector<float> values(static_cast<size_t>(floats));
        if (!in.read(values.data(), floats * 4))
            return discard(g);
        // Tangent frames missing in the file: a component that is not a
        // number becomes the axis the frame would have unbent.
        if (a.reg == VAREG_TANGENT || a.reg == VAREG_BINORMAL) {
            // The tangent falls back to (1, 0, 0) and the binormal to (0, 1, 0). Both have three
            // components, so i % 3 names the axis.
            const float unit[3] = {a.reg == VAREG_TANGENT ? 1.0f : 0.0f,
                                   a.reg == VAREG_BINORMAL ? 1.0f : 0.0f, 0.0f};
            for (int64_t i = 0; i < floats; ++i)
                if (std::isnan(values[static_cast<size_t>(i)]))
                    values[static_cast<size_t>(i)] = unit[i % 3];
        }
        if (!fill(vb, GDACCESS_WRITE, values.data()))
            return discard(g);
    }
    if (!in.skip(24))
        return discard(g);
    std::vector<uint16_t> indices(static_cast<size_t>(numIndices) * 3);
    // The order matters: the indices are compared with the vertex count only after the read has
    // filled them.
    if (!in.read(indices.data(), static_cast<int64_t>(numIndices) * IndexBuffer::TRIANGLE_SIZE) ||
        !indicesFit(indices.data(), static_cast<int64_t>(indices.size()), numVertices))
        return discard(g);
    IndexBuffer* ib = createIndexBuffer(0, 1, numIndices, 0, nullptr);
    if (!ib)
        return discard(g);
    g->setIndexBuffer(ib);
    if (!fill(ib, GDACCESS_READ_WRITE, indices.data()))
        return discard(g);
    return g;
}

GeometryData* GeomDataManager::loadGeomAscii(File& file) {
    LineReader in(file);
    int numVertices = 0, numBuffers = 0;
    if (!in.skip(4) || !in.number(numVertices) || !in.number(numBuffers))
        return nullptr;
    if (numVertices < 0 || numVertices > MAX_VERTICES || numBuffers < 0 ||
        numBuffers > GeometryData::MAX_VERTEX_BUFFERS)
        return nullptr;
    GeometryData* g = new GeometryData(numBuffers, 0, 0);
    g->setNumVertices(numVertices);

    for (int s = 0; s < numBuffers; ++s) {
        int entries = 0;
        if (!in.skip() || !in.number(entries) || entries < 0 || entries > MAX_ATTRIBUTES)
            return discard(g);
        VertexBufferDecl decl;
        for (int e = 0; e < entries; ++e) {
            const char* line = in.next();
            if (!line)
                return discard(g);
            // sscanf writes only the fields it finds, so a short line keeps these defaults for the
            // rest.
            int reg = -1, components = 1, type = -1;
            std::sscanf(line, "%d %d %d", &reg, &components, &type);
            VertexAttribute a;
            a.reg = static_cast<VertAttrReg>(reg);
            a.components = components;
            a.type = static_cast<VertAttrType>(type == 512 ? 0 : type);
            decl.push_back(a);
        }
        int vertexSize = VertexBuffer::vertexSize(decl);
        // A declaration with entries but no size is refused; one without entries passes and needs
        // no values.
        if (entries > 0 && vertexSize == 0)
            return discard(g);
        // The vertex size is in bytes and each value takes four: 100 vertices of 32 bytes need 800
        // numbers.
        size_t wanted = static_cast<size_t>(numVertices) * static_cast<size_t>(vertexSize / 4);
        std::vector<float> values;
        // One line per vertex, with at most 32 numbers taken from each.
        if (!in.numbers(numVertices, 32, [&](const char* t) {
                values.push_back(static_cast<float>(std::atof(t)));
                return true;
            }))
            return discard(g);
        // Too few numbers for the declared vertices: the buffer would hold garbage.
        if (values.size() < wanted)
            return discard(g);
        VertexBuffer* vb = createVertexBuffer(0, 1, numVertices, &decl, values.data());
        if (!vb)
            return discard(g);
        g->setVertexBuffer(s, vb);
        if (!in.skip())
            return discard(g);
    }

    int count = 0, unused = 0;
    if (!in.skip(2) || !in.number(count) || count < 0 || !in.number(unused))
        return discard(g);
    // This file counts single indices, so 36 makes 12 triangles, each on a line of its own.
    int numIndices = count / 3;
    std::vector<uint16_t> indices;
    if (!in.numbers(numIndices, 10, [&](const char* t) {
            // The range is tested on the long, before narrowing could hide an overflow: 65537
            // would become 1. The narrowed value is stored first, but a false answer discards the
            // whole geometry.
            long value = std::strtol(t, nullptr, 10);
            indices.push_back(static_cast<uint16_t>(value));
            return value >= 0 && value < numVertices;
        }))
        return discard(g);
    // Lines with fewer than three numbers show up here as a total that is too small.
    if (indices.size() < static_cast<size_t>(numIndices) * 3)
        return discard(g);
    // The closing line is not needed.
    IndexBuffer* ib = createIndexBuffer(0, 1, numIndices, 0, indices.data());
    if (!ib)
        return discard(g);
    g->setIndexBuffer(ib);
    return g;
}
