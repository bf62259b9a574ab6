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

// A particle emitter drawn as quads, streaks or ribbons. Its particles are
// the presentation's (move, advance: only where someone watches); what they
// do depends on what the camera shows, so they draw from a generator of
// their own. The rules read only when the burst has ended: a stopped burst
// ends when every particle it may still have is gone by its values alone
// (simulate), the same headless or watched.
class ParticleBurst : public TRecycled<ParticleBurst, Effect> {
public:
    enum { NAME_SIZE = 256, EVENT_SIZE = 64, MAX_DRAWN = 2000 };
    static constexpr int VERTEX_BUDGET = 8000;
    static constexpr int TRIANGLE_BUDGET = 16000;

    static const char* getClassName() { return "Physics.ParticleBurst"; }
    // The create function registered under "ParticleBurst": reads the
    // definition lines of the open file up to its closing brace.
    static void* create(void* file);

    // The kind bit of a particle burst among the effects.
    static const uint32_t KIND = 1u << 0;

    ParticleBurst() { kinds |= KIND; }
    ~ParticleBurst() override;
    // The burst an effect is, or null.
    static ParticleBurst* of(Effect* effect) {
        return effect && (effect->kinds & KIND) ? static_cast<ParticleBurst*>(effect) : nullptr;
    }

    Effect* clone(Entity* entity, const CarriedParams* params) override;
    void simulate() override;
    int32_t endTick() const override { return stopped ? fadeEnd : -1; }
    void move() override;
    void advance() override;
    void shutDown() override;
    void draw(Camera* camera, ParticleMesh* mesh) override;
    void isVisible(const float* cameraPosition) override;

    void load(File* file);
    // How many of the particles spawned this tick may join live ones
    // within the mesh's budget (never below 0).
    static int room(int live, int verticesEach, int trianglesEach);
    // From its values alone: every particle aged out after spawning ended,
    // else after a stop within its longest dietime, or without dietimes its
    // longest lifetime, or without lifetimes at the next step.
    bool fadeRule(int32_t& agedBy, int32_t& steps) const override;
    // The bursts' own generator as the current world left it: a save keeps
    // where it stood, so a loaded watched match draws on from there.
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
    // The tick the burst was made at, and the one a stopped burst ends at.
    int32_t startTick = 0;
    int32_t fadeEnd = 0;
    // The longest lifetime of the burst's values since it started.
    float longestLife = 0.0f;
    bool reserve(ParticleMesh* mesh, int count, ParticleMesh::Vertex** vertices, unsigned short** indices,
                 int* firstVertex);
    void drawRibbons(Camera* camera, ParticleMesh* mesh, const float* colour);
};
