#pragma once

#include "foundation/TRecycled.h"
#include "graphics/Effect.h"
#include "graphics/particles/CarriedParams.h"
#include "graphics/particles/ParticleInfo.h"
#include "graphics/particles/ParticleMesh.h"
#include "view/particles/Burst.h"

#include <cstdint>
#include <memory>
#include <vector>

class File;
class GraphicsObject;
class IShader;
class Particle;
class Random;

// A particle emitter drawn as quads, streaks or ribbons. It runs in the
// tick, but what it does depends on what the camera shows, so it draws from
// a generator of its own and nothing of the rules reads it.
class ParticleBurst : public TRecycled<ParticleBurst, Effect> {
public:
    enum { NAME_SIZE = 256, EVENT_SIZE = 64, MAX_DRAWN = 2000 };
    static constexpr int VERTEX_BUDGET = 8000;
    static constexpr int TRIANGLE_BUDGET = 16000;

    static const char* getClassName() { return "Physics.ParticleBurst"; }
    // The create function registered under "ParticleBurst": reads the
    // definition lines of the open file up to its closing brace.
    static void* create(void* file);

    ParticleBurst() = default;
    ~ParticleBurst() override;

    Effect* clone(Entity* entity, const CarriedParams* params) override;
    void move() override;
    void advance() override;
    void shutDown() override;
    void draw(Camera* camera, ParticleMesh* mesh) override;
    void isVisible(const float* cameraPosition) override;

    void load(File* file);
    // How many of the particles spawned this tick may join live ones
    // within the mesh's budget (never below 0).
    static int room(int live, int verticesEach, int trianglesEach);
    // The bursts' own generator as the current world left it: its particles'
    // lives decide when a shot is gone, so a save keeps where it stood.
    static Random& lifeRandom();
    int verticesEach() const;
    int trianglesEach() const;

    // The shape mesh's copy that each particle draws (geometry 2).
    struct ShapeMesh {
        std::vector<float> positions;        // x y z
        std::vector<float> texCoords;        // u v
        std::vector<unsigned short> indices; // three a triangle
    };
    static std::shared_ptr<const ShapeMesh> readShape(GraphicsObject* shape);

    std::vector<Particle*> particles;
    std::vector<ParticleInfo> particleInfos;
    int32_t peakCount = 0;
    GraphicsObject* shape = nullptr;
    std::shared_ptr<const ShapeMesh> shapeMesh;
    IShader* shader = nullptr;
    char name[NAME_SIZE] = {};
    int32_t removedPerSource[Burst::MAX_SOURCES] = {};
    Particle* lastPerSource[Burst::MAX_SOURCES] = {};
    bool visibleLastCall = false;
    bool trackVisibleSince = true;
    int32_t visibleSinceTick = 0;
    bool onBirthEvent = false;
    char birthEvent[EVENT_SIZE] = {};
    Burst burst;
    CarriedParams params;

private:
    // The prototype owns the shape and the shader; copies share them.
    bool owner = false;
    // An overflow of the particle mesh is logged once per burst.
    bool overflowLogged = false;
    bool stopped = false;
    bool reserve(ParticleMesh* mesh, int count, ParticleMesh::Vertex** vertices, unsigned short** indices,
                 int* firstVertex);
    void drawRibbons(Camera* camera, ParticleMesh* mesh, const float* colour);
};
