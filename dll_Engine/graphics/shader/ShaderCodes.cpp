/*
 * Turns the words of shader files into the numeric codes the renderer reads. Most functions pass a
 * word to one linear search over a small table, without regard to case, and choose the answer for
 * a word that isn't found. Texture units, numbered attributes and texture coordinates are computed
 * from the digit in the word instead, and parameter semantics are compared with case. Nothing here
 * keeps state between calls.
 */
#include "graphics/shader/ShaderCodes.h"

#include <cctype>
#include <cstdlib>

namespace shadercodes {

namespace {

// Compares the first n characters (all when n is 0) without regard to case.
bool sameWord(const char* a, const char* b, size_t n = 0) {
    // With n at 0 the loop has no bound and stops at the first difference or at the end of both
    // words. The difference test comes first, so a zero in a means b ends there too.
    for (size_t i = 0; n == 0 || i < n; ++i) {
        // tolower is defined for unsigned char values and EOF, while a plain char may be negative,
        // hence the casts.
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
        if (!a[i])
            return true;
    }
    return true;
}

struct Code {
    const char* word;
    int code;
};

// Taking the table by reference lets the compiler deduce its length, so a new row needs no count
// changed. The first matching row wins.
template <size_t N> int lookup(const Code (&table)[N], const std::string& word, int other) {
    for (const Code& c : table)
        if (sameWord(c.word, word.c_str()))
            return c.code;
    return other;
}

const Code COMPARISONS[] = {{"Never", 11},   {"Less", 12},     {"LEqual", 13}, {"Equal", 14},
                            {"Greater", 15}, {"NotEqual", 16}, {"GEqual", 17}, {"Always", 18}};
const Code BLEND_FACTORS[] = {{"Zero", 19},
                              {"One", 20},
                              {"SrcColor", 21},
                              {"DstColor", 22},
                              {"OneMinusDstColor", 23},
                              {"SrcAlpha", 24},
                              {"OneMinusSrcAlpha", 25},
                              {"DstAlpha", 26},
                              {"OneMinusDstAlpha", 27},
                              {"AlphaSaturate", 28}};
// Codes are unique within a table, not across tables: 32 is Decr here and nearest among the
// filters, while Zero shares 19 with the blend factor.
const Code STENCIL_OPS[] = {{"Keep", 29}, {"Zero", 19}, {"Replace", 30},
                            {"Incr", 31}, {"Decr", 32}, {"Invert", 33}};
// Two words for one code: Gouraud and Smooth both give 4.
const Code SHADE_MODES[] = {{"Gouraud", 4}, {"Smooth", 4}, {"Flat", 5}};
const Code CULL_FACES[] = {{"CW", 9}, {"CCW", 10}};
const Code FILL_MODES[] = {{"Solid", 6}, {"Wireframe", 7}, {"Point", 8}};
const Code FILTERS[] = {{"nearest", 32}, {"linear", 33}, {"bilinear", 34}, {"trilinear", 35}};
const Code COMBINER_OPS[] = {{"replace", 1}, {"modulate", 2}, {"add", 3},  {"addsigned", 4},
                             {"interp", 5},  {"subtract", 6}, {"dot3", 7}, {"dot3_rgba", 8}};
const Code SOURCES[] = {{"const", 18}, {"previous", 19}, {"diffuse", 20}, {"specular", 21}};
const Code TEXGENS[] = {
    {"object_linear", 1}, {"eye_linear", 2}, {"sphere_map", 3}, {"reflection_map", 4}, {"normal_map", 5}};
const Code FUNCTIONS[] = {
    {"FSin", 6}, {"FTriangle", 7}, {"FSquare", 8}, {"FSawtooth", 9}, {"FInverseSawtooth", 10}};
// Only the registers with fixed names; ATTRn and TEXCOORDn are worked out in streamRegister().
const Code REGISTERS[] = {{"POSITION", 0}, {"WEIGHT", 1}, {"NORMAL", 2},   {"COLOR0", 3},
                          {"COLOR1", 4},   {"FOGC", 5},   {"TANGENT", 14}, {"BINORMAL", 15}};

} // namespace

int comparison(const std::string& w) {
    return lookup(COMPARISONS, w, -1);
}
int blendFactor(const std::string& w) {
    return lookup(BLEND_FACTORS, w, -1);
}
int stencilOp(const std::string& w) {
    return lookup(STENCIL_OPS, w, -1);
}
int shadeMode(const std::string& w) {
    return lookup(SHADE_MODES, w, -1);
}
int cullFace(const std::string& w) {
    return lookup(CULL_FACES, w, -1);
}
int fillMode(const std::string& w) {
    return lookup(FILL_MODES, w, -1);
}
int textureFilter(const std::string& w) {
    return lookup(FILTERS, w, FILTER_NEAREST);
}
int combinerOp(const std::string& w) {
    return lookup(COMBINER_OPS, w, 0);
}
int texGenMode(const std::string& w) {
    return lookup(TEXGENS, w, 0);
}
int paramFunction(const std::string& w) {
    return lookup(FUNCTIONS, w, 0);
}

// "TEX3" gives 22 + 3 = 25. A longer word such as "TEX10" fails the length test and, being in no
// table, gives SOURCE_DEFAULT.
int combinerSource(const std::string& w) {
    // The scanner lets "TEX0" through in any case; every spelling names the
    // same texture unit.
    if (w.size() == 4 && sameWord(w.c_str(), "tex", 3) && w[3] >= '0' && w[3] <= '9')
        return SOURCE_TEX0 + (w[3] - '0');
    return lookup(SOURCES, w, SOURCE_DEFAULT);
}

// The answer is the position in NAMES plus one, so the names must stay in the order of
// ParamSemantic: "Timer" is at 4 and gives PS_TIMER, 5.
int semantic(const std::string& w) {
    static const char* const NAMES[] = {"SAmbient", "SDiffuse", "SSpecular", "SPosition",
                                        "Timer",    "Time",     "SLight"};
    for (int i = 0; i < 7; ++i)
        if (w == NAMES[i])
            return i + 1;
    return PS_NONE;
}

// "ATTR12" gives 12 and "TEXCOORD3" gives 8 + 3 = 11, while "TEXCOORD8" has no code. TEXCOORD6 and
// TEXCOORD7 share 14 and 15 with TANGENT and BINORMAL.
int streamRegister(const std::string& w) {
    if (w.size() >= 5 && sameWord(w.c_str(), "ATTR", 4))
        return atoi(w.c_str() + 4);
    if (w.size() == 9 && sameWord(w.c_str(), "TEXCOORD", 8)) {
        int n = w[8] - '0';
        return n <= 7 ? 8 + n : -1;
    }
    return lookup(REGISTERS, w, -1);
}

} // namespace shadercodes
