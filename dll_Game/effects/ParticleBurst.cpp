/*
 * Runs a burst of particles as an effect. A prototype loaded from a file holds the settings, shape
 * and shader; its clones borrow shape and shader but own their particles. In each step move()
 * updates the living particles, takes in new ones as the mesh budget allows and renews the bounds.
 * isVisible() tests those bounds, and its result also decides how much the next move() updates.
 * draw() blends each particle's previous and current state into a mesh range it reserves.
 * shutDown() fixes the end tick once, and simulate() finishes the burst when the clock reaches it.
 */
#include "effects/ParticleBurst.h"

#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/Log.h"
#include "foundation/Random.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "world/World.h"
#include "graphics/Frustum.h"
#include "graphics/GeometryData.h"
#include "graphics/GraphicsObject.h"
#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"
#include "graphics/IRenderer.h"
#include "graphics/IShader.h"
#include "graphics/IShaderManager.h"
#include "graphics/ITextureManager.h"
#include "graphics/particles/ParticleMesh.h"
#include "graphics/shader/Parameter.h"
#include "view/Camera.h"
#include "view/particles/Particle.h"
#include "core/GameState.h"
#include "world/Entity.h"
#include "foundation/TextCut.h"
#include "graphics/physics/SimClock.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// What a burst shows depends on the camera (it moves only the particles
// in view), so it never draws from the rules' generator; each world starts
// it from the same seed, so a watched match shows the same after another
// one in the process.
const uint64_t DRAWING_SEED = 0xb0257;
Random& drawingRandom() {
    static Random random(DRAWING_SEED);
    static uint64_t world = 0;
    const World* w = World::current();
    // The serial number tells worlds apart even if a new one lands at the address of the old. The
    // reseeding happens at the first draw in the new world; without a world the sequence simply
    // goes on.
    if (w && w->getSerial() != world) {
        world = w->getSerial();
        random.setSeed(DRAWING_SEED);
    }
    return random;
}

// A debugging switch of the configuration, read once; a missing key reads
// as off and is logged once.
bool configSwitch(const char* key) {
    Framework* f = Framework::framework;
    CfgVar* v = f && f->config ? f->config->get(key) : nullptr;
    if (!v) {
        if (f && f->log)
            f->log->append("ParticleBurst: no \"%s\" in the configuration, taken as off\n", key);
        return false;
    }
    return v->getBool();
}

bool countParticles() {
    // The local static is what makes the switch be read once: a later change of the configuration
    // has no effect in this process.
    static const bool on = configSwitch("dbgCountParticles");
    return on;
}

void readFastUpdate() {
    static const bool on = configSwitch("dbgFastParticleUpdate");
    (void)on;
}

int currentTick() {
    return Framework::framework ? Framework::framework->getTickCount() : 0;
}

float timeInTick() {
    // Serves as the blend weight between a particle's previous and current state. Without a
    // framework it is 0, which shows the previous state.
    return Framework::framework ? Framework::framework->getTimeInTick() : 0.0f;
}

float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// The squared distance; callers take the root only where they need the length itself.
float distance2(const float* a, const float* b) {
    float d = 0;
    for (int k = 0; k < 3; ++k)
        d += (a[k] - b[k]) * (a[k] - b[k]);
    return d;
}

const Plane* frustum() {
    IRenderer* r = Framework::framework ? Framework::framework->renderer : nullptr;
    return r ? r->getFrustumPlanes() : nullptr;
}

// The technique of the burst's blend mode, when the shader has it.
void pickTechnique(IShader* shader, int blendMode) {
    // A mode outside the shader's techniques falls back to technique 0: with three techniques,
    // mode 2 is kept while 3 and -1 become 0.
    if (shader)
        shader->currentTechnique = blendMode >= 0 && blendMode < shader->techniqueCount ? blendMode : 0;
}

// The party colour of an owner (white without one).
void partyColour(int player, float* out) {
    // White is written first, so each of the checks below can simply give up and leave a valid
    // colour.
    out[0] = out[1] = out[2] = 1.0f;
    GameState* state = GameState::current();
    if (!state || player < 0 || player >= GameState::MAX_PARTIES)
        return;
    const int c = state->players[player].color;
    if (c >= 0 && c < GameState::MAX_COLORS)
        for (int k = 0; k < 3; ++k)
            out[k] = state->colors[c][k];
}

const float QUAD[4][3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
// The streak starts at the particle's position and runs along its local z axis from 0 to 1, so
// scaling z lengthens it in one direction only. With the corner order of QUAD_UV, the texture's u
// runs along its length.
const float STREAK[4][3] = {{-0.5f, 0, 0}, {-0.5f, 0, 1}, {0.5f, 0, 1}, {0.5f, 0, 0}};
const float QUAD_UV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Two triangles that share the diagonal from corner 0 to corner 2. Every quad written here lists
// its corners going round the edge, as this order expects.
const unsigned short QUAD_INDICES[6] = {0, 1, 2, 2, 3, 0};

// The burst's values at a level, as its advance levels them.
void levelBurst(Burst& b, float level) {
    // The fields are changed in place, so this works on a burst's own copy. A clone has to do it
    // again after taking over its parameters, since these can bring another level.
    for (Field& f : b.fields)
        f.levelAndModify(level);
    b.appliedLevel = (int32_t)level;
}

} // namespace

void* ParticleBurst::create(void* file) {
    ParticleBurst* b = new ParticleBurst;
    b->load(static_cast<File*>(file));
    // The cast to Effect* comes before the turn into void*, so the receiver must cast back to
    // Effect* and to no other type; the two addresses need not be equal.
    return static_cast<Effect*>(b);
}

ParticleBurst::~ParticleBurst() {
    // Each burst frees its own particles, but only the loaded prototype frees the shape and
    // shader. Clones keep plain pointers to them, so the prototype has to outlive its clones.
    for (Particle* p : particles)
        delete p;
    if (owner) {
        delete shape;
        delete shader;
    }
}

void ParticleBurst::load(File* file) {
    // For as long as this object lives, the burst's random draws come from the drawing generator.
    // move() and shutDown() do the same around their work.
    const Burst::RandomScope own(&drawingRandom());
    owner = true;
    const char* fileName = file ? file->getName() : "";
    char shapeName[NAME_SIZE] = "";
    if (file) {
        // Two optional lines may precede the values: the birth event, then a key with the shape's
        // name. A line that is neither is handed back so that burst.load() reads it as its first.
        const char* line = file->getLine(false);
        char key[EVENT_SIZE] = "", word[NAME_SIZE] = "";
        if (line && std::sscanf(line, "%63s %255s", key, word) >= 1 &&
            std::strcmp(key, "onBirthEvent") == 0) {
            onBirthEvent = true;
            TextCut::copy(birthEvent, sizeof birthEvent, word);
            line = file->getLine(false);
        }
        // Emptied because a line with fewer than two words would otherwise leave the event's words
        // standing.
        key[0] = word[0] = 0;
        if (line && std::strcmp(line, "}") != 0 && std::sscanf(line, "%63s %255s", key, word) == 2)
            TextCut::copy(shapeName, sizeof shapeName, word);
        else if (line)
            file->ungetLine();
        burst.load(file, LOAD_VALUES);
    } else {
        burst.init();
    }
    levelBurst(burst, burst.params.level);
    // File and shape name are joined, for example "smoke___puff", and the searches below look
    // through both. A match in either part is enough to set the flag.
    TextCut::format(name, sizeof name, "%s___%s", fileName, shapeName);
    trackVisibleSince = !std::strstr(name, "lightning");
    objective = std::strstr(name, "objective") != nullptr;
    // Without a shape name both shape and shader stay null; later code checks for that and uses
    // the quad's counts.
    if (!shapeName[0])
        return;
    char path[NAME_SIZE + 40];
    // Geometry 2 draws a mesh with the shape's own shader, so no separate shader is made for it.
    // The other kinds get the effect shader with a texture of that name.
    if (burst.flagsValue(Burst::GEOMETRY) == 2) {
        std::snprintf(path, sizeof path, "../data/resources/bodies/%s.gobj", shapeName);
        shape = GraphicsObject::create(path);
        shapeMesh = readShape(shape);
        return;
    }
    if (!IShaderManager::manager)
        return;
    shader = IShaderManager::manager->createShader("Effect", nullptr);
    if (!shader)
        return;
    std::snprintf(path, sizeof path, "../data/resources/bodies/%s.dds", shapeName);
    if (ITextureManager::manager) {
        ResourceHandle<ITexture> t = ITextureManager::manager->load(path, true, true);
        if (Parameter* p = shader->getParameter("colorMap"))
            shader->setTexture(p, t);
    }
    pickTechnique(shader, burst.flagsValue(Burst::BLEND_MODE));
}

Effect* ParticleBurst::clone(Entity*, const CarriedParams* carried) {
    ParticleBurst* c = new ParticleBurst;
    c->burst = burst;
    // The copied lists hold the prototype's pointers. Clearing drops them without deleting, so
    // that no particle ends up with two owners.
    c->burst.particles.clear();
    c->burst.infos.clear();
    // Without carried parameters the clone uses those of a fresh burst, not the prototype's. They
    // must be in place before levelBurst(), which reads the level from them.
    if (carried)
        c->params = *carried;
    c->burst.params = c->params;
    levelBurst(c->burst, c->params.level);
    // A range's base may be larger than its limit, so the longest life is the greater of the two.
    c->longestLife = std::max(c->burst.rangeBase(Burst::LIFETIME), c->burst.rangeLimit(Burst::LIFETIME));
    c->startTick = SimClock::tickCount();
    std::memcpy(c->name, name, sizeof name);
    c->trackVisibleSince = trackVisibleSince;
    c->onBirthEvent = onBirthEvent;
    std::memcpy(c->birthEvent, birthEvent, sizeof birthEvent);
    c->objective = objective;
    c->owner = false;
    // The event reports the prototype's size and lifetime, not the values just levelled for the
    // clone.
    if (onBirthEvent)
        gEventReactor.postEvent(birthEvent, EventData((double)burst.rangeBase(Burst::SIZE)),
                                EventData((double)burst.rangeBase(Burst::LIFETIME)));
    // A copy without an entity (a preview, a test) draws with the prototype's
    // picture too, never as bare white quads.
    c->shape = shape;
    c->shapeMesh = shapeMesh;
    c->shader = shape ? shape->shader() : shader;
    pickTechnique(c->shader, burst.flagsValue(Burst::BLEND_MODE));
    return c;
}

// A shape mesh is copied once a particle; without its geometry (headless)
// a quad stands in.
int ParticleBurst::verticesEach() const {
    // room(), reserve() and draw() all rely on this count and on trianglesEach(). If they
    // disagreed, vertices would be written past the reserved range.
    return shapeMesh ? int(shapeMesh->positions.size() / 3) : 4;
}

int ParticleBurst::trianglesEach() const {
    return shapeMesh ? int(shapeMesh->indices.size() / 3) : 2;
}

// The shape's positions, texture coordinates and triangles, read once from
// its geometry; none when it has no readable geometry or too much of it.
std::shared_ptr<const ParticleBurst::ShapeMesh> ParticleBurst::readShape(GraphicsObject* shape) {
    GeometryData* g = shape ? shape->getReadOnlyGeom() : nullptr;
    if (!g)
        return nullptr;
    VertexBuffer* positions = g->getVertexBuffer(VAREG_POSITION, 3, VATYPE_FLOAT);
    VertexBuffer* uv = g->getVertexBuffer(VAREG_TEX0, 2, VATYPE_FLOAT);
    IndexBuffer* triangles = g->getIndexBuffer();
    const int n = positions ? positions->getNumElements() : 0;
    const int t = triangles ? triangles->getNumElements() : 0;
    // A shape that exceeds the budget with a single particle could never be drawn, so it is turned
    // down and the quad stands in.
    if (n <= 0 || t <= 0 || n > VERTEX_BUDGET || t > TRIANGLE_BUDGET)
        return nullptr;
    auto m = std::make_shared<ShapeMesh>();
    m->positions.resize(size_t(n) * 3);
    m->texCoords.assign(size_t(n) * 2, 0.0f);
    m->indices.resize(size_t(t) * 3);
    if (!positions->getData(m->positions.data(), 0, n) || !triangles->getData(m->indices.data(), 0, t))
        return nullptr;
    // Texture coordinates are optional: if they are missing or their number differs from the
    // positions, the zeros from above remain.
    if (uv && uv->getNumElements() == n)
        uv->getData(m->texCoords.data(), 0, n);
    // One index beyond the vertices rejects the whole shape. draw() adds these indices to the
    // range's first vertex, so such an index would reach into vertices of another burst.
    for (unsigned short i : m->indices)
        if (i >= n)
            return nullptr;
    return m;
}

Random& ParticleBurst::lifeRandom() {
    return drawingRandom();
}

int ParticleBurst::room(int live, int v, int t) {
    // Also keeps the divisions below from dividing by zero. Of the two budgets, the tighter one
    // decides.
    if (v <= 0 || t <= 0)
        return 0;
    const int n = std::min((VERTEX_BUDGET - live * v) / v, (TRIANGLE_BUDGET - live * t) / t);
    return n <= 0 ? 0 : std::max(0, n - live);
}

bool ParticleBurst::fadeRule(int32_t& agedBy, int32_t& steps) const {
    auto longest = [this](int id) { return std::max(burst.rangeBase(id), burst.rangeLimit(id)); };
    // Whole ticks, rounded up and never below 1. The upper bound is applied before the cast,
    // because converting a float too large for int32_t is undefined. With ticks of 0.5 s, 0.7 s
    // becomes 2 ticks.
    auto ticksOf = [](float seconds) {
        const float t = std::ceil(seconds / SimClock::tickLength());
        return t < 1.0f ? 1 : t < 1000000.0f ? (int32_t)t : 1000000;
    };
    const float life = std::max(longestLife, longest(Burst::LIFETIME));
    // Spawning ends within its time after the longest start delay (from
    // the tick after the burst was made at the latest); with lifetimes
    // above 0 the last particle goes a lifetime later.
    agedBy = INT32_MAX;
    // With a negative spawn time or a lifetime that can be 0 or less, no tick can be named by
    // which the particles have aged away, so agedBy stays at INT32_MAX.
    const float spawnTime = burst.floatValue(Burst::SPAWN_TIME);
    if (spawnTime >= 0.0f &&
        std::min(burst.rangeBase(Burst::LIFETIME), burst.rangeLimit(Burst::LIFETIME)) > 0.0f) {
        float delay = 0.0f;
        for (float d : burst.delays)
            delay = std::max(delay, d);
        // With ticks of 0.5 s, a start at tick 100, a delay of 1 s, 2 s of spawning and a life of
        // 0.7 s, this gives 100 + 1 + 6 + 2 = 109.
        agedBy = startTick + 1 + ticksOf(delay + spawnTime) + ticksOf(life);
    }
    // A stop gives each particle its dietime from then on (plus 0.01 s);
    // without dietimes a particle keeps its lifetime, or without one it goes
    // at the next step.
    if (burst.rangeBase(Burst::DIETIME) >= 0.0f)
        steps = ticksOf(longest(Burst::DIETIME) + 0.01f);
    else if (burst.rangeBase(Burst::LIFETIME) > 0.0f)
        steps = ticksOf(life);
    else
        steps = 1;
    return true;
}

void ParticleBurst::simulate() {
    // The end goes by the clock and not by the particles left, as their number depends on the
    // camera and on the mesh budget. A burst that was never stopped is not finished here.
    if (stopped && SimClock::tickCount() >= fadeEnd)
        state = FINISHED;
}

void ParticleBurst::move() {
    const Burst::RandomScope own(&drawingRandom());
    readFastUpdate();
    const int method = burst.flagsValue(Burst::TRANSLATION_METHOD);
    // The bounds only say where to look for the particles when drawing.
    if (method == 0 || method == 1) {
        float c[3];
        if (Burst::getPosition(burst.flagsValue(Burst::SRC_LOCATION), 1, burst.params, c, 0))
            std::copy(c, c + 3, bounds.centre);
    }
    if (!particles.empty()) {
        // Once the burst is no longer running, another removal mode applies than the one for dying
        // particles.
        const Burst::RemovalMode removal = state != RUNNING ? Burst::RemovalMode(2) : Burst::REMOVE_DYING;
        // drawn comes from the last isVisible(): particles out of sight keep moving, but their
        // looks are not worked out.
        const Burst::UpdateMode mode = drawn ? Burst::MOVE_AND_LOOKS : Burst::MOVE_ONLY;
        const int removed = burst.update((int)particles.size(), particles.data(), particleInfos.data(), mode,
                                         removal, burst.tagSources, burst.sourceCount, removedPerSource,
                                         nullptr, method == Particle::POINT_BOUND ? &bounds : nullptr);
        // The survivors have to stand at the front, since the tail is cut off. Both lists shrink
        // by the same number, because entry i of one describes particle i of the other. resize()
        // itself deletes no particle.
        particles.resize(particles.size() - (size_t)removed);
        particleInfos.resize(particleInfos.size() - (size_t)removed);
    }
    // New particles join after the update, so they are not updated in the same step in which they
    // are born.
    if (burst.state != Burst::FINISHED && !stopped) {
        burst.advance(lastPerSource);
        const int live = (int)particles.size();
        // an idle engine keeps its emitter's time but shows nothing
        const int take = engineLevel == ENGINE_IDLE ? 0
                                                    : std::min((int)burst.particles.size(),
                                                               room(live, verticesEach(), trianglesEach()));
        // Ownership passes over here. With ten new particles and room for six, the first six are
        // taken and the other four deleted, since clearing the pointer list below would not free
        // them.
        for (int i = 0; i < (int)burst.particles.size(); ++i) {
            if (i < take) {
                particles.push_back(burst.particles[(size_t)i]);
                particleInfos.push_back(burst.infos[(size_t)i]);
            } else {
                delete burst.particles[(size_t)i];
            }
        }
        burst.particles.clear();
        burst.infos.clear();
    }
    if (!particles.empty()) {
        // The sphere spans the way of the source within the tick: the middle of its two positions
        // and half their distance. From (0, 0, 0) to (6, 0, 0) that is centre (3, 0, 0) and radius
        // 3.
        if (method == 0 || method == 1) {
            float a[3], b[3];
            const CarriedParams& p = burst.params;
            Burst::getPosition(burst.flagsValue(Burst::SRC_LOCATION), 0, p, a, 0);
            Burst::getPosition(burst.flagsValue(Burst::SRC_LOCATION), 1, p, b, 0);
            for (int k = 0; k < 3; ++k)
                bounds.centre[k] = (a[k] + b[k]) * 0.5f;
            bounds.radius = std::sqrt(distance2(a, b)) * 0.5f;
        } else if (Entity* carrier = Burst::getEntity(burst.flagsValue(Burst::SRC_LOCATION), burst.params)) {
            carrier->getPosition(bounds.centre, 1);
            // A radius below 0 stands for no known limit, and isVisible() then skips its distance
            // and frustum tests.
            if (burst.maxLocRadius < 0)
                bounds.radius = -1.0f;
            else
                bounds.radius = burst.maxLocRadius +
                                (burst.flagsValue(Burst::SIZE_RELATIVE) != 0 ? carrier->getRadius() : 0.0f);
        }
    }
    peakCount = std::max(peakCount, (int32_t)particles.size());
    if (countParticles() && Framework::framework && Framework::framework->log)
        Framework::framework->log->append("particles %s: %d\n", name, (int)particles.size());
}

void ParticleBurst::advance() {
    for (Particle* p : particles)
        p->advance();
}

void ParticleBurst::shutDown() {
    // A second call must not push fadeEnd further away, so only the first one counts.
    if (stopped)
        return;
    stopped = true;
    // Taken again because the ranges may have changed since clone(); a longer life seen earlier is
    // kept, as older particles may still have it.
    longestLife =
        std::max(longestLife, std::max(burst.rangeBase(Burst::LIFETIME), burst.rangeLimit(Burst::LIFETIME)));
    int32_t agedBy = 0, steps = 1;
    fadeRule(agedBy, steps);
    // Effect::owner is the entity carrying the effect; the plain name owner means this class's
    // flag for owning shape and shader. Without an entity the present tick is the starting point.
    const int32_t first = Effect::owner ? Effect::owner->nextEffectsStep() : SimClock::tickCount();
    fadeEnd = Entity::fadeEndOf(first, agedBy, steps);
    const Burst::RandomScope own(&drawingRandom());
    burst.stop((int)particles.size(), particles.data(), particleInfos.data());
}

void ParticleBurst::isVisible(const float* camera) {
    drawn = true;
    // With a spread, draw() wraps the particles around the camera, so the bounds say nothing about
    // where they appear and the burst counts as visible.
    if (burst.floatValue(Burst::SPREAD) == 0.0f) {
        if (particles.empty() || bounds.radius == 0.0f) {
            drawn = false;
        } else if (bounds.radius > 0.0f) {
            Bounds b = bounds;
            if (burst.flagsValue(Burst::TRANSLATION_METHOD) == Particle::POINT_BOUND) {
                float a[3], c[3];
                Burst::getPosition(burst.flagsValue(Burst::SRC_LOCATION), 0, burst.params, a, 0);
                Burst::getPosition(burst.flagsValue(Burst::SRC_LOCATION), 1, burst.params, c, 0);
                // The centre is blended to the moment of the frame, the same way draw() places the
                // particles.
                for (int k = 0; k < 3; ++k)
                    b.centre[k] = lerp(a[k], c[k], timeInTick());
            }
            // The cutoff is a ratio of radius to distance, compared in squares. A radius of 2 at
            // distance 100 gives 0.02, so a cutoff of 0.05 hides the burst. The check for d2
            // avoids dividing by zero when the camera sits at the centre.
            const float cutoff = burst.floatValue(Burst::DISTANCE_CUTOFF);
            const float d2 = distance2(b.centre, camera);
            if (cutoff != 0.0f && d2 > 0.0f && cutoff * cutoff > b.radius * b.radius / d2)
                drawn = false;
            const Plane* planes = frustum();
            if (drawn && planes && sphereInFrustum(b, planes) == 2)
                drawn = false;
        }
    }
    // The tick is noted only on the change from hidden to visible, so it stays fixed while the
    // burst remains in view.
    if (!visibleLastCall && drawn && trackVisibleSince)
        visibleSinceTick = currentTick();
    visibleLastCall = drawn;
}

void ParticleBurst::draw(Camera* camera, ParticleMesh* mesh) {
    if (particles.empty() || !mesh || !camera)
        return;
    const int count = std::min((int)particles.size(), (int)MAX_DRAWN);
    float colour[3] = {1, 1, 1};
    // The first particle's colour mode holds for the whole burst: 1 takes the party colour of the
    // parent entity's player, 2 each particle's own colour, and anything else stays white.
    const Particle& first = *particles[0];
    if (first.color == 1) {
        Entity* e = Burst::getEntity(Burst::PARENT_ENTITY, first.params);
        partyColour(e ? e->getPlayer() : -1, colour);
    }
    // Ribbons reserve their own range, so this branch must come before the reservation below;
    // otherwise two ranges would be opened.
    if (burst.flagsValue(Burst::GEOMETRY) == 1) {
        drawRibbons(camera, mesh, colour);
        return;
    }
    ParticleMesh::Vertex* vertices = nullptr;
    unsigned short* indices = nullptr;
    int firstVertex = 0;
    if (!reserve(mesh, count, &vertices, &indices, &firstVertex))
        return;
    float cam[3], right[3], up[3], back[3];
    camera->pose.interpPosition(cam);
    camera->interpCoordSystem(right, up, back);
    const float f = timeInTick();
    const bool streak = burst.flagsValue(Burst::GEOMETRY) == 3;
    // If the shape could not be read, this is null and the particles become quads. verticesEach()
    // looks at the same pointer, so the counts still fit.
    const ShapeMesh* mesh3 = burst.flagsValue(Burst::GEOMETRY) == 2 ? shapeMesh.get() : nullptr;
    const int nv = verticesEach(), ni = 3 * trianglesEach();
    const float spread = burst.floatValue(Burst::SPREAD);
    int written = 0;
    // One pass for each source keeps the particles of a source next to each other in the mesh.
    // Without sources there is still one pass, which takes them all.
    const int groups = std::max(1, burst.sourceCount);
    for (int g = 0; g < groups; ++g) {
        for (int i = 0; i < count; ++i) {
            if (groups > 1 && particleInfos[(size_t)i].sourceIndex != g)
                continue;
            if (groups == 1 && g > 0)
                continue;
            const Particle& p = *particles[(size_t)i];
            float pos[3];
            for (int k = 0; k < 3; ++k)
                pos[k] = lerp(p.previous->position[k], p.current->position[k], f);
            float opacity = lerp(p.previous->opacity, p.current->opacity, f);
            if (spread != 0.0f) {
                // Moves each coordinate by whole multiples of spread until it lies within half a
                // spread of the camera. With spread 100 and the camera at 0, 130 becomes 30 and
                // 170 becomes -30.
                for (int k = 0; k < 3; ++k)
                    pos[k] -= spread * std::round((pos[k] - cam[k]) / spread);
                if (burst.yesNo(Burst::SPREAD_FADING)) {
                    const float d = std::sqrt(distance2(pos, cam));
                    // A parabola that hides the jump at the wrap: with spread 100, opacity is full
                    // at distance 25 and falls to 0 at the camera and from 50 onwards.
                    const float x = 2.0f * std::min(d / (spread * 0.5f), 1.0f) - 1.0f;
                    opacity *= 1.0f - x * x;
                }
            }
            float size = std::max(0.0f, lerp(p.previous->size, p.current->size, f));
            float length = lerp(p.previous->length, p.current->length, f);
            // The size grows with a power of the distance, which offsets the shrinking by
            // perspective; at 1 it stays about the same on screen. At distance 9 and power 0.5 it
            // triples. Stretch kind 2 keeps its length unscaled.
            if (p.distanceScaling > 0.0f) {
                const float s = std::pow(std::sqrt(distance2(pos, cam)), p.distanceScaling);
                size *= s;
                if (p.stretch != 2)
                    length *= s;
            }
            float r[3], u[3], z[3];
            // Kind 2 takes over the camera's axes and so always faces the viewer. Other kinds use
            // the current orientation, which is not blended between ticks.
            if (p.facingKind == 2) {
                std::copy(right, right + 3, r);
                std::copy(up, up + 3, u);
                std::copy(back, back + 3, z);
            } else {
                Quaternion q = p.current->orientation;
                axesOf(q, r, u, z);
            }
            const float frames = (float)std::max(1, p.texNumFrames);
            const float variants = (float)std::max(1, p.texNumVariants);
            // Rounded down to a whole frame so that the picture switches instead of sliding across
            // two frames.
            const float frame = std::floor(lerp(p.previous->texOffset, p.current->texOffset, f));
            ParticleMesh::Vertex* out = vertices + written * nv;
            for (int c = 0; c < nv; ++c) {
                const float* corner = mesh3 ? &mesh3->positions[size_t(c) * 3] : (streak ? STREAK : QUAD)[c];
                const float x = corner[0] * size, y = corner[1] * size;
                const float zz = corner[2] * (p.stretch ? length : size);
                // The offset goes along the camera's own axis, so it mainly changes what covers
                // what and hardly the place on screen.
                for (int k = 0; k < 3; ++k)
                    out[c].position[k] = pos[k] + r[k] * x + u[k] * y + z[k] * zz + back[k] * p.zOffset;
                out[c].color[0] = first.color == 2 ? p.colorR : colour[0];
                out[c].color[1] = first.color == 2 ? p.colorG : colour[1];
                out[c].color[2] = first.color == 2 ? p.colorB : colour[2];
                out[c].color[3] = opacity;
                if (mesh3) {
                    // meshes keep their own texture coordinates
                    out[c].texCoords[0] = mesh3->texCoords[size_t(c) * 2];
                    out[c].texCoords[1] = mesh3->texCoords[size_t(c) * 2 + 1];
                } else {
                    // Frames lie side by side and variants one above the other. Frame 2 of 4
                    // covers u from 0.5 to 0.75, and variant 1 of 2 covers v from 0.5 to 1.
                    out[c].texCoords[0] = (QUAD_UV[c][0] + frame) / frames;
                    out[c].texCoords[1] = (QUAD_UV[c][1] + p.texVariant) / variants;
                }
            }
            // Indices count from the start of the shared mesh, hence firstVertex. With firstVertex
            // 100 and three quads written, the next one uses 112, 113, 114, 114, 115, 112.
            for (int k = 0; k < ni; ++k)
                indices[written * ni + k] =
                    (unsigned short)(firstVertex + written * nv +
                                     (mesh3 ? mesh3->indices[size_t(k)] : QUAD_INDICES[k]));
            ++written;
        }
    }
    mesh->endUpdate();
}

// The mesh's range for count particles; an overflow draws nothing and is
// logged once per burst (a message box every frame would stop the game).
bool ParticleBurst::reserve(ParticleMesh* mesh, int count, ParticleMesh::Vertex** vertices,
                            unsigned short** indices, int* firstVertex) {
    const int v = verticesEach(), t = trianglesEach();
    int firstTriangle = 0;
    mesh->beginUpdate(shader, count * v, count * t, vertices, indices, firstVertex, &firstTriangle);
    // A null vertex pointer is the sign that the mesh has no room. On false the callers return at
    // once, without endUpdate().
    if (*vertices)
        return true;
    if (!overflowLogged && Framework::framework && Framework::framework->log)
        Framework::framework->log->append(
            "Particle mesh buffer overflow: %s\nNum particles : %d\nNum vertices : "
            "%d\nNum indices : %d\n",
            name, count, count * v, count * t * 3);
    overflowLogged = true;
    return false;
}

void ParticleBurst::drawRibbons(Camera* camera, ParticleMesh* mesh, const float* colour) {
    const int count = std::min((int)particles.size(), (int)MAX_DRAWN);
    ParticleMesh::Vertex* vertices = nullptr;
    unsigned short* indices = nullptr;
    int firstVertex = 0;
    if (!reserve(mesh, count, &vertices, &indices, &firstVertex))
        return;
    float cam[3];
    camera->pose.interpPosition(cam);
    const float f = timeInTick();
    // A source with n particles gives n - 1 quads, so fewer are written than reserved. Ten
    // particles from two sources of five fill 8 of 10 quads; the loop at the end points the other
    // two at a single vertex, which leaves them without area.
    int written = 0;
    const int groups = std::max(1, burst.sourceCount);
    for (int g = 0; g < groups; ++g) {
        // Starts empty for each source, so that the last particle of one ribbon is not joined to
        // the first of the next; the texture position begins again too.
        const Particle* previous = nullptr;
        float from[3] = {0, 0, 0}, u0 = 0;
        for (int i = 0; i < count; ++i) {
            if (groups > 1 && particleInfos[(size_t)i].sourceIndex != g)
                continue;
            const Particle& p = *particles[(size_t)i];
            float pos[3];
            for (int k = 0; k < 3; ++k)
                pos[k] = lerp(p.previous->position[k], p.current->position[k], f);
            const float half = 0.5f * std::max(0.0f, lerp(p.previous->size, p.current->size, f));
            // Each segment advances the texture by 1 / texSize: a texSize of 4 shows a quarter of
            // the picture. The lower bound avoids a division by zero.
            const float u1 = u0 + 1.0f / std::max(0.0001f, p.texSize);
            if (previous) {
                // across the segment and the line of sight
                float along[3], sight[3], side[3];
                for (int k = 0; k < 3; ++k) {
                    along[k] = pos[k] - from[k];
                    sight[k] = cam[k] - pos[k];
                }
                // The cross product is at right angles to both the segment and the line of sight,
                // which turns the flat side of the ribbon to the camera. It is then scaled to half
                // the width.
                side[0] = along[1] * sight[2] - along[2] * sight[1];
                side[1] = along[2] * sight[0] - along[0] * sight[2];
                side[2] = along[0] * sight[1] - along[1] * sight[0];
                const float l = std::sqrt(side[0] * side[0] + side[1] * side[1] + side[2] * side[2]);
                // The length is 0 when the segment points straight at the camera or both ends
                // coincide. side then stays zero and the quad has no width.
                if (l > 0)
                    for (float& s : side)
                        s *= half / l;
                ParticleMesh::Vertex* out = vertices + written * 4;
                // The corners go round the quad: both sides of the old end, then both sides of the
                // new one in reverse. Corners 0 and 3 lie on the same edge and therefore share v =
                // 0.
                const float* ends[4] = {from, from, pos, pos};
                const float signs[4] = {-1, 1, 1, -1};
                const float us[4] = {u0, u0, u1, u1};
                const float opacity = lerp(p.previous->opacity, p.current->opacity, f);
                for (int c = 0; c < 4; ++c) {
                    for (int k = 0; k < 3; ++k)
                        out[c].position[k] = ends[c][k] + signs[c] * side[k];
                    for (int k = 0; k < 3; ++k)
                        out[c].color[k] = colour[k];
                    out[c].color[3] = opacity;
                    out[c].texCoords[0] = us[c];
                    out[c].texCoords[1] = c == 0 || c == 3 ? 0.0f : 1.0f;
                }
                for (int k = 0; k < 6; ++k)
                    indices[written * 6 + k] = (unsigned short)(firstVertex + written * 4 + QUAD_INDICES[k]);
                ++written;
                u0 = u1;
            }
            previous = &p;
            std::copy(pos, pos + 3, from);
        }
    }
    // unused quads of the range collapse to nothing
    for (int i = written; i < count; ++i)
        for (int k = 0; k < 6; ++k)
            indices[i * 6 + k] = (unsigned short)firstVertex;
    mesh->endUpdate();
}
