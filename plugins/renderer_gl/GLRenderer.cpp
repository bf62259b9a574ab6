/*
 * Draws the engine's scene and text with OpenGL into an SDL window. Constructing the renderer
 * publishes its texture, geometry and shader managers as the engine's global ones. A frame runs
 * from beginFrame, which forgets which shaders were updated, through setCamera and the object
 * calls to endFrame, which copies the picture into a texture, swaps and takes the time. An object
 * is drawn either by its shader's passes or by the fixed pipeline with its material, and skinned
 * or key-frame vertices replace the mesh's own on both routes. The GL context must be current
 * throughout.
 */
#define GL_GLEXT_PROTOTYPES
#include "GLRenderer.h"

#include "GLManagers.h"
#include "GLSkinner.h"
#include "graphics/AnimationController.h"
#include "graphics/GeomDataBuffer.h"
#include "graphics/meshanim/KeyFrame.h"
#include "graphics/meshanim/MeshDeformer.h"
#include "graphics/Font.h"
#include "graphics/GeometryData.h"
#include "graphics/GraphicsObject.h"
#include "graphics/Light.h"
#include "graphics/VertexBuffer.h"
#include "graphics/WorldDrawers.h"
#include "view/Camera.h"
#include "shader/GLFxShader.h"
#include "shader/GLStreamMap.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// windowHandle points to an SDL window id, not to a window. A context already current on that
// window is borrowed; otherwise a new one is made and the renderer owns it. A null handle, an
// unknown id or a context that cannot be made current gives null.
GLRenderer* GLRenderer::create(void* windowHandle) {
    if (!windowHandle)
        return nullptr;
    SDL_Window* w = SDL_GetWindowFromID(*static_cast<unsigned*>(windowHandle));
    if (!w)
        return nullptr;
    SDL_GLContext c = SDL_GL_GetCurrentContext();
    bool own = false;
    if (!c || SDL_GL_GetCurrentWindow() != w) {
        c = SDL_GL_CreateContext(w);
        own = true;
    }
    if (!c || SDL_GL_MakeCurrent(w, c) != 0) {
        // Only a context made here is deleted; a borrowed one stays with its owner.
        if (own && c)
            SDL_GL_DeleteContext(c);
        return nullptr;
    }
    return new GLRenderer(w, c, own);
}

GLRenderer::GLRenderer(SDL_Window* w, SDL_GLContext c, bool own)
    : window(w), context(c), ownsContext(own), textures(new GLTextureManager),
      geometry(new GLGeomDataManager), shaders(new GLShaderManager), skinner(new GLSkinner) {
    ITextureManager::manager = textures;
    GeomDataManager::manager = geometry;
    IShaderManager::manager = shaders;
    // The first frame has no earlier end to count from, so its time starts here.
    lastFrameEnd = SDL_GetPerformanceCounter();
}

GLRenderer::~GLRenderer() {
    // Textures and buffers go while their context is still current; geometry
    // gives its buffers back through GeomDataManager::manager, so the
    // pointers are cleared only after the managers.
    delete skinner;
    delete textures;
    delete geometry;
    delete shaders;
    // Another renderer may have published its managers in the meantime, and those must stay.
    if (ITextureManager::manager == textures)
        ITextureManager::manager = nullptr;
    if (GeomDataManager::manager == geometry)
        GeomDataManager::manager = nullptr;
    if (IShaderManager::manager == shaders)
        IShaderManager::manager = nullptr;
    if (frameTexture)
        glDeleteTextures(1, &frameTexture);
    if (keyBuffer)
        glDeleteBuffers(1, &keyBuffer);
    // The GL names above are freed through the context, so it goes last, and only if create made
    // it.
    if (ownsContext)
        SDL_GL_DeleteContext(context);
}

// Taken from the last frame alone, without averaging: 0.02 seconds give 50. A time of 0 gives 0
// and avoids the division.
float GLRenderer::getFPS() {
    return lastFrameTime > 0 ? 1.0f / lastFrameTime : 0.0f;
}

float GLRenderer::getFrameTime() {
    return lastFrameTime;
}

// The values are kept so that getViewport can answer without a query to GL. A direct glViewport
// call elsewhere would therefore not show up there.
void GLRenderer::setViewport(int x, int y, int width, int height) {
    viewport[0] = x;
    viewport[1] = y;
    viewport[2] = width;
    viewport[3] = height;
    glViewport(x, y, width, height);
}

// Any of the pointers may be null when the caller does not want that value.
void GLRenderer::getViewport(int* x, int* y, int* width, int* height) {
    int* out[4] = {x, y, width, height};
    for (int i = 0; i < 4; ++i)
        if (out[i])
            *out[i] = viewport[i];
}

// A failed query or a density of 0 or less puts both axes back to 96. Adding 0.5 before the cast
// rounds to the nearest whole number, so 95.7 becomes 96.
void GLRenderer::getDPI(int* x, int* y) {
    float h = 96.0f, v = 96.0f;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &h, &v) != 0 || h <= 0 || v <= 0)
        h = v = 96.0f;
    if (x)
        *x = static_cast<int>(h + 0.5f);
    if (y)
        *y = static_cast<int>(v + 0.5f);
}

void GLRenderer::setLight(int index, Light* light) {
    if (index < 0 || index > 2 || !light)
        return;
    GLenum l = GL_LIGHT0 + static_cast<GLenum>(index);
    glLightfv(l, GL_AMBIENT, light->ambient);
    glLightfv(l, GL_DIFFUSE, light->diffuse);
    glLightfv(l, GL_SPECULAR, light->specular);
    // GL transforms the position and the spot direction by the modelview matrix of this moment, so
    // the view must be loaded before the lights are set.
    glLightfv(l, GL_POSITION, light->position);
    glLightfv(l, GL_SPOT_DIRECTION, light->direction);
    // GL takes a cut-off of 0 to 90 degrees, or 180 for no spot.
    float cutoff = light->spotAngle >= 180.0f ? 180.0f : std::min(std::max(light->spotAngle, 0.0f), 90.0f);
    // A spotAngle of 120 ends up as 90, and one of 200 as 180.
    glLightf(l, GL_SPOT_CUTOFF, cutoff);
    // GL rejects exponents outside 0 to 128 and would keep the light's previous one.
    glLightf(l, GL_SPOT_EXPONENT, std::min(std::max(light->spotSoftness, 0.0f), 128.0f));
    glLightf(l, GL_CONSTANT_ATTENUATION, light->constantAttenuation);
    glLightf(l, GL_LINEAR_ATTENUATION, light->linearAttenuation);
    glLightf(l, GL_QUADRATIC_ATTENUATION, light->quadraticAttenuation);
}

// A null texture, one of another class or one that has no GL name yet turns texturing off on the
// unit. Units outside 0 to 7 are ignored.
void GLRenderer::bindTexture(int unit, ITexture* texture) {
    if (unit < 0 || unit > 7)
        return;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    GLTexture* t = dynamic_cast<GLTexture*>(texture);
    if (t && t->getName()) {
        // With both targets enabled the fixed pipeline prefers the cube map, so the unused one has
        // to be switched off.
        GLenum other = t->getTarget() == GL_TEXTURE_2D ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
        glDisable(other);
        glEnable(t->getTarget());
        glBindTexture(t->getTarget(), t->getName());
    } else {
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_CUBE_MAP);
    }
    // Code that binds textures without choosing a unit expects unit 0 to be active.
    glActiveTexture(GL_TEXTURE0);
}

void GLRenderer::setCamera(Camera* camera) {
    // The engine loaded the camera's modelview; the projection is the
    // camera's frustum over its near-plane extents. Without a camera the
    // current projection stays.
    if (camera) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(camera->getLeft(), camera->getRight(), camera->getBottom(), camera->getTop(),
                  camera->getNear(), camera->getFar());
        glMatrixMode(GL_MODELVIEW);
    }
    // The planes of projection x modelview, normals inward.
    float p[16], m[16], c[16];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // GL stores matrices column by column, with row r of column c at c * 4 + r. This sum is
    // projection times modelview, which takes points into clip space.
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += p[k * 4 + row] * m[col * 4 + k];
            c[col * 4 + row] = sum;
        }
    auto rowOf = [&](int r, float out[4]) {
        for (int i = 0; i < 4; ++i)
            out[i] = c[i * 4 + r];
    };
    float r[4][4];
    for (int i = 0; i < 4; ++i)
        rowOf(i, r[i]);
    // left, right, bottom, top, near, far
    const int axis[6] = {0, 0, 1, 1, 2, 2};
    // A point is in view when -w <= x <= w, and likewise for y and z. Left is therefore row 3 plus
    // row 0 and right is row 3 minus row 0, and a point is on the inner side where a*x + b*y + c*z
    // + d is not negative.
    const float sign[6] = {1, -1, 1, -1, 1, -1};
    for (int i = 0; i < 6; ++i) {
        float q[4];
        for (int k = 0; k < 4; ++k)
            q[k] = r[3][k] + sign[i] * r[axis[i]][k];
        // With unit normals the plane equation gives real distances, which can be compared with a
        // radius. A plane without a direction is left undivided.
        float len = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        if (len > 0)
            for (float& v : q)
                v /= len;
        planes[i].a = q[0];
        planes[i].b = q[1];
        planes[i].c = q[2];
        planes[i].d = q[3];
    }
}

// Skinned objects are finished by drawSkinned; when it declines, the object is drawn rigidly with
// its bone pose on the modelview stack.
void GLRenderer::drawSceneObject(GraphicsObject* object) {
    if (!object || drawSkinned(object))
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    graphics::drawers::gl::applyBonePose(object, true);
    // drawObjectWithMode leaves its first parameter unnamed, so the 4 has no effect on this
    // renderer.
    drawObjectWithMode(4, object);
    glPopMatrix();
}

// False means that nothing was drawn and the caller should take the rigid route: the object is not
// skinned, has no body or indexed geometry, or the skinner could not do it.
bool GLRenderer::drawSkinned(GraphicsObject* object) {
    const AnimationController* c = object->getAnimCtrl();
    if (!c || !c->isSkinned() || !object->getBody())
        return false;
    // Skinning reads the main geometry, whatever the level of detail.
    GeometryData* g = geometry->getResource(object->getGeomHandle());
    if (!g || !g->getIndexBuffer() || !skinner->skin(object, g, cardSkinning))
        return false;
    // The skinned vertices stand where their bones put them in the world:
    // only the caller's view applies.
    IShader* shader = object->shader();
    if (shader && updatedShaders.insert(shader).second)
        shader->update();
    auto* fx = dynamic_cast<GLFxShader*>(shader);
    // A shader without an active technique or without passes cannot draw, so the object's material
    // steps in.
    if (fx && fx->activeTechnique() >= 0 && fx->getPassCount() > 0)
        drawWithShader(g, fx, skinner->buffer());
    else
        drawWithMaterial(object, g, skinner->buffer());
    return true;
}

// Blends the two current key frames into keyBuffer and returns its name, or 0 when the mesh's own
// vertices should be drawn. One buffer serves all objects, so the result must be drawn before the
// next call.
unsigned GLRenderer::keyedVertices(GraphicsObject* object, GeometryData* g) {
    const AnimationController* c = object->getAnimCtrl();
    if (!c || c->isSkinned() || !g)
        return 0;
    const KeyFrame* first = nullptr;
    const KeyFrame* second = nullptr;
    float t = 0.0f;
    c->getKeyFrames(0, first, second, t);
    // Key blocks hold position and normal, 6 floats a vertex of the mesh.
    const int n = g->numVertices();
    // 100 vertices need exactly 2400 bytes. A key of another size would not line up with the
    // mesh's indices and is refused.
    const int bytes = n * 6 * 4;
    if (n <= 0 || !first || !first->data || first->data->getSize() != bytes)
        return 0;
    // A missing or mismatched second key drops only the blend; the first key is then drawn as it
    // is.
    if (second && (!second->data || second->data->getSize() != bytes))
        second = nullptr;
    keyA.resize(size_t(n) * 6);
    if (!first->data->getData(keyA.data(), 0, 0))
        return 0;
    if (second) {
        keyB.resize(keyA.size());
        if (second->data->getData(keyB.data(), 0, 0))
            MeshDeformer::lerp(int(keyA.size()), keyA.data(), keyB.data(), t, keyA.data());
    }
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    if (!keyBuffer)
        glGenBuffers(1, &keyBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, keyBuffer);
    // Respecifying the whole storage lets the driver keep the old data for draws still under way
    // instead of waiting for them.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(keyA.size() * sizeof(float)), keyA.data(), GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
    return keyBuffer;
}

bool GLRenderer::skinsOnCard() {
    return cardSkinning && skinner->cardAvailable();
}

void GLRenderer::finishObjects() {
    // Whatever a pass left bound goes, so the effects and the GUI draw from
    // client memory with the fixed pipeline on unit 0.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    glClientActiveTexture(GL_TEXTURE0);
}

GeometryData* GLRenderer::levelGeometry(GraphicsObject* object) {
    // Level 0 is the main geometry, level n the n-th lower one; a level
    // that did not load draws the main geometry.
    const GeomLOD* level = object->getLOD(object->getLODLevel() - 1);
    // Level 0 looks up index -1 above. A null level, or one whose indexRatio is not above 0, falls
    // through to the main geometry.
    if (level && level->indexRatio > 0.0f)
        if (GeometryData* g = geometry->getResource(level->geometry))
            return g;
    return geometry->getResource(object->getGeomHandle());
}

// Chooses the mesh, then the shader or material route. The object's transform must already be on
// the modelview matrix, as drawSceneObject arranges.
void GLRenderer::drawObjectWithMode(int, GraphicsObject* object) {
    if (!object)
        return;
    GeometryData* g = levelGeometry(object);
    // A mesh animation's blended keys stand in for the main mesh's
    // positions and normals.
    unsigned keyed = 0;
    // Key frames match the main mesh's vertex count, so a keyed object draws the main mesh even
    // when a lower level was picked.
    if (object->getAnimCtrl())
        if (GeometryData* main = geometry->getResource(object->getGeomHandle()))
            if (main->getIndexBuffer() && (keyed = keyedVertices(object, main)) != 0)
                g = main;
    if (!g || !g->getIndexBuffer())
        return;
    IShader* shader = object->shader();
    // A shader animates its parameters once a frame, however many passes
    // of the scene draw it.
    if (shader && updatedShaders.insert(shader).second)
        shader->update();
    auto* fx = dynamic_cast<GLFxShader*>(shader);
    if (fx && fx->activeTechnique() >= 0 && fx->getPassCount() > 0) {
        drawWithShader(g, fx, keyed);
        return;
    }
    drawWithMaterial(object, g, keyed);
}

void GLRenderer::drawWithMaterial(GraphicsObject* object, GeometryData* g, unsigned skinned) {
    // The fixed pipeline: the object's material and texture.
    const Material* m = object->getMaterial();
    // These groups cover the material, colour, enables and texture environment changed below, so
    // nothing of this object carries over into the next.
    glPushAttrib(GL_LIGHTING_BIT | GL_CURRENT_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m->ambient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m->diffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m->specular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, m->emissive);
    // GL rejects a shininess outside 0 to 128 and would keep the previous one.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::min(std::max(m->shininess, 0.0f), 128.0f));
    // With lighting disabled GL ignores materials and uses the current colour, so the diffuse
    // colour is set there too.
    glColor4fv(m->diffuse);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    drawGeometry(g, textures->getResource(object->getTexHandle()), skinned);
    glPopAttrib();
}

// Draws the geometry once for each pass that begins. substitute names a GL buffer of positions and
// normals that replaces the mesh's own, or is 0 for none.
void GLRenderer::drawWithShader(GeometryData* g, GLFxShader* shader, unsigned substitute) {
    auto* ib = dynamic_cast<GLIndexBuffer*>(g->getIndexBuffer());
    if (!ib || ib->getNumElements() <= 0)
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    for (int i = 0; i < shader->getPassCount(); ++i) {
        const PassDef* pass = shader->getPass(i);
        if (!pass || !shader->beginPass(i))
            continue;
        // Stream map k feeds from the geometry's vertex buffer k.
        bool havePositions = false;
        const int maps = std::min(pass->streamMapCount, static_cast<int>(PassDef::MAX_STREAM_MAPS));
        for (int k = 0; k < maps && k < g->numVertexBuffers(); ++k) {
            auto* vb = dynamic_cast<GLVertexBuffer*>(g->getVertexBuffer(k));
            if (!vb)
                continue;
            // GL's array pointers remember the buffer bound when they are set, so it must be bound
            // before the stream map is applied.
            glBindBuffer(GL_ARRAY_BUFFER, vb->getName());
            // The element size is handed over in 4-byte units: a 32-byte vertex gives 8.
            glstreams::bind(pass->streamMaps[k], nullptr, vb->getElemSize() / 4);
            // Register 0 counts as the position, and a pass that gets no positions from any source
            // is not drawn.
            for (int e = 0; e < pass->streamMaps[k].elementCount && e < StreamMapDef::MAX_ELEMENTS; ++e)
                havePositions = havePositions || pass->streamMaps[k].elements[e].reg == 0;
        }
        if (substitute) {
            // Skinned or keyed positions and normals over the mesh's own.
            glBindBuffer(GL_ARRAY_BUFFER, substitute);
            // A vertex takes 24 bytes, the position at 0 and the normal at 12. These pointers are
            // set after the stream maps so that they win.
            glVertexPointer(3, GL_FLOAT, 24, nullptr);
            glEnableClientState(GL_VERTEX_ARRAY);
            glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
            glEnableClientState(GL_NORMAL_ARRAY);
            havePositions = true;
        }
        if (havePositions) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->getName());
            // Each element is a triangle of three 16-bit indices: 200 elements draw 600 indices.
            glDrawElements(GL_TRIANGLES, ib->getNumElements() * 3, GL_UNSIGNED_SHORT, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
        for (int k = 0; k < maps; ++k)
            glstreams::unbind(pass->streamMaps[k]);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        shader->endPass();
    }
    glPopClientAttrib();
}

// Text needs the glyph textures of the fonts.
void GLRenderer::drawText(const char* text, int x, int y, float w, float h, Font* font) {
    // The text goes into the 1280 x 1024 virtual screen whatever the caller's matrices.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit is one virtual pixel, with y growing upwards from the bottom edge; text at z 0 lies
    // inside the depth range.
    glOrtho(0, 1280, 0, 1024, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    drawTextNoPushMatrix(text, x, y, w, h, font);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

// Moves and scales the current modelview matrix without putting it back. A caller that still needs
// its matrix pushes it first, as drawText does.
void GLRenderer::drawTextNoPushMatrix(const char* text, int x, int y, float w, float h, Font* font) {
    if (!text || !font || !font->getListBase())
        return;
    Font::ConvertUTF8ToIndices(text, glyphs);
    if (glyphs.GetSize() == 0)
        return;
    ResourceHandle<ITexture> glyphTexture = font->getHTex();
    // GL_LIST_BIT brings back the caller's list base and GL_COLOR_BUFFER_BIT the blend function,
    // both changed below.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_LIST_BIT | GL_TEXTURE_BIT);
    bindTexture(0, textures->getResource(glyphTexture));
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Each list draws one glyph of the font's size and moves the pen on.
    glTranslatef((float)x, (float)y, 0);
    // w and h are the wanted sizes: 32 with a font of size 16 doubles the glyphs.
    glScalef(w / font->getSize(), h / font->getSize(), 1);
    glListBase(font->getListBase());
    // GL adds each 16-bit glyph index to the list base to find the list to call.
    glCallLists((GLsizei)glyphs.GetSize(), GL_UNSIGNED_SHORT, glyphs.GetIndices());
    glPopAttrib();
}

// Feeds the fixed pipeline from the vertex declarations. The result tells whether positions were
// found, and it stays true when there are no indices to draw.
bool GLRenderer::drawGeometry(GeometryData* g, ITexture* texture, unsigned skinned) {
    if (!g || !g->getIndexBuffer())
        return false;
    bool havePositions = false;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    if (skinned) {
        // Position and normal, 6 floats a vertex, in place of the geometry's.
        glBindBuffer(GL_ARRAY_BUFFER, skinned);
        glEnableClientState(GL_VERTEX_ARRAY);
        glVertexPointer(3, GL_FLOAT, 24, nullptr);
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void*>(12));
        havePositions = true;
    }
    for (int s = 0; s < g->numVertexBuffers(); ++s) {
        auto* vb = dynamic_cast<GLVertexBuffer*>(g->getVertexBuffer(s));
        if (!vb)
            continue;
        glBindBuffer(GL_ARRAY_BUFFER, vb->getName());
        GLsizei stride = vb->getElemSize();
        size_t offset = 0;
        // Attributes lie packed in declaration order as 4-byte floats, so the offset has to
        // advance past skipped ones as well. A position of 3, a normal of 3 and a texture
        // coordinate of 2 put the last at byte 24 of a 32-byte vertex.
        for (const VertexAttribute& a : vb->getDecl()) {
            const void* at = reinterpret_cast<const void*>(offset);
            if (skinned && (a.reg == VAREG_POSITION || a.reg == VAREG_NORMAL)) {
                // skinned in place of these
            } else if (a.reg == VAREG_POSITION && a.components >= 2) {
                glEnableClientState(GL_VERTEX_ARRAY);
                glVertexPointer(a.components, GL_FLOAT, stride, at);
                havePositions = true;
            } else if (a.reg == VAREG_NORMAL && a.components == 3) {
                glEnableClientState(GL_NORMAL_ARRAY);
                glNormalPointer(GL_FLOAT, stride, at);
            } else if (a.reg >= VAREG_TEX0 && a.reg <= VAREG_TEX3) {
                // The client unit selects which texture coordinate array the next calls set; it
                // returns to 0 so later code is not redirected.
                glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(a.reg - VAREG_TEX0));
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
                glTexCoordPointer(a.components, GL_FLOAT, stride, at);
                glClientActiveTexture(GL_TEXTURE0);
            }
            offset += static_cast<size_t>(a.components) * 4;
        }
    }
    auto* ib = dynamic_cast<GLIndexBuffer*>(g->getIndexBuffer());
    if (havePositions && ib && ib->getNumElements() > 0) {
        bindTexture(0, texture);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib->getName());
        glDrawElements(GL_TRIANGLES, ib->getNumElements() * 3, GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopClientAttrib();
    return havePositions;
}

void GLRenderer::beginFrame(bool clearColor, bool clearDepth, bool clearStencil) {
    // Without this a shader's parameters would be updated in its first frame and then stand still.
    updatedShaders.clear();
    GLbitfield bits = 0;
    if (clearColor) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (clearDepth) {
        glClearDepth(1.0);
        // glClear obeys the write masks, so a mask left off by the last frame's drawing would keep
        // its depths. The stencil mask is opened below for the same reason.
        glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (clearStencil) {
        glClearStencil(0);
        glStencilMask(~0u);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    if (bits)
        glClear(bits);
}

void GLRenderer::endFrame() {
    // Keep the finished frame in a texture (a copy on the graphics side, no
    // stall); the screen grab reads it back only when asked.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // A window without a drawable area skips the copy, and the previous frame remains available to
    // grabScreen.
    if (w > 0 && h > 0) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        if (!frameTexture)
            glGenTextures(1, &frameTexture);
        glBindTexture(GL_TEXTURE_2D, frameTexture);
        // Storage is allocated only when the window's size changes; other frames overwrite it in
        // place.
        if (w != frameWidth || h != frameHeight) {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            frameWidth = w;
            frameHeight = h;
        }
        // The copy must come before the swap, after which the back buffer's contents are
        // undefined.
        glReadBuffer(GL_BACK);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
        haveFrame = true;
        // The image in memory is now older than the texture, so the next grabScreen has to read it
        // back again.
        grabFresh = false;
    }
    SDL_GL_SwapWindow(window);
    uint64_t now = SDL_GetPerformanceCounter();
    // Measures from one swap's return to the next, so waiting for the display counts. Ticks
    // divided by ticks a second give seconds.
    lastFrameTime =
        static_cast<float>(static_cast<double>(now - lastFrameEnd) / SDL_GetPerformanceFrequency());
    lastFrameEnd = now;
}

// Gives the last finished frame, or null before there is one or when the image cannot be made. The
// image belongs to the renderer and is overwritten by later grabs, so a caller must copy what it
// wants to keep.
Image* GLRenderer::grabScreen() {
    if (!haveFrame)
        return nullptr;
    // Several grabs within one frame share a single read-back, and the rows must not be flipped a
    // second time.
    if (grabFresh)
        return &grab;
    if ((grab.getWidth() != frameWidth || grab.getHeight() != frameHeight) &&
        !grab.create(frameWidth, frameHeight, 4, 1, IMAGEFORMAT_RGBA))
        return nullptr;
    uint8_t* out = grab.getData();
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    // GL's rows run bottom-up, the image's top-down: swapped in place, so a
    // capture grabbing every frame copies no second frame.
    size_t stride = static_cast<size_t>(frameWidth) * 4;
    std::vector<uint8_t> row(stride);
    // With 5 rows, 0 swaps with 4 and 1 with 3, while the middle row stays where it is.
    for (int top = 0, bottom = frameHeight - 1; top < bottom; ++top, --bottom) {
        std::memcpy(row.data(), out + stride * top, stride);
        std::memcpy(out + stride * top, out + stride * bottom, stride);
        std::memcpy(out + stride * bottom, row.data(), stride);
    }
    grabFresh = true;
    return &grab;
}

void GLRenderer::onLuaInit() {}
