#pragma once

#include <string>

// The numeric codes shader files' words stand for. The renderer reads these
// codes from the definitions; the parser turns words into them here.

// The types of parameters and annotations.
enum ParameterType {
    PT_NONE = 0,
    PT_BOOL = 1,
    PT_FLOAT = 2,
    PT_VECTOR = 3,
    PT_MATRIX = 4,
    PT_TEXTURE = 5,
    PT_STRING = 6,
};

// What the renderer feeds a parameter from (0: nothing).
enum ParamSemantic {
    PS_NONE = 0,
    PS_AMBIENT = 1,
    PS_DIFFUSE = 2,
    PS_SPECULAR = 3,
    PS_POSITION = 4,
    PS_TIMER = 5,
    PS_TIME = 6,
    PS_LIGHT = 7,
};

using ShaderTexType = int;

namespace shadercodes {

enum {
    SHADE_SMOOTH = 4,
    SHADE_FLAT = 5,
    FILL_SOLID = 6,
    FILL_WIREFRAME = 7,
    FILL_POINT = 8,
    FACE_CW = 9,
    FACE_CCW = 10,
    CMP_NEVER = 11,    // .. CMP_ALWAYS 18
    BLEND_ZERO = 19,   // .. BLEND_ALPHA_SATURATE 28
    STENCIL_KEEP = 29, // Replace 30, Incr 31, Decr 32, Invert 33
    FILTER_NEAREST = 32,
    FILTER_LINEAR = 33,
    FILTER_BILINEAR = 34,
    FILTER_TRILINEAR = 35,
    SOURCE_DEFAULT = 16,
    SOURCE_CONST = 18,
    SOURCE_PREVIOUS = 19,
    SOURCE_DIFFUSE = 20,
    SOURCE_SPECULAR = 21,
    SOURCE_TEX0 = 22,
    OPERAND_COLOR = 48,
    OPERAND_ONE_MINUS_COLOR = 49,
    OPERAND_ALPHA = 50,
    OPERAND_ONE_MINUS_ALPHA = 51,
    WRAP_CLAMP = 48,
    WRAP_REPEAT = 49,
    WRAP_CLAMP_TO_EDGE = 50,
};

// -1 for a word missing from its table, unless said otherwise.
int comparison(const std::string& word);
int blendFactor(const std::string& word);
int stencilOp(const std::string& word);
int shadeMode(const std::string& word);
int cullFace(const std::string& word);
int fillMode(const std::string& word);
// FILTER_NEAREST for an unknown word.
int textureFilter(const std::string& word);
// 0 for an unknown word.
int combinerOp(const std::string& word);
// SOURCE_DEFAULT for an unknown word; "texN" is SOURCE_TEX0 + N.
int combinerSource(const std::string& word);
// 0 for an unknown word.
int texGenMode(const std::string& word);
// 0 for an unknown word.
int paramFunction(const std::string& word);
// Compared with case: "SAmbient" is 1, "SAMBIENT" 0.
int semantic(const std::string& word);
// -1 for a register without a code.
int streamRegister(const std::string& word);

} // namespace shadercodes
