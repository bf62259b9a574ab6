/*
 * Draws meshes through the renderer, and debug shapes and a sky box with direct OpenGL calls, on
 * top of the modelview matrix the caller has set. The object and skeleton routines read
 * interpolated bone poses; applyBonePose turns one into matrix calls and drawObject wraps that in
 * a matrix push and pop. The shared state is OpenGL's own: some routines save attribute groups and
 * restore them, while line, point and the sky box draw with the colour, texture and tests in
 * force. The larger shapes are built from the small ones: sphere, point and line.
 */
#include "graphics/WorldDrawers.h"

#include "framework/Framework.h"
#include "graphics/AnimationController.h"
#include "graphics/Bounds.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IRenderer.h"
#include "graphics/ITextureManager.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

namespace graphics {
namespace drawers {
namespace gl {

namespace {
const float PI = 3.1415927f;

// Null while there is no framework, so callers test the result before drawing with it.
IRenderer* renderer() {
    return Framework::framework ? Framework::framework->renderer : nullptr;
}

// The quaternion gives its angle in radians and glRotatef takes degrees, so an angle of PI / 2
// becomes 90.
void rotate(const Quaternion& q) {
    float aa[4];
    q.toAngleAndAxis(aa);
    glRotatef(aa[0] * 180.0f / PI, aa[1], aa[2], aa[3]);
}

// The object's bounds under bone 0's interpolated pose; false without bone 0.
bool posedBounds(GraphicsObject* object, Bounds& out) {
    const Bone* bone = object ? object->getBone(0) : nullptr;
    if (!bone)
        return false;
    float p[3], s[3];
    bone->interpPosition(p);
    bone->interpScaling(s);
    // Works on a copy, so the object keeps its own unposed bounds for the next call.
    out = *object->getBounds();
    // The bounds take a single scale factor, the bone's x scale; the y and z scales are not used
    // here.
    out.transform(p, bone->interpOrientation(), s[0]);
    return true;
}

// The bits of the corner number choose between min and max: bit 0 for x, bit 1 for y, bit 2 for z.
// Corner 5 (binary 101) is therefore max x, min y, max z. The face table in drawBoundingBox
// depends on this numbering.
void corners(const Bounds& b, float (*c)[3]) {
    for (int i = 0; i < 8; ++i) {
        c[i][0] = i & 1 ? b.max[0] : b.min[0];
        c[i][1] = i & 2 ? b.max[1] : b.min[1];
        c[i][2] = i & 4 ? b.max[2] : b.min[2];
    }
}
} // namespace

void applyBonePose(const GraphicsObject* object, bool absolute) {
    const Bone* bone = object ? object->getBone(0) : nullptr;
    if (!bone)
        return;
    float s[3], p[3];
    bone->interpScaling(s);
    bone->interpPosition(p);
    Quaternion q = bone->interpOrientation();
    const TickPhysicsObject* sector = bone->getSectorPose();
    // The sector's pose is undone by subtracting its position and then turning by its inverse
    // rotation. With an unrotated sector at (10, 0, 0), a bone at (12, 0, 0) ends up at (2, 0, 0).
    // A bone without a sector keeps its world pose even when absolute is false.
    if (!absolute && sector) {
        float sp[3];
        sector->interpPosition(sp);
        Quaternion inv = sector->interpOrientation();
        inv.conjugate();
        float rel[3] = {p[0] - sp[0], p[1] - sp[1], p[2] - sp[2]};
        inv.rotateVector(rel);
        for (int i = 0; i < 3; ++i)
            p[i] = rel[i];
        // mul changes inv in place, so this has to follow the rotateVector call that still needs
        // the plain inverse.
        q = inv.mul(q);
    }
    // OpenGL applies the last matrix call to the vertices first: they are scaled, turned by the
    // object's own rotation, turned by the bone and then moved. Another order would scale or turn
    // the translation as well.
    glTranslatef(p[0], p[1], p[2]);
    rotate(q.mul(object->getRotation()));
    glScalef(s[0], s[1], s[2]);
}

void drawObject(GraphicsObject* object, bool absolute) {
    if (!object)
        return;
    IRenderer* r = renderer();
    glPushMatrix();
    const AnimationController* c = object->getAnimCtrl();
    // Without a renderer even a skinned object takes the other branch, which then changes the
    // matrix and draws nothing; the push and pop stay balanced either way.
    if (r && c && c->isSkinned()) {
        // A skinned object stands where each of its bones puts its
        // vertices: the renderer skins it in the world, and relative to its
        // sector the sector's pose comes off first.
        const Bone* bone = object->getBone(0);
        const TickPhysicsObject* sector = bone ? bone->getSectorPose() : nullptr;
        if (!absolute && sector) {
            float sp[3];
            sector->interpPosition(sp);
            Quaternion inv = sector->interpOrientation();
            inv.conjugate();
            // The rotation call comes before the translation so that a vertex first loses the
            // sector's position and is then turned back. This is the inverse of placing something
            // at the sector's pose.
            rotate(inv);
            glTranslatef(-sp[0], -sp[1], -sp[2]);
        }
        r->drawSceneObject(object);
    } else {
        applyBonePose(object, absolute);
        if (r)
            r->drawObjectWithMode(4, object);
    }
    glPopMatrix();
}

// Draws the box as given, with no bone pose, in the current colour and polygon mode.
void drawBoundingBox(Bounds& bounds) {
    float c[8][3];
    corners(bounds, c);
    // Indices into the corner numbering of corners, four to a face. The first face goes 0, 1, 3, 2
    // to walk round the min z side; 0, 1, 2, 3 would cross over itself.
    static const uint16_t faces[24] = {0, 1, 3, 2, 4, 6, 7, 5, 0, 4, 5, 1,
                                       2, 3, 7, 6, 0, 2, 6, 4, 1, 5, 7, 3};
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // With the default counter-clockwise front faces these quads face inward, so culling would
    // hide the sides seen from outside.
    glDisable(GL_CULL_FACE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, c);
    glDrawElements(GL_QUADS, 24, GL_UNSIGNED_SHORT, faces);
    // The vertex array switch is client state, which glPushAttrib does not save, so it is turned
    // off by hand. The pointer still refers to the local array c after that.
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopAttrib();
}

// Outlines the posed bounds with two rectangles and four uprights, in the caller's colour and line
// width. The last two arguments are ignored.
void drawBoundingBox(GraphicsObject* object, float, bool) {
    Bounds b;
    if (!posedBounds(object, b))
        return;
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    for (int z = 0; z < 2; ++z) {
        const float zz = z ? b.max[2] : b.min[2];
        glBegin(GL_LINE_STRIP);
        glVertex3f(b.min[0], b.min[1], zz);
        glVertex3f(b.max[0], b.min[1], zz);
        glVertex3f(b.max[0], b.max[1], zz);
        glVertex3f(b.min[0], b.max[1], zz);
        // Repeats the first vertex, since a line strip does not close itself.
        glVertex3f(b.min[0], b.min[1], zz);
        glEnd();
    }
    glBegin(GL_LINES);
    // Bit 0 of i picks the x side and bit 1 the y side, so i = 2 is the upright at min x, max y.
    for (int i = 0; i < 4; ++i) {
        const float x = i & 1 ? b.max[0] : b.min[0];
        const float y = i & 2 ? b.max[1] : b.min[1];
        glVertex3f(x, y, b.min[2]);
        glVertex3f(x, y, b.max[2]);
    }
    glEnd();
    glPopAttrib();
}

void drawBoundingSphere(GraphicsObject* object) {
    Bounds b;
    if (!posedBounds(object, b))
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    // The current colour is not among the saved groups, so white stays set after the call.
    glColor3f(1, 1, 1);
    sphere(b.centre, 16, 16, b.radius);
    glPopAttrib();
}

void drawLocalBases(Body* body) {
    if (!body)
        return;
    // The point group is saved because point changes the point size. Colour and line width are
    // outside the saved groups and keep the values set here.
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT);
    glDisable(GL_TEXTURE_2D);
    // Without the depth test the bone points show through the mesh around them.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glLineWidth(1);
    glColor3f(0, 1, 0);
    for (int i = 0; i < body->getNumBones(); ++i) {
        if (const Bone* bone = body->getBone(i)) {
            float p[3];
            bone->interpPosition(p);
            point(p, 5);
        }
    }
    glPopAttrib();
}

// Marks physics object 0 in yellow, bone 0 in blue and the other bones in cyan, then puts a
// smaller white point at each bone and joins bones to their parents.
void drawSkeleton(Body* body) {
    if (!body)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glLineWidth(1);
    float p[3];
    if (const TickPhysicsObject* main = body->getPhysicsObject(0)) {
        main->interpPosition(p);
        glColor3f(1, 1, 0);
        point(p, 8);
    }
    for (int i = 0; i < body->getNumBones(); ++i) {
        if (const Bone* bone = body->getBone(i)) {
            bone->interpPosition(p);
            if (i == 0)
                glColor3f(0, 0, 1);
            else
                glColor3f(0, 1, 1);
            point(p, 8);
        }
    }
    glColor3f(1, 1, 1);
    for (int i = 0; i < body->getNumBones(); ++i) {
        if (const Bone* bone = body->getBone(i)) {
            bone->interpPosition(p);
            point(p, 4);
        }
    }
    // Starts at 1, so bone 0 gets no line. A later bone without a parent is joined to the origin,
    // the initial value of from.
    for (int i = 1; i < body->getNumBones(); ++i) {
        const Bone* bone = body->getBone(i);
        if (!bone)
            continue;
        float from[3] = {0, 0, 0};
        if (const Bone* parent = bone->getParent())
            parent->interpPosition(from);
        bone->interpPosition(p);
        line(from[0], from[1], from[2], p[0], p[1], p[2]);
    }
    glPopAttrib();
}

// s is half the edge: 0.5 gives a cube of edge 1 round the origin. Each face shows the whole of
// the texture bound by the caller.
void drawTexturedCube(float s) {
    static const float faces[6][4][3] = {
        {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},
        {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},
        {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
        {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},
        {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
    };
    static const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_CULL_FACE);
    glBegin(GL_QUADS);
    for (const auto& face : faces)
        for (int k = 0; k < 4; ++k) {
            glTexCoord2fv(uv[k]);
            glVertex3f(face[k][0] * s, face[k][1] * s, face[k][2] * s);
        }
    glEnd();
    glPopAttrib();
}

void line(float x0, float y0, float z0, float x1, float y1, float z1) {
    glBegin(GL_LINES);
    glVertex3f(x0, y0, z0);
    glVertex3f(x1, y1, z1);
    glEnd();
}

void point(const float* p, float size) {
    // The size has to be set before glBegin, as OpenGL rejects this call between glBegin and
    // glEnd.
    glPointSize(size);
    glBegin(GL_POINTS);
    glVertex3fv(p);
    glEnd();
}

void cube(const float* centre, float s) {
    // The corners are numbered as in corners, so the same face order works here. s is half the
    // edge.
    const float c[8][3] = {{-s, -s, -s}, {s, -s, -s}, {-s, s, -s}, {s, s, -s},
                           {-s, -s, s},  {s, -s, s},  {-s, s, s},  {s, s, s}};
    static const uint8_t faces[24] = {0, 1, 3, 2, 4, 6, 7, 5, 0, 4, 5, 1, 2, 3, 7, 6, 0, 2, 6, 4, 1, 5, 7, 3};
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glPushMatrix();
    glTranslatef(centre[0], centre[1], centre[2]);
    glVertexPointer(3, GL_FLOAT, 0, c);
    glDrawElements(GL_QUADS, 24, GL_UNSIGNED_BYTE, faces);
    glPopMatrix();
}

void sphere(const float* centre, int slices, int stacks, float r) {
    // Zero slices would divide by zero below, and so would stacks of -1. Zero stacks is accepted
    // and gives one band.
    if (slices <= 0 || stacks < 0)
        return;
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1);
    glPushMatrix();
    glTranslatef(centre[0], centre[1], centre[2]);
    for (int i = 0; i <= stacks; ++i) {
        // The angle runs from the +z pole to the -z pole in stacks + 1 equal steps; 16 stacks make
        // 17 bands of about 10.6 degrees.
        const float a0 = float(i) * PI / float(stacks + 1);
        const float a1 = float(i + 1) * PI / float(stacks + 1);
        glBegin(GL_QUAD_STRIP);
        // The step j == slices lands on the starting meridian again and closes the band.
        for (int j = 0; j <= slices; ++j) {
            const float t = float(j) * 6.2831855f / float(slices);
            glVertex3f(r * std::sin(a0) * std::cos(t), r * std::sin(a0) * std::sin(t), r * std::cos(a0));
            glVertex3f(r * std::sin(a1) * std::cos(t), r * std::sin(a1) * std::sin(t), r * std::cos(a1));
        }
        glEnd();
    }
    glPopMatrix();
    glPopAttrib();
}

void drawSkyBox(float s) {
    static ResourceHandle<ITexture> faces[6];
    static const char* const names[6] = {"background/space_front.dds", "background/space_back.dds",
                                         "background/space_left.dds",  "background/space_right.dds",
                                         "background/space_top.dds",   "background/space_bottom.dds"};
    // Drawing order: front, back, top, bottom, right, left.
    static const int order[6] = {0, 1, 4, 5, 3, 2};
    // The rows follow the drawing order, not the order of names: row 2 is the y = 1 side and
    // order[2] is 4, the top image. Changing one table means changing the other.
    static const float corners[6][4][3] = {
        {{1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}},
        {{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}},
        {{1, 1, -1}, {1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}},
        {{1, -1, 1}, {1, -1, -1}, {-1, -1, -1}, {-1, -1, 1}},
        {{1, -1, 1}, {1, 1, 1}, {1, 1, -1}, {1, -1, -1}},
        {{-1, -1, -1}, {-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}},
    };
    static const float uv[4][2] = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
    ITextureManager* m = ITextureManager::manager;
    IRenderer* r = renderer();
    if (m)
        for (int i = 0; i < 6; ++i)
            faces[i] = m->load(names[i], true, true);
    for (int f = 0; f < 6; ++f) {
        // Binding is done outside glBegin and glEnd. Without a renderer or manager the quads are
        // still drawn, with whatever texture is bound.
        if (r && m)
            r->bindTexture(0, m->getResource(faces[order[f]]));
        glBegin(GL_QUADS);
        for (int k = 0; k < 4; ++k) {
            glTexCoord2fv(uv[k]);
            glVertex3f(corners[f][k][0] * s, corners[f][k][1] * s, corners[f][k][2] * s);
        }
        glEnd();
    }
}

void drawObjectWithNormals(GraphicsObject*, float) {}

void drawBackSphere(float) {}

} // namespace gl
} // namespace drawers
} // namespace graphics
