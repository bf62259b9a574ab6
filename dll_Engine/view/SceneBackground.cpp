// The sky of the scene: the sky box, the background lights and fog, the
// billboards and the dust.

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "framework/Framework.h"
#include "graphics/BillboardFile.h"
#include "view/Camera.h"
#include "graphics/GeomDataManager.h"
#include "graphics/GeometryData.h"
#include "graphics/IRenderer.h"
#include "graphics/ITexture.h"
#include "graphics/ITextureManager.h"
#include "graphics/Image.h"
#include "graphics/IndexBuffer.h"
#include "view/Scene3DSpace.h"
#include "graphics/SkyLights.h"
#include "graphics/VertexBuffer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifndef GL_TEXTURE_CUBE_MAP
// Older gl.h headers stop at OpenGL 1.1 and lack these two constants.
#define GL_TEXTURE_CUBE_MAP 0x8513
#endif
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif

namespace {
const float PI = 3.1415927f;
// Both name tables, the rows in cubeDirection and the index given to setCubeFace share one face
// order: +x, -x, +y, -y, +z, -z. Reordering one means reordering all.
const char* const FACE_TEXTURES[6] = {"right", "left", "top", "bottom", "front", "back"};
const char* const FACE_MESHES[6] = {"bright", "bleft", "btop", "bbottom", "bfront", "bback"};

IRenderer* renderer() {
    return Framework::framework ? Framework::framework->renderer : nullptr;
}

// The cube-map direction of texture coordinate (u, v) on a face.
void cubeDirection(int face, float u, float v, float* d) {
    // Stretches u and v from 0..1 to -1..1 and places them on the cube's side. On face 0 the
    // middle (0.5, 0.5) gives (1, 0, 0) and (0, 0) gives (1, 1, 1). The result need not have unit
    // length, since a cube lookup uses only its direction.
    const float s = 2 * u - 1, t = 2 * v - 1;
    const float dirs[6][3] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t}, {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
    for (int i = 0; i < 3; ++i)
        d[i] = dirs[face][i];
}

// The dust's own generator, the classic 15-bit sequence, so the sky never
// shares a sequence with anything else in the process.
int dustRandom() {
    // Starts from a fixed 1, so each run yields the same numbers, each from 0 to 32767. The first
    // is 16838. The unsigned overflow in the multiplication is intended wrapping.
    static uint32_t next = 1;
    next = next * 1103515245u + 12345u;
    return int((next / 65536u) % 32768u);
}

// An axis difference to the nearest multiple of 400, halves away from zero.
float wrap400(float d) {
    return 400.0f * std::round(d / 400.0f);
}

// Where one attribute sits in a buffer's vertices, in floats.
struct Stream {
    int stride = 0;
    int offset = 0;
};

// Adds up the components of the attributes ahead of reg. With a position of 3 floats followed by 2
// texture floats, the texture stream has stride 5 and offset 3. The sum counts four-byte
// components. A missing attribute is reported as stride 0, which compileSkyBox checks before
// reading.
Stream streamOf(const VertexBuffer* b, VertAttrReg reg) {
    Stream s;
    s.stride = VertexBuffer::vertexSize(b->getDecl()) / 4;
    for (const VertexAttribute& a : b->getDecl()) {
        if (a.reg == reg)
            return s;
        s.offset += a.components;
    }
    s.stride = 0;
    return s;
}

// Acts on the texture bound at that moment, so it has to follow the bind. Clamping to the edge
// keeps a face from blending in its opposite border, which would show as seams; linear filtering
// needs no mipmaps.
void setFiltersClamp(unsigned target) {
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
} // namespace

// One table for the whole process, filled on the first call only. Each coordinate lies between
// -200 and 200, a cube of side 400 that matches the step of wrap400: the first random value 16838
// becomes about 5.55.
const float (*Scene3DSpace::dust())[3] {
    static float points[NUM_DUST][3];
    static bool filled = false;
    if (!filled) {
        for (auto& p : points)
            for (float& c : p)
                c = (float(dustRandom()) / 32767.0f - 0.5f) * 400.0f;
        filled = true;
    }
    return points;
}

// Works per axis: a point at 100 seen from 950 differs by 850, which rounds to 800, so it is drawn
// at 900. The result is at most 200 from p on each axis, which makes a small table look like
// endless dust.
void Scene3DSpace::nearestDust(const float* point, const float* p, float* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = point[i] + wrap400(p[i] - point[i]);
}

// Loads the faces, compiles the box, then replaces billboards and lights. backgroundActive becomes
// true only in readLights, so a folder whose lights cannot be read leaves the flag as it was. A
// rejected folder only clears the flag; what was loaded before stays in memory.
void Scene3DSpace::setBackground(const char* folder) {
    // Sky-box faces, lights and billboards come from the folder: one outside
    // the game's folders is no background.
    if (!folder || !FileServer::isInsideGameFolders(folder)) {
        backgroundActive = false;
        return;
    }
    char path[1024];
    // The face images sit in the folder itself unless the sky-box object
    // names another one; without an object reader the folder is used.
    std::string textureFolder = folder;
    bool skyboxFix = false;
    if (Framework::framework && Framework::framework->config)
        if (CfgVar* v = Framework::framework->config->get("optSkyboxFix"))
            skyboxFix = v->getBool();

    ITextureManager* textures = ITextureManager::manager;
    if (textures)
        envMap =
            textures->create(TextureCreateParams("envMap", TextureCreateParams::KIND_CUBE_MAP, true, true));
    for (int i = 0; i < 6; ++i) {
        std::snprintf(path, sizeof path, "%s/%s.dds", textureFolder.c_str(), FACE_TEXTURES[i]);
        // With the option on, each face is also kept as a 2D texture of its own, and the previous
        // one is removed before its handle is overwritten.
        if (skyboxFix && textures) {
            if (!skyFaces[i].isNull())
                textures->remove(skyFaces[i]);
            skyFaces[i] =
                textures->create(TextureCreateParams(path, TextureCreateParams::KIND_FILE, false, false));
        }
        Image image;
        // A face image that fails to load is skipped and does not stop the other faces.
        if (image.load(path) && textures)
            if (ITexture* cube = textures->getResource(envMap))
                cube->setCubeFace(i, &image);
    }
    // Comes after the textures, because compiling looks up the face handles set above.
    compileSkyBox(skyboxFix);

    clearBackgroundBillboards();
    initBackgroundBillboards(folder);
    readLights(folder);
}

// Records the six faces into a display list, reusing its number on later calls so that the old
// contents are replaced. With skyboxFix each face binds its own 2D texture; otherwise one cube map
// is bound once and directions serve as texture coordinates. Faces whose mesh or buffers are
// missing are left out.
void Scene3DSpace::compileSkyBox(bool skyboxFix) {
    if (!backgroundList)
        backgroundList = glGenLists(1);
    IRenderer* r = renderer();
    ITextureManager* textures = ITextureManager::manager;
    glNewList(backgroundList, GL_COMPILE);
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    // The box writes no depth, so entities cover it whatever its size. The mask is not part of the
    // pushed enable group, so it is turned back on by hand at the end of the list.
    glDepthMask(GL_FALSE);
    glColor3f(1, 1, 1);
    if (!skyboxFix) {
        if (r && textures)
            r->bindTexture(0, textures->getResource(envMap));
        setFiltersClamp(GL_TEXTURE_CUBE_MAP);
    }
    char path[1024];
    for (int face = 0; face < 6; ++face) {
        GeomDataManager* geometry = GeomDataManager::manager;
        // Leaves the loop instead of returning, because the open list still needs its glPopAttrib
        // and glEndList.
        if (!geometry)
            break;
        std::snprintf(path, sizeof path, "../data/resources/bodies/backgrounds/%s.geom", FACE_MESHES[face]);
        ResourceHandle<GeometryData> mesh = geometry->load(path);
        GeometryData* g = geometry->getResource(mesh);
        if (!g)
            continue;
        if (skyboxFix) {
            if (r && textures)
                r->bindTexture(0, textures->getResource(skyFaces[face]));
            setFiltersClamp(GL_TEXTURE_2D);
        }
        VertexBuffer* positions = g->getVertexBuffer(VAREG_POSITION, 3, VATYPE_FLOAT);
        VertexBuffer* uvs = g->getVertexBuffer(VAREG_TEX0, 2, VATYPE_FLOAT);
        IndexBuffer* indices = g->getIndexBuffer();
        if (!positions || !uvs || !indices)
            continue;
        // The two attributes may sit in buffers of different length; an index is usable only if
        // both have that vertex.
        const int numVertices = std::min(positions->getNumElements(), uvs->getNumElements());
        const float* pos = reinterpret_cast<const float*>(positions->lock(GDACCESS_READ_WRITE, 0, 0));
        // One stream may carry both attributes: lock it once.
        const float* uv =
            uvs == positions ? pos : reinterpret_cast<const float*>(uvs->lock(GDACCESS_READ_WRITE, 0, 0));
        const uint16_t* idx = reinterpret_cast<const uint16_t*>(indices->lock(GDACCESS_READ_WRITE, 0, 0));
        const Stream p = streamOf(positions, VAREG_POSITION), t = streamOf(uvs, VAREG_TEX0);
        if (pos && uv && idx && p.stride > 0 && t.stride > 0) {
            glBegin(GL_TRIANGLES);
            // The index buffer counts triangles, so there are three indices for each element.
            for (int i = 0; i < indices->getNumElements() * 3; ++i) {
                const int v = idx[i];
                if (v >= numVertices)
                    continue;
                // Positions are counted in floats: with stride 5 and offset 3, vertex 2 has its
                // texture pair at floats 13 and 14.
                const float* tc = uv + v * t.stride + t.offset;
                if (skyboxFix) {
                    glTexCoord2f(tc[0], tc[1]);
                } else {
                    float d[3];
                    cubeDirection(face, tc[0], tc[1], d);
                    glTexCoord3fv(d);
                }
                glVertex3fv(pos + v * p.stride + p.offset);
            }
            glEnd();
        }
        positions->unlock();
        // Mirrors the locking above: a shared buffer was locked once and is unlocked once.
        if (uvs != positions)
            uvs->unlock();
        indices->unlock();
    }
    glDepthMask(GL_TRUE);
    glPopAttrib();
    glEndList();
}

// False when the text cannot be read, and then lights, fog and the active flag keep their earlier
// values. Otherwise slots beyond the parsed lights are reset to default ones, so nothing of the
// previous sky remains. The fog values go straight to GL, so a context must be current; fog itself
// is not enabled here.
bool Scene3DSpace::readLights(const char* folder) {
    char path[1024];
    std::snprintf(path, sizeof path, "%s/lights.txt", folder);
    std::string text;
    if (!SkyLights::readText(path, text))
        return false;
    SkyLights sky;
    sky.parse(text);
    numBackgroundLights = sky.numLights;
    for (int i = 0; i < MAX_BACKGROUND_LIGHTS; ++i)
        backgroundLights[i] = i < sky.numLights ? sky.lights[i] : Light();
    for (int i = 0; i < 4; ++i)
        fogColor[i] = sky.fogColor[i];
    fogStart = sky.fogStart;
    fogEnd = sky.fogEnd;
    glFogfv(GL_FOG_COLOR, fogColor);
    glFogf(GL_FOG_START, fogStart);
    glFogf(GL_FOG_END, fogEnd);
    backgroundActive = true;
    return true;
}

// Paints from back to front: box, billboards, dust. display calls it with the depth test off, so
// this order alone decides what covers what among billboards and dust. The three lights are
// switched off even when the background's own are not wanted.
void Scene3DSpace::drawBackground(Camera* camera, bool useBackgroundLights) {
    if (!backgroundActive || !camera)
        return;
    float p[3];
    camera->pose.interpPosition(p);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glDisable(GL_LIGHT2);
    if (useBackgroundLights) {
        IRenderer* r = renderer();
        for (int i = 0; i < numBackgroundLights; ++i) {
            glEnable(GL_LIGHT0 + i);
            if (r)
                r->setLight(i, &backgroundLights[i]);
        }
    }
    if (drawBackgroundSwitch.on())
        drawBackgroundBox(p);
    if (billboardDrawing)
        drawBackgroundBillboards(camera);
    drawDust(p);
}

void Scene3DSpace::drawBackgroundBox(const float* position) {
    if (!backgroundList)
        return;
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_CULL_FACE);
    // The pop below does not bring the depth mask back; the compiled list does that in its closing
    // steps.
    glDepthMask(GL_FALSE);
    glPushMatrix();
    // The modelview already holds a move by minus the camera position, so this cancels it and only
    // the rotation is left. The box stays centred on the camera and never comes nearer.
    glTranslatef(position[0], position[1], position[2]);
    glCallList(backgroundList);
    glPopMatrix();
    glPopAttrib();
}

void Scene3DSpace::drawDust(const float* p) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glDepthMask(GL_FALSE);
    glPointSize(2);
    const float(*points)[3] = dust();
    glBegin(GL_POINTS);
    for (int i = 0; i < NUM_DUST; ++i) {
        float q[3];
        nearestDust(points[i], p, q);
        const float d2 =
            (q[0] - p[0]) * (q[0] - p[0]) + (q[1] - p[1]) * (q[1] - p[1]) + (q[2] - p[2]) * (q[2] - p[2]);
        // Fades with squared distance: 0.75 at 100 units and 0 at 200, with negative values
        // clamped by GL. A point jumps to the other side when it is 200 away along an axis, where
        // it is already invisible, so the jump is not seen.
        glColor4f(1, 1, 1, 1.0f - d2 / 40000.0f);
        glVertex3fv(q);
    }
    glEnd();
    glDepthMask(GL_TRUE);
    glColor4f(1, 1, 1, 1);
}

// ---- billboards ----

void Scene3DSpace::initBackgroundBillboards(const char* folder) {
    char path[1024];
    std::snprintf(path, sizeof path, "%s/billboards.txt", folder);
    std::vector<std::string> lines;
    BillboardFile file;
    if (BillboardFile::readLines(path, lines))
        file.parse(lines);
    // The root turns a squared value into a length: 100000000 would give 19000.
    innerRadius = 1.9f * std::sqrt(file.smallest2);
    if (file.groups.empty())
        return;
    numGroups = int(file.groups.size());
    groups = new BillboardGroup[std::size_t(numGroups)];
    for (int g = 0; g < numGroups; ++g) {
        const BillboardFile::Group& in = file.groups[std::size_t(g)];
        // A billboard's picture is a data name like any other.
        std::string picture;
        if (ITextureManager::manager && FileServer::dataPath("", in.texture.c_str(), picture))
            groups[g].texture = ITextureManager::manager->load(picture.c_str(), true, true);
        groups[g].count = int(in.items.size());
        groups[g].items = groups[g].count ? new Billboard[in.items.size()] : nullptr;
        for (int i = 0; i < groups[g].count; ++i)
            groups[g].items[i] = in.items[std::size_t(i)];
    }
}

// Resets the pointer and the count, so that a second call, or the destructor after it, finds
// nothing left to delete.
void Scene3DSpace::clearBackgroundBillboards() {
    for (int g = 0; g < numGroups; ++g)
        delete[] groups[g].items;
    delete[] groups;
    groups = nullptr;
    numGroups = 0;
}

// Squeezes the camera's distance from the origin through an arctangent, so billboards shift as the
// camera moves but it never gets further than 100000 from the origin. At a distance of 100000 the
// factor is 0.5 and the result 50000; near the origin it is about 0.64. The length test avoids
// dividing by zero.
void Scene3DSpace::escapedCamera(const float* c, float* out) const {
    const float len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    float k = 1.0f;
    if (billboardEscaping && len > 0.000001f)
        k = std::atan(len / 100000.0f) * 200000.0f / (len * PI);
    for (int i = 0; i < 3; ++i)
        out[i] = c[i] * k;
}

// Stretches the distance beyond innerRadius by the dispersal factor. With a distance of 30000, an
// innerRadius of 10000 and a dispersal of 2, the billboard moves to 50000. Its size grows by the
// same ratio, so from the origin it looks as large as before. At a dispersal of 1 nothing moves.
void Scene3DSpace::placeBillboard(const Billboard& b, const float* c, float* centre, float* orientation,
                                  float* halfWidth, float* halfHeight) const {
    float P[3];
    for (int i = 0; i < 3; ++i)
        P[i] = b.position[i] * billboardDistanceFactor;
    const float W = std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]);
    // A billboard at the origin has no direction: it stays there, unscaled.
    const float D = W > 0 ? (W - innerRadius) * billboardDispersal + innerRadius : 0.0f;
    const float k = W > 0 ? D / W : 1.0f;
    for (int i = 0; i < 3; ++i)
        centre[i] = P[i] * k;
    Quaternion own(b.orientation[0], b.orientation[1], b.orientation[2], b.orientation[3]);
    // Without rotation the stored orientation is used as it is. With it, the turn that carries the
    // direction to the origin onto the direction to the camera is combined with it, so the
    // billboard shows the camera the side it showed the origin.
    Quaternion q = own;
    if (billboardRotating) {
        // The turn from -Q towards c - Q.
        const MMath::MVector3 from(-centre[0], -centre[1], -centre[2]);
        const MMath::MVector3 to(c[0] - centre[0], c[1] - centre[1], c[2] - centre[2]);
        const float lf = from.Length(), lt = to.Length();
        if (lf > 0 && lt > 0) {
            const MMath::MVector3 a = from / lf, t = to / lt;
            const MMath::MVector3 axis(a.y * t.z - a.z * t.y, a.z * t.x - a.x * t.z, a.x * t.y - a.y * t.x);
            const float s = axis.Length();
            float cosAngle = a.Dot(t);
            // Rounding can push the dot product of two unit vectors slightly past 1, for which
            // acos would return NaN.
            cosAngle = cosAngle > 1 ? 1 : cosAngle < -1 ? -1 : cosAngle;
            const float angle = std::acos(cosAngle);
            // Parallel directions have no cross product: turn about any
            // axis perpendicular to them (none is needed when they agree).
            MMath::MVector3 n = axis / (s > 0 ? s : 1.0f);
            // Either candidate is perpendicular to a. The first shrinks to nothing as a nears the
            // x axis, so beyond 0.9 the second is used: for a = (0, 0, 1) the first gives (0, 1,
            // 0).
            if (!(s > 1e-6f)) {
                n = std::fabs(a.x) < 0.9f ? MMath::MVector3(0, a.z, -a.y) : MMath::MVector3(-a.z, 0, a.x);
                n = n.Normalized();
            }
            if (angle > 0) {
                const float in[4] = {angle, n.x, n.y, n.z};
                Quaternion r;
                r.fromAngleAndAxis(in);
                q = r.mul(own);
            }
        }
    }
    // Order w, x, y, z, the same as in Billboard and as drawBackgroundBillboards passes it back to
    // the Quaternion constructor.
    orientation[0] = q.getW();
    orientation[1] = q.getX();
    orientation[2] = q.getY();
    orientation[3] = q.getZ();
    *halfWidth = b.width * billboardDistanceFactor * k * 0.5f;
    *halfHeight = b.height * billboardDistanceFactor * k * 0.5f;
}

// Builds a view of its own from the real camera's orientation and the escaped position, replacing
// the modelview until the final pop. Placement gets the same escaped position, so that billboards
// turn towards the point they are drawn from.
void Scene3DSpace::drawBackgroundBillboards(Camera* camera) {
    float cam[3], c[3];
    camera->pose.interpPosition(cam);
    escapedCamera(cam, c);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Fragments with alpha of 0.7 or less are dropped. This function, the blend function and the
    // line width are not covered by the enable group pushed below and stay set afterwards.
    glAlphaFunc(GL_GREATER, 0.7f);
    glLineWidth(1);
    glPushAttrib(GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    Quaternion view = camera->pose.interpOrientation();
    view.conjugate();
    float aa[4];
    view.toAngleAndAxis(aa);
    glRotatef(aa[0] * 180.0f / PI, aa[1], aa[2], aa[3]);
    glTranslatef(-c[0], -c[1], -c[2]);
    glColor4f(1, 1, 1, 1);
    IRenderer* r = renderer();
    for (int g = 0; g < numGroups; ++g) {
        if (r && ITextureManager::manager)
            r->bindTexture(0, ITextureManager::manager->getResource(groups[g].texture));
        for (int i = 0; i < groups[g].count; ++i) {
            float q[3], o[4], hw, hh;
            placeBillboard(groups[g].items[i], c, q, o, &hw, &hh);
            glPushMatrix();
            glTranslatef(q[0], q[1], q[2]);
            Quaternion(o[0], o[1], o[2], o[3]).toAngleAndAxis(aa);
            glRotatef(aa[0] * 180.0f / PI, aa[1], aa[2], aa[3]);
            // Repeated for every billboard because the outline below switches both off.
            glEnable(GL_TEXTURE_2D);
            glEnable(GL_BLEND);
            glBegin(GL_QUADS);
            // The corners run counter-clockwise from the top left, seen from the +z side, with v =
            // 1 at the top.
            glTexCoord2f(0, 1);
            glVertex3f(-hw, hh, 0);
            glTexCoord2f(0, 0);
            glVertex3f(-hw, -hh, 0);
            glTexCoord2f(1, 0);
            glVertex3f(hw, -hh, 0);
            glTexCoord2f(1, 1);
            glVertex3f(hw, hh, 0);
            glEnd();
            if (billboardOutlining) {
                glDisable(GL_TEXTURE_2D);
                glDisable(GL_BLEND);
                glBegin(GL_LINE_LOOP);
                glVertex3f(-hw, hh, 0);
                glVertex3f(-hw, -hh, 0);
                glVertex3f(hw, -hh, 0);
                glVertex3f(hw, hh, 0);
                glEnd();
            }
            glPopMatrix();
        }
    }
    glPopMatrix();
    glPopAttrib();
}
