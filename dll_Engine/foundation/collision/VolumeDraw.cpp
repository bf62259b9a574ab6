// Debug drawing of the collision volumes, OpenGL immediate mode: each kind
// compiles one display list of its unit shape the first time it is drawn.

#include "foundation/collision/MBox.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MEllipsoid.h"
#include "foundation/collision/MSphere.h"

#include <GL/gl.h>

#include <cmath>

using MMath::MQuat;
using MMath::MVector3;

namespace MCore {
namespace MCollision {

// A negative number means that no list exists yet. Volumes of one kind share one list, since size
// and pose are applied as matrices when it is called.
int MBox::m_boxGLListID = -1;
int MSphere::m_sphereGLListID = -1;
int MEllipsoid::m_ellipsoidGLListID = -1;

namespace {

// A wire cube of half size 1 around the origin.
void drawCube() {
    // Corners 0 to 3 go round the face at z = -1 and 4 to 7 round the one at z = 1, so the last
    // four edges join corner i to i + 4.
    static const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    static const int e[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    glBegin(GL_LINES);
    for (const auto& edge : e) {
        glVertex3fv(c[edge[0]]);
        glVertex3fv(c[edge[1]]);
    }
    glEnd();
}

// A wire sphere of radius 1 with the given rings and segments.
void drawSphere(int rings, int segments) {
    const double pi = 3.14159265358979323846;
    // Starts at 1 and stops before rings, because the circles at the poles would shrink to points.
    // Eight rings give seven circles, 22.5 degrees apart, with i = 4 on the equator.
    for (int i = 1; i < rings; ++i) {
        const double lat = pi * i / rings - pi / 2;
        glBegin(GL_LINE_LOOP);
        for (int j = 0; j < segments; ++j) {
            const double lon = 2 * pi * j / segments;
            glVertex3d(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
        }
        glEnd();
    }
    for (int j = 0; j < segments; ++j) {
        const double lon = 2 * pi * j / segments;
        glBegin(GL_LINE_STRIP);
        // Includes both ends, so each line runs from pole to pole: nine points for eight rings.
        for (int i = 0; i <= rings; ++i) {
            const double lat = pi * i / rings - pi / 2;
            glVertex3d(std::cos(lat) * std::cos(lon), std::sin(lat), std::cos(lat) * std::sin(lon));
        }
        glEnd();
    }
}

// Needs a current OpenGL context. GL_COMPILE records the shape without drawing it. When no list
// can be had, the -1 keeps the caller's number negative, so the next Render tries again.
int compile(void (*draw)(int, int), int rings, int segments) {
    const GLuint list = glGenLists(1);
    if (list == 0)
        return -1;
    glNewList(list, GL_COMPILE);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    draw(rings, segments);
    glPopAttrib();
    glEndList();
    return (int)list;
}

// Gives drawCube the signature that compile expects; both numbers are ignored.
void cubeShape(int, int) {
    drawCube();
}

// Pushes the attributes and then the matrix, which end pops in reverse order, so each call needs
// its matching end. GL_ENABLE_BIT covers the switches turned off here, but not the colour.
void begin(int color, bool noCulling) {
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    if (noCulling)
        glDisable(GL_CULL_FACE);
    const MVector3 c = MVolume::GetColor(color);
    glColor3f(c.x, c.y, c.z);
    glPushMatrix();
}

void end(int list) {
    // Without a list nothing is drawn, but the pops below must still run to balance begin.
    if (list >= 0)
        glCallList((GLuint)list);
    glPopMatrix();
    glPopAttrib();
}

void rotate(const MQuat& q) {
    const MVector3 axis = q.Axis();
    glRotatef(q.DegAngle(), axis.x, axis.y, axis.z);
}

} // namespace

void MBox::Render(_COLOR c) {
    if (m_boxGLListID < 0)
        m_boxGLListID = compile(cubeShape, 0, 0);
    begin(c, true);
    const MVector3 p = DrawPosition();
    const MQuat q = DrawOrientation();
    // The translation comes before the turn in the matrix product, so the centre has to be turned
    // by hand: after a half turn about y, a centre of (1, 0, 0) lies at (-1, 0, 0) from the
    // position.
    const MVector3 centre = q.Xform(GetCenter());
    glTranslatef(p.x + centre.x, p.y + centre.y, p.z + centre.z);
    rotate(q);
    const MVector3 h = GetExtents();
    // The unit cube reaches 1 each way, so extents of (2, 1, 1) draw a box 4 by 2 by 2.
    glScalef(h.x, h.y, h.z);
    end(m_boxGLListID);
}

void MSphere::Render(_COLOR c) {
    if (m_sphereGLListID < 0)
        m_sphereGLListID = compile(drawSphere, 8, 8);
    begin(c, false);
    const MVector3 p = DrawPosition();
    glTranslatef(p.x, p.y, p.z);
    // Uses the scaled radius, not radius0. The orientation is left out, as turning a sphere does
    // not change its shape.
    glScalef(radius, radius, radius);
    end(m_sphereGLListID);
}

void MEllipsoid::Render(_COLOR c) {
    if (m_ellipsoidGLListID < 0)
        m_ellipsoidGLListID = compile(drawSphere, 12, 12);
    begin(c, false);
    const MVector3 p = DrawPosition();
    glTranslatef(p.x, p.y, p.z);
    rotate(DrawOrientation());
    // Called last, so it acts on the vertices first: the radii stretch the sphere along its own
    // axes before the turn.
    glScalef(radii.x, radii.y, radii.z);
    end(m_ellipsoidGLListID);
}

// The colour asked for is ignored, and fixed colours tell the parts apart. A coarse skin shows its
// bounding sphere alone; otherwise the three bounds are drawn, then the children that are enabled.
void MCollisionSkin::Render(_COLOR) {
    if (kind == CS_COARSE) {
        bsphere->Render(GREY);
        return;
    }
    bellipsoid->Render(YELLOW);
    bbox->Render(GREEN);
    bsphere->Render(WHITE);
    for (MSmartPtr<MVolume>& child : children)
        if (child->IsEnabled())
            child->Render(RED);
}

} // namespace MCollision
} // namespace MCore
