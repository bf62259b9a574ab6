#pragma once

#include "graphics/shader/Annotation.h"
#include "graphics/shader/RenderState.h"

#include <string>
#include <vector>

// The records one pass of a shader file builds; the renderer reads their codes
// (graphics/shader/ShaderCodes.h) to set up its state.

// One vertex stream: which attribute registers its elements feed and with how
// many components each.
struct StreamMapDef {
    enum { MAX_ELEMENTS = 16 };
    struct Element {
        int reg = -1;
        int components = 1;
        int reserved = -1;
    };
    int elementCount = 0;
    Element elements[MAX_ELEMENTS];
};

struct ProgramDef {
    enum Kind { FIXED_FUNCTION = 0, VERTEX = 1, FRAGMENT = 2 };
    int kind = FIXED_FUNCTION;
    std::string language;
    std::string profile;
    // Names the compiled program among all shaders.
    std::string id;
    // The program's parameter names, each followed by a blank.
    std::string paramList;
    std::string source;
    bool fromFile = false;
    std::vector<Annotation> annotations;
};

struct TextureDef {
    std::string parameterName;
    int unit = 0;
    int coordIndex = -1;
    int filter = 35;
    int wrapS = 48;
    int wrapT = 48;
    int wrapR = 48;
    int wrapQ = 48;
    float anisotropy = 1.0f;
    float lodBias = 0.0f;
};

// A texture combiner: {operation, (source, operand) x 3, scale}.
struct Combiner {
    int operation = 0;
    int source0 = 0;
    int operand0 = 0;
    int source1 = 0;
    int operand1 = 0;
    int source2 = 0;
    int operand2 = 0;
    float scale = 0.0f;
};

struct TexEnvState {
    TexEnvState();
    int unit = 0;
    float constColor[4] = {0, 0, 0, 1};
    Combiner rgb;
    Combiner alpha;
    int constColorParam = -1;
};

struct TexGenState {
    int unit = 0;
    int mode[4] = {0, 0, 0, 0};
};

struct TexMatTransform {
    int unit = 0;
    float translate[2] = {0, 0};
    int reserved0 = 0;
    float rotation[2] = {0, 0};
    int reserved1 = 0;
    float scale[3] = {1, 1, 1};
    int translateParam = -1;
    int rotateParam = -1;
    int scaleParam = -1;
    int reserved2 = -1;
};

struct PassDef {
    enum { MAX_STREAM_MAPS = 8, MAX_TEXTURES = 16, MAX_TEXENV = 16 };

    // Back to a fresh pass for the next one parsed. The stream-map and
    // texture-environment records keep their contents; their counts drop.
    void reset();

    std::string name;
    RenderState renderState;
    int streamMapCount = 0;
    StreamMapDef streamMaps[MAX_STREAM_MAPS];
    ProgramDef vertexProgram;
    ProgramDef fragmentProgram;
    TextureDef textures[MAX_TEXTURES];
    int textureCount = 0;
    TexEnvState texEnv[MAX_TEXENV];
    int texEnvCount = 0;
    std::vector<TexMatTransform> texMatrices;
    std::vector<TexGenState> texGens;
    std::vector<Annotation> annotations;
};

// The renderer reads these records word by word.
static_assert(sizeof(StreamMapDef) == 4 * (1 + 3 * StreamMapDef::MAX_ELEMENTS), "a stream map is 49 words");
static_assert(sizeof(TexEnvState) == 4 * 22, "a texture environment is 22 words");
static_assert(sizeof(TexGenState) == 4 * 5, "a coordinate generation is 5 words");
static_assert(sizeof(TexMatTransform) == 4 * 14, "a texture matrix transform is 14 words");
