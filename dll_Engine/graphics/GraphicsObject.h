#pragma once

#include "foundation/TRecycled.h"
#include "graphics/Bounds.h"

class AnimationController;
class Body;
class Bone;
class File;

// One drawable mesh bound to bones of its body.
//
// Least form for bodies: it reads the lines a graphics configuration gives
// it and the name and bounds of its ".gobj" file, holds no geometry, texture
// or shader, and so needs no renderer. The graphics-objects work fills in
// the rest of the ".gobj" reader and the drawing.
class GraphicsObject : public TRecycled<GraphicsObject> {
public:
    static const int NAME_SIZE = 256;
    static const int MAX_BONES = 4;

    // A new default object.
    static GraphicsObject* create();
    // From a graphics configuration: a line with the ".gobj" path, the bone
    // count and one line per bone id; null when the ".gobj" file does not
    // open ("Cannot open file : %s\n", caption "Error") or the lines are missing.
    static GraphicsObject* create(File* bodyFile, Body* body);
    // A copy for another body.
    GraphicsObject* clone(Body* body) const;
    ~GraphicsObject();

    // Bounds back to the file's bounds.
    void update();

    int getId() const { return id; }
    void setId(int i) { id = i; }
    const char* getName() const { return name; }
    Body* getBody() const { return body; }
    int getNumBones() const { return numBones; }
    int getBoneId(int i) const { return i >= 0 && i < numBones ? boneIds[i] : -1; }
    Bone* getBone(int i) const;
    const Bounds* getMaxBounds() const { return &maxBounds; }
    Bounds* getBounds() { return &bounds; }
    const Bounds* getBounds() const { return &bounds; }
    bool isDrawable() const { return drawable; }
    void setDrawable(bool d) { drawable = d; }
    bool isCullable() const { return cullable; }
    void setCullable(bool c) { cullable = c; }
    bool hasAnimCtrl() const { return animCtrl != nullptr; }
    AnimationController* getAnimCtrl() const { return animCtrl; }
    int getVersion() const { return version; }

    static const char* getClassName() { return "Graphics.GraphicsObject"; }

private:
    GraphicsObject();
    GraphicsObject(const GraphicsObject&) = default;
    GraphicsObject& operator=(const GraphicsObject&) = delete;
    // The name and bounds of a ".gobj" file; false for a wrong version or missing lines.
    bool loadHeader(File& file);

    char name[NAME_SIZE];
    bool drawable = true;
    bool cullable = true;
    int id = 0;
    Bounds maxBounds;
    Bounds bounds;
    Body* body = nullptr;
    int numBones = 0;
    int boneIds[MAX_BONES] = {0, 0, 0, 0};
    AnimationController* animCtrl = nullptr;
    int version = 0;
};
