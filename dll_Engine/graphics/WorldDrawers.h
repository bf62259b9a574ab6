#pragma once

// The 3D drawing routines of the engine: one mesh under its bone pose, debug
// shapes (boxes, spheres, points, lines, skeletons) and a sky box, in OpenGL
// immediate mode or through the renderer. They expect a current context with
// the modelview matrix set by the caller; coordinates are world coordinates.

class Body;
class Bounds;
class GraphicsObject;

namespace graphics {
namespace drawers {
namespace gl {

// The mesh through the renderer (mode 4) under bone 0's interpolated pose,
// or, when the object is skinned, where each of its bones puts its vertices;
// absolute false makes that pose relative to the bone's sector.
void drawObject(GraphicsObject* object, bool absolute);
// Multiplies the modelview matrix by bone 0's interpolated pose and the
// object's own rotation (nothing without bone 0); absolute false as for
// drawObject.
void applyBonePose(const GraphicsObject* object, bool absolute);
void drawBoundingBox(Bounds& bounds);
void drawBoundingBox(GraphicsObject* object, float unused, bool unusedFlag);
void drawBoundingSphere(GraphicsObject* object);
void drawLocalBases(Body* body);
void drawSkeleton(Body* body);
void drawTexturedCube(float s);
void line(float x0, float y0, float z0, float x1, float y1, float z1);
// Leaves the point size set.
void point(const float* p, float size);
// Leaves the polygon mode at lines and the vertex array enabled.
void cube(const float* centre, float s);
// A line sphere of stacks + 1 bands.
void sphere(const float* centre, int slices, int stacks, float r);
void drawSkyBox(float s);
void drawObjectWithNormals(GraphicsObject* object, float length);
void drawBackSphere(float radius);

} // namespace gl
} // namespace drawers
} // namespace graphics
