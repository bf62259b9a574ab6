/*
 * Feeds one fuzz input through the geometry manager as a real file, then copies out its vertex and
 * index buffers so that their sizes and contents are exercised. The renderer and the quiet message
 * box are set up on the first call and kept for later inputs, while the file and the loaded
 * resource are dropped after each one.
 */
#pragma once

#include "FuzzFile.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GeometryData.h"
#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"
#include "graphics/memory/MemoryRenderer.h"
#include "platform/MessageBox.h"

#include <string>

inline int quietBox(const char*, const char*, int) {
    return IDOK;
}

// Reads the file through the geometry manager and touches every buffer.
inline void readGeometry(const char* extension, const uint8_t* data, size_t size) {
    static MemoryRenderer* renderer = [] {
        platform::setMessageBoxHandler(quietBox);
        return new MemoryRenderer();
    }();
    (void)renderer;
    FuzzFile file(extension, data, size);
    ResourceHandle<GeometryData> h = GeomDataManager::manager->load(file.path.c_str());
    if (GeometryData* g = GeomDataManager::manager->getResource(h)) {
        for (int i = 0; i < g->numVertexBuffers(); ++i)
            if (GeomDataBuffer* b = g->getVertexBuffer(i)) {
                std::string bytes(static_cast<size_t>(b->getSize()), '\0');
                b->getData(&bytes[0], 0, 0);
            }
        if (IndexBuffer* b = g->getIndexBuffer()) {
            std::string bytes(static_cast<size_t>(b->getSize()), '\0');
            b->getData(&bytes[0], 0, 0);
        }
    }
    // Every input is a new file: drop the record's object again.
    GeomDataManager::manager->remove(h);
    // The handle is emptied before the sweep, so this function no longer refers to the geometry
    // when unused resources are deleted.
    h = ResourceHandle<GeometryData>();
    GeomDataManager::manager->deleteUnusedResources();
}
