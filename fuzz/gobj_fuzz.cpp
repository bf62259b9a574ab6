// The ".gobj" reader: the input is the object file; "@/" in it stands for the
// fuzz folder, which holds a small geometry (g.geom) and two level files
// so that the level, texture and shader steps run too.
#include "FuzzFolder.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GraphicsObject.h"
#include "graphics/memory/MemoryRenderer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryRenderer* renderer = [] {
        const std::string geom = "GEOM 1\n\tbox\n1\n{\n3\n1\nstream\n1\n0 3 512\n0 0 0\n1 0 0\n0 1 0\n}\n"
                                 "indices\n{\n3\n0\n0 1 2\n}\n";
        writeFuzzFile("g.geom", geom);
        writeFuzzFile("o_lod0.geomb", "x");
        writeFuzzFile("o_lod1.geomb", "y");
        return new MemoryRenderer();
    }();
    (void)renderer;
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("@/"); at != std::string::npos; at = text.find("@/", at + 1))
        text.replace(at, 2, fuzzFolder() + "/");
    writeFuzzFile("f.gobj", text);
    std::unique_ptr<GraphicsObject> object(GraphicsObject::create((fuzzFolder() + "/f.gobj").c_str()));
    if (object) {
        std::unique_ptr<GraphicsObject> copy(object->clone(nullptr));
        copy->setLODLevel(7);
        copy->update();
    }
    object.reset();
    GeomDataManager::manager->deleteUnusedResources();
    return 0;
}
