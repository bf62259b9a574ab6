/*
 * Checks that geometry files, text and binary, end up as the right vertex and index buffers, and
 * that damaged ones are refused. The fixture writes each file into a temporary tree, loads it
 * through the global geometry manager and reads the buffers back from memory. Message boxes are
 * caught by a handler that stores their text, so a test can compare the exact error. The last
 * tests cover the life of a geometry: purged and read again, or created empty and filled by code.
 */
#include "GraphicsFixtures.h"
#include "graphics/memory/MemoryGeomDataManager.h"
#include "graphics/memory/MemoryShaderManager.h"
#include "graphics/memory/MemoryTextureManager.h"
#include "graphics/memory/MemoryRenderer.h"
#include "RunTree.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GeometryData.h"
#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"
#include "platform/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<std::string> boxes;
// The handler is a plain function, so it can only reach the list as a global. Returning IDOK
// answers the box at once and lets the loader go on.
int recordBox(const char* text, const char* caption, int) {
    boxes.push_back(std::string(caption) + ": " + text);
    return IDOK;
}

class GeometryFiles : public ::testing::Test {
protected:
    void SetUp() override {
        boxes.clear();
        // The former handler is kept so that TearDown can put it back; otherwise later tests would
        // go on writing into this list.
        old = platform::setMessageBoxHandler(recordBox);
    }
    void TearDown() override { platform::setMessageBoxHandler(old); }

    GeomDataManager& geometry() { return *GeomDataManager::manager; }
    GeometryData* load(const std::string& rel, const std::string& content) {
        tree.write("data/" + rel, content);
        // Names are relative to a directory beside data, hence the "../data/" in front, which also
        // shows up in the geometry's name and in the error texts.
        handle = geometry().load(("../data/" + rel).c_str());
        return geometry().getResource(handle);
    }
    std::vector<float> floats(VertexBuffer* b) {
        // The size is in bytes and a float has four. A start and count of zero read the whole
        // buffer.
        std::vector<float> out(static_cast<size_t>(b->getSize()) / 4);
        EXPECT_TRUE(b->getData(out.data(), 0, 0));
        return out;
    }
    std::vector<uint16_t> indices(IndexBuffer* b) {
        // An index buffer counts triangles, so there are three indices to each element.
        std::vector<uint16_t> out(static_cast<size_t>(b->getNumElements()) * 3);
        EXPECT_TRUE(b->getData(out.data(), 0, 0));
        return out;
    }

    RunTree tree;
    MemoryRenderer renderer;
    ResourceHandle<GeometryData> handle;
    platform::MessageBoxHandler old = nullptr;
};

// Two streams of three vertices: one of position and texture coordinates, five numbers a row, and
// one of normals. The empty line between the rows is deliberate and must be skipped by the reader.
// The %d is the index count that textBox fills in.
const char* TEXT_BOX = "GEOM 1\n"
                       "\tbox\n"
                       "1\n"
                       "{\n"
                       "3\n"
                       "2\n"
                       "stream\n"
                       "2\n"
                       "0 3 512\n"
                       "8 2 512\n"
                       "0 0 0 0 0\n"
                       "\n"
                       "1 0 0 1 0\n"
                       "0 1 0 0 1\n"
                       "}\n"
                       "stream\n"
                       "1\n"
                       "2 3 0\n"
                       "0 0 1\n"
                       "0 0 1\n"
                       "0 0 -1\n"
                       "}\n"
                       "indices\n"
                       "{\n"
                       "%d\n"
                       "0\n"
                       "0 1 2\n"
                       "2 1 0\n"
                       "}\n";

std::string textBox(int indexCount) {
    char text[1024];
    std::snprintf(text, sizeof(text), TEXT_BOX, indexCount);
    return text;
}

TEST_F(GeometryFiles, TextFileFillsItsStreamsAndTriangles) {
    GeometryData* g = load("box.geom", textBox(6));
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->getName(), "../data/box.geom");
    ASSERT_EQ(g->numVertexBuffers(), 2);
    EXPECT_EQ(g->numVertices(), 3);
    EXPECT_EQ(g->numIndices(), 2);

    VertexBuffer* a = g->getVertexBuffer(0);
    ASSERT_EQ(a->getDecl().size(), 2u);
    EXPECT_EQ(a->getDecl()[0].reg, VAREG_POSITION);
    EXPECT_EQ(a->getDecl()[0].type, VATYPE_FLOAT) << "512 is read as float";
    EXPECT_EQ(a->getDecl()[1].reg, VAREG_TEX0);
    // Three position floats and two texture floats: 5 * 4 = 20 bytes.
    EXPECT_EQ(a->getElemSize(), 20);
    EXPECT_EQ(floats(a), (std::vector<float>{0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
    EXPECT_EQ(g->getVertexBuffer(VAREG_NORMAL, 3, VATYPE_FLOAT), g->getVertexBuffer(1));
    EXPECT_EQ(floats(g->getVertexBuffer(1)), (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, -1}));
    EXPECT_EQ(indices(g->getIndexBuffer()), (std::vector<uint16_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(GeometryFiles, TextIndexCountIsCutToWholeTriangles) {
    GeometryData* g = load("seven.geom", textBox(7));
    ASSERT_NE(g, nullptr);
    // 7 / 3 leaves two whole triangles. The file holds just six indices, so a reader that tried
    // for the seventh would run into the closing brace.
    EXPECT_EQ(g->numIndices(), 2);
}

TEST_F(GeometryFiles, BinaryFileFillsItsStreams) {
    // Exporters can leave such values behind in degenerate triangles; here they are replaced one
    // component at a time. The second tangent, all NaN, becomes 1 0 0, while the first keeps its
    // own 1 and has only its middle component set to 0.
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::string file = makeGeomb(3,
                                 {{"pos", {0, 0, 0, 1, 0, 0, 0, 1, 0}},
                                  {"tangent", {1, nan, 0, nan, nan, nan, 0, 0, 1}},
                                  {"binorm", {nan, 0, 0, 0, 1, 0, 0, 1, 0}},
                                  {"extra", {5, 6, 7}}},
                                 {0, 1, 2});
    // The upper-case extension is on purpose: the format is chosen without regard to case.
    GeometryData* g = load("tri.GEOMB", file);
    ASSERT_NE(g, nullptr) << (boxes.empty() ? "" : boxes[0]);
    ASSERT_EQ(g->numVertexBuffers(), 4);
    EXPECT_EQ(g->numVertices(), 3);
    EXPECT_EQ(g->numIndices(), 1);
    EXPECT_EQ(floats(g->getVertexBuffer(0)), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
    // A tangent component that is not a number falls back to the unbent axis.
    EXPECT_EQ(floats(g->getVertexBuffer(1)), (std::vector<float>{1, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(floats(g->getVertexBuffer(2)), (std::vector<float>{0, 0, 0, 0, 1, 0, 0, 1, 0}));
    // An unknown name: one float a vertex, no register.
    VertexBuffer* extra = g->getVertexBuffer(3);
    ASSERT_EQ(extra->getDecl().size(), 1u);
    EXPECT_EQ(extra->getDecl()[0].reg, VAREG_NONE);
    EXPECT_EQ(extra->getDecl()[0].components, 1);
    EXPECT_EQ(floats(extra), (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(indices(g->getIndexBuffer()), (std::vector<uint16_t>{0, 1, 2}));
}

TEST_F(GeometryFiles, BrokenFilesAreRefusedWithTheMessage) {
    // Nine floats, a position for each of three vertices. The raw cases below keep this data and
    // change the counts in the header, so header and content disagree.
    std::vector<GeombStream> pos = {{"pos", {0, 0, 0, 1, 0, 0, 0, 1, 0}}};
    std::vector<GeombStream> nine(9, GeombStream{"extra", {1, 2, 3}});
    std::string good = makeGeomb(3, pos, {0, 1, 2});
    // The large counts test the size arithmetic as well as the file length. 0x7fffffff vertices of
    // 12 bytes do not fit in 32 bits, and 0x20000000 triangles of 6 bytes make 3221225472, more
    // than a signed 32-bit number holds. With three vertices the valid indices are 0 to 2, so 3 is
    // the first bad one.
    struct Case {
        const char* what;
        std::string name;
        std::string content;
    } cases[] = {
        {"nine streams", "nine.geomb", makeGeombRaw(3, 9, 0, nine, {})},
        {"negative stream count", "neg.geomb", makeGeombRaw(3, -1, 1, pos, {0, 1, 2})},
        {"vertices beyond the file", "verts.geomb", makeGeombRaw(1000, 1, 1, pos, {0, 1, 2})},
        {"vertex count that overflows", "huge.geomb", makeGeombRaw(0x7fffffff, 1, 1, pos, {0, 1, 2})},
        {"triangles beyond the file", "tris.geomb", makeGeombRaw(3, 1, 0x20000000, pos, {0, 1, 2})},
        {"negative triangles", "negtri.geomb", makeGeombRaw(3, 1, -2, pos, {0, 1, 2})},
        {"cut off inside the indices", "cut.geomb", good.substr(0, good.size() - 1)},
        {"cut off inside the header", "short.geomb", good.substr(0, 50)},
        {"index past the vertices", "index.geomb", makeGeomb(3, pos, {0, 1, 3})},
        {"text index past the vertices", "index.geom",
         [] {
             std::string t = textBox(6);
             t.replace(t.find("2 1 0"), 5, "2 1 9");
             return t;
         }()},
        {"text cut before its indices", "cut.geom", textBox(6).substr(0, textBox(6).find("indices"))},
        {"text with too few numbers", "few.geom",
         [] {
             // The third row of the first stream keeps two of its five numbers, so the reader
             // comes up three short.
             std::string t = textBox(6);
             t.replace(t.find("0 1 0 0 1"), 9, "0 1");
             return t;
         }()},
        {"text with nine streams", "nine.geom",
         [] {
             // Only the stream count changes, from 2 to 9; the vertex count before it stays 3.
             std::string t = textBox(6);
             t.replace(t.find("3\n2\n"), 4, "3\n9\n");
             return t;
         }()},
    };
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_EQ(load(c.name, c.content), nullptr) << c.what;
        // Exactly one box: a refusal must not be reported twice, and text files get the same
        // wording as binary ones.
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0], "Error: Cannot load geomb file : ../data/" + c.name + "\n") << c.what;
    }
    auto* m = static_cast<MemoryGeomDataManager*>(GeomDataManager::manager);
    EXPECT_EQ(m->liveBuffers(), 0) << "a refused file leaves no buffers behind";
}

TEST_F(GeometryFiles, MissingFileAndUnknownExtension) {
    EXPECT_TRUE(geometry().load("../data/none.geomb").isNull());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Error: Cannot load geomb file : ../data/none.geomb\n");
    boxes.clear();
    tree.write("data/x.obj", "v 0 0 0\n");
    EXPECT_TRUE(geometry().load("../data/x.obj").isNull());
    // This file does not exist either, yet the message is about the extension, so the name is
    // judged before the file is looked for.
    EXPECT_TRUE(geometry().load("../data/noext").isNull());
    EXPECT_EQ(boxes, (std::vector<std::string>(2, "Error: Unrecognized geom file extension")));
}

TEST_F(GeometryFiles, PurgedGeometryIsReadAgainFromItsFile) {
    ASSERT_NE(load("tri.geomb", makeGeomb(3, {{"pos", {0, 0, 0, 1, 0, 0, 0, 1, 0}}}, {0, 1, 2})), nullptr);
    // The index is noted first because the handle is about to be cleared, and it is what leads
    // back to the same slot after the purge.
    int index = handle.getIndex();
    geometry().remove(handle);
    handle = ResourceHandle<GeometryData>();
    geometry().deleteUnusedResources();
    auto* m = static_cast<MemoryGeomDataManager*>(GeomDataManager::manager);
    // Looking up by index only shows what is in memory. It does not load, unlike getResource
    // below, which reads the file again.
    EXPECT_EQ(geometry().getResourceByIndex(index), nullptr);
    EXPECT_EQ(m->liveBuffers(), 0);
    GeometryData* g = geometry().getResource(ResourceHandle<GeometryData>(index));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->numIndices(), 1);
    // One vertex buffer and one index buffer.
    EXPECT_EQ(m->liveBuffers(), 2);
}

TEST_F(GeometryFiles, EmptyGeometryForCodeThatFillsIt) {
    // Two buffer slots and four vertices are announced, but the slots stay null until
    // setVertexBuffer fills them.
    ResourceHandle<GeometryData> h = geometry().create(2, 4, 0, "effect mesh");
    GeometryData* g = geometry().getResource(h);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->numVertexBuffers(), 2);
    EXPECT_EQ(g->numVertices(), 4);
    EXPECT_EQ(g->getVertexBuffer(0), nullptr);
    VertexAttribute a;
    a.reg = VAREG_POSITION;
    a.components = 3;
    a.type = VATYPE_FLOAT;
    VertexBufferDecl decl{a};
    VertexBuffer* vb = geometry().createVertexBuffer(1, 2, 4, &decl, nullptr);
    g->setVertexBuffer(0, vb);
    // A buffer is found by an equal declaration; an empty one matches nothing, even though slot 1
    // is still unfilled.
    EXPECT_EQ(g->getVertexBuffer(decl), vb);
    EXPECT_EQ(g->getVertexBuffer(VertexBufferDecl()), nullptr);
    // The range is given in vertices: two of them from vertex 1, at 3 floats each, make the 24
    // bytes cleared below.
    char* p = vb->lock(GDACCESS_WRITE, 1, 2);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(vb->isLocked());
    std::memset(p, 0, 24);
    vb->unlock();
    EXPECT_FALSE(vb->isLocked());
    // Vertices 3 and 4 are asked for, but the last of four is number 3.
    EXPECT_EQ(vb->lock(GDACCESS_WRITE, 3, 2), nullptr) << "past the end";
    vb->unlock();
    // The same name again keeps the first geometry.
    EXPECT_EQ(geometry().create(1, 1, 1, "effect mesh").getIndex(), h.getIndex());
    EXPECT_EQ(geometry().getResource(h), g);
}

} // namespace
