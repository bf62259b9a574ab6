#pragma once

// The root object of the engine.
//
// Exactly one Framework exists while the system runs, reachable everywhere
// through Framework::framework from the first step of its constructor to the
// last step of its destructor. It is built from the configuration file
// ("Game.cfg" when the file server finds it, else "../data/Demo.cfg"), opens
// the log, indexes the archives, and creates the messenger, the platform
// object, the class registry, the simulation's random generator (seed 7813)
// and, when "rtProfiling" is set, the profiler. The game flow fills in the
// renderer, the sound back-end, the world, the order record and the engine
// state later; the game module sets the network session.
//
// It carries the simulation clock: the tick count, the tick length (1/15 s,
// never changed), the time in tick (the interpolation factor, 0 to 1) and the
// frame count.
//
// Ownership: it deletes the messenger, the random generator, the profiler,
// the font manager, the platform object and the configuration. It leaves the
// log open, the class registry alive and what the game flow creates to the
// game flow. Main thread only; the members are public and read directly.

class Log;
class Config;
class ISystem;
class ObjectFactory;
class IRenderer;
class Messenger;
class World;
class ClientSession;
class OrderReplay;
class Random;
class RTProfiler;
class SoundManager;
class GameFlow;
class EngineState;

class Framework {
public:
    // Builds the framework from the configuration file at path.
    explicit Framework(const char* path);
    virtual ~Framework();
    Framework(const Framework&) = delete;
    Framework& operator=(const Framework&) = delete;

    // False in the engine; the game module may save its order record.
    virtual bool saveOrderReplay();

    int getTickCount() const { return tickCount; }
    float getTickLength() const { return tickLength; }
    float getTimeInTick() const { return timeInTick; }
    bool getEditMode() const { return editMode; }

    // The seed of the simulation's random generator at start-up.
    static const unsigned long long RANDOM_SEED = 7813;
    // The bit pattern of the tick length, 1/15 second as a float.
    static constexpr unsigned TICK_LENGTH_BITS = 0x3D888889u;

    static Framework* framework;

    Log* log;
    Config* config;
    ISystem* system;
    ObjectFactory* objectFactory;
    IRenderer* renderer;
    Messenger* messenger;
    World* world;
    char worldName[100];
    char worldFolder[300];
    ClientSession* session;
    OrderReplay* orderReplay;
    Random* random;
    RTProfiler* profiler;
    SoundManager* soundManager;
    GameFlow* gameFlow;
    EngineState* engineState;
    int flushing;
    int frameCount;
    int tickCount;
    float tickLength;
    float timeInTick;
    bool editMode;
    // False where no one watches (a headless match, a dedicated host): the
    // frame's own work and the world's presentation pass (particles) are
    // left out. The simulation is the same either way.
    bool presentation = true;
};
