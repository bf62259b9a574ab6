/*
 * Gathers particle triangles in one shared CPU store and draws them through OpenGL client arrays.
 * beginUpdate() reserves a range behind those already taken and notes the batch's texture and
 * technique; flush() draws everything reserved with that one state and empties the store. The
 * store and batch state are file-wide, while the used counts belong to the object.
 */
#include "graphics/particles/ParticleMesh.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "framework/Framework.h"
#include "graphics/IRenderer.h"
#include "graphics/IShader.h"
#include "graphics/ITexture.h"
#include "graphics/ITextureManager.h"
#include "graphics/ResourceHandle.h"
#include "graphics/shader/Parameter.h"

#include <GL/gl.h>

#include <cstddef>

namespace {

// Shared by the particle-mesh code: the one store and the current batch.
ParticleMesh::Vertex* vertexStore = nullptr;
unsigned short* indexStore = nullptr;
ResourceHandle<ITexture>* batchTexture = nullptr;
int techniqueIndex = 0;
CfgVar* drawEffects = nullptr;
bool drawEffectsLooked = false;

const int STRIDE = sizeof(ParticleMesh::Vertex);

} // namespace

// Deleting before allocating replaces whatever store is still there, so array pointers given to
// OpenGL earlier are stale until the next beginDrawing().
ParticleMesh::ParticleMesh() {
    delete[] vertexStore;
    delete[] indexStore;
    vertexStore = new Vertex[MAX_VERTICES]();
    indexStore = new unsigned short[MAX_TRIANGLES * 3]();
    delete batchTexture;
    batchTexture = new ResourceHandle<ITexture>();
    techniqueIndex = 0;
    // The configuration may be another one than the last mesh's.
    drawEffects = nullptr;
    drawEffectsLooked = false;
}

ParticleMesh::~ParticleMesh() {
    delete[] vertexStore;
    delete[] indexStore;
    delete batchTexture;
    vertexStore = nullptr;
    indexStore = nullptr;
    batchTexture = nullptr;
}

void ParticleMesh::beginDrawing() {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glPushAttrib(0xFFFFF);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // The three arrays interleave with a stride of 36 bytes: position at offset 0, colour at 12,
    // texture coordinates at 28.
    glVertexPointer(3, GL_FLOAT, STRIDE, vertexStore[0].position);
    glColorPointer(4, GL_FLOAT, STRIDE, vertexStore[0].color);
    glTexCoordPointer(2, GL_FLOAT, STRIDE, vertexStore[0].texCoords);
}

void ParticleMesh::endDrawing() {
    // Pending triangles must be drawn before the pop, while blending and the depth mask are still
    // those of the pass.
    flush();
    glPopAttrib();
    // glPopAttrib() restores server state only, so the client arrays are switched off by hand.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}

void ParticleMesh::beginUpdate(IShader* shader, int nv, int nt, Vertex** vertices, unsigned short** indices,
                               int* firstVertex, int* firstTriangle) {
    Parameter* texture = shader ? shader->getParameter(0) : nullptr;
    if (batchTexture)
        *batchTexture = texture ? texture->getTexture() : ResourceHandle<ITexture>();
    techniqueIndex = shader ? shader->currentTechnique : 0;
    // Each count is checked alone before the sums, which therefore can't overflow. The limits are
    // strict: with 4000 vertices used, 3999 more fit (7999) but 4000 don't. Every vertex index
    // also stays well within an unsigned short.
    const bool fits = vertexStore && nv >= 0 && nt >= 0 && nv < MAX_VERTICES && nt < MAX_TRIANGLES &&
                      usedVertices + nv < MAX_VERTICES && usedTriangles + nt < MAX_TRIANGLES;
    if (!fits) {
        *vertices = nullptr;
        *indices = nullptr;
        return;
    }
    *vertices = vertexStore + usedVertices;
    *indices = indexStore + (std::ptrdiff_t)usedTriangles * 3;
    *firstVertex = usedVertices;
    *firstTriangle = usedTriangles;
    usedVertices += nv;
    usedTriangles += nt;
}

void ParticleMesh::flush() {
    if (usedVertices == 0)
        return;
    if (!vertexStore) {
        clear();
        return;
    }
    glBlendFunc(GL_SRC_ALPHA, techniqueIndex != 0 ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
    Framework* fw = Framework::framework;
    ITexture* texture = nullptr;
    if (batchTexture && ITextureManager::manager)
        texture = ITextureManager::manager->getResourceByIndex(batchTexture->getIndex());
    if (fw && fw->renderer)
        fw->renderer->bindTexture(0, texture);
    // The wrap modes apply to the bound texture, so they must follow bindTexture().
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, GL_REPEAT);
    // The setting is looked up once, as soon as a configuration exists, and even a null result is
    // remembered. Its value is read at each flush, so a change takes effect at once.
    if (!drawEffectsLooked && fw && fw->config) {
        drawEffects = fw->config->get("dbgDrawEffects");
        drawEffectsLooked = true;
    }
    // Without the setting, or with a value other than 1, the triangles are dropped, yet the store
    // is still emptied below.
    if (drawEffects && drawEffects->value.i == 1)
        glDrawElements(GL_TRIANGLES, usedTriangles * 3, GL_UNSIGNED_SHORT, indexStore);
    glEnable(GL_TEXTURE_2D);
    clear();
}

void ParticleMesh::getSize(int& vertices, int& triangles) const {
    vertices = usedVertices;
    triangles = usedTriangles;
}

int ParticleMesh::batchTechnique() {
    return techniqueIndex;
}

int ParticleMesh::batchTextureIndex() {
    return batchTexture ? batchTexture->getIndex() : -1;
}

void ParticleMesh::clear() {
    usedVertices = 0;
    usedTriangles = 0;
}
