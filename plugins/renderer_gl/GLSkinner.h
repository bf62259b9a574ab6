#pragma once

#include <vector>

class GeometryData;
class GraphicsObject;
class SkinInfo;

// Skins a graphics object's mesh into one GL buffer of 6 floats a vertex
// (position, unit normal), the layout of the software skinner's output, so
// the renderer draws either kind the same way.
//
// On the card a vertex shader takes the bone matrices and the mesh's weight
// and index streams and its output is captured into the buffer (transform
// feedback, GL 3.0); where the GL offers neither, or when asked, the
// software skinner writes the vertices and they are copied into the buffer.
// Both start from the same checks, so a mesh the software skinner refuses
// is refused here too.
class GLSkinner {
public:
    enum { MAX_CARD_BONES = 120 };

    GLSkinner() = default;
    ~GLSkinner();
    GLSkinner(const GLSkinner&) = delete;
    GLSkinner& operator=(const GLSkinner&) = delete;

    // The skinned vertices of the object's main geometry g into buffer();
    // false when the mesh cannot be skinned (nothing written).
    bool skin(GraphicsObject* object, GeometryData* g, bool onCard);
    // The GL buffer of the last skin().
    unsigned buffer() const { return out; }
    // Whether this context can skin on the card (builds the program once).
    bool cardAvailable();

    // Bone b of the skin as a column-major matrix taking a bind-pose
    // position to its current place: the inverse bind record, then the
    // current one, in the order the software skinner applies them.
    static void boneMatrix(const SkinInfo& skin, int b, float out[16]);

private:
    bool skinOnCard(GraphicsObject* object, GeometryData* g, int vertices);
    bool build();

    unsigned out = 0;
    unsigned program = 0;
    int bonesLocation = -1;
    bool tried = false;
    std::vector<float> matrices;
    std::vector<float> software;
};
