#pragma once

#include "foundation/MRefCount.h"
#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"

#include <list>

class GraphicsObject;
class Parameter;

// One technique by name: the renderer keeps what it builds of it with the
// definition, shared by every instance. Copied bytewise.
struct TechniqueDesc {
    enum { NAME_SIZE = 64 };
    char name[NAME_SIZE];
};
static_assert(sizeof(TechniqueDesc) == 64, "technique records are their names");

// One pass as the renderer describes it. Copied bytewise.
struct PassDesc {
    unsigned char data[68];
};

// A drawable shader made by the renderer from a shader definition
// (graphics/shader/ShaderDef.h), shared by reference count. The engine and
// the game look parameters up by name or index and pick a technique; the
// renderer applies the current technique's passes when it draws.
class IShader : public MCore::MRefCount {
public:
    enum { MAX_TECHNIQUES = 8 };

    IShader();
    ~IShader() override;

    // Null when there is no parameter of that name.
    virtual Parameter* getParameter(const char* name) = 0;
    // Null unless 0 <= index < parameterCount.
    virtual Parameter* getParameter(int index) = 0;
    // Appends the parameters of a ParameterType.
    virtual void listParameters(int type, std::list<Parameter*>& out) = 0;
    // A new shader of the same definition for another graphics object.
    virtual IShader* instance(GraphicsObject* owner) = 0;
    virtual void setTexture(Parameter* parameter, ResourceHandle<ITexture> texture) = 0;
    // Loads a texture by name for the parameter; the number is a hint for the
    // renderer (10 for normal maps, 100 for lookup tables, else 0).
    virtual void loadTexture(Parameter* parameter, const char* name, float hint) = 0;

    // Animates the parameters by the renderer's last frame time and the
    // system time; the renderer calls it once a frame.
    virtual void update();
    // The animation step itself, with the times given.
    void animate(float frameTime, float systemTime);

    // No range check: i must be below MAX_TECHNIQUES.
    TechniqueDesc* getTechniqueDesc(int i) { return &techniques[i]; }
    // The first of the first techniqueCount with that name, else null.
    TechniqueDesc* getTechniqueDesc(const char* name);
    // The first technique with that name; technique 0 when none has it.
    void setTechnique(const char* name);

    int parameterCount = 0;
    int techniqueCount = 0;
    TechniqueDesc techniques[MAX_TECHNIQUES];
    int currentTechnique = 0;
};
