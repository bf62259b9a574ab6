#pragma once

// Shader definitions: what the engine's shader language describes.
//
// A shader file is read in three passes (graphics/shader/ShaderPreprocessor.h):
// included files are inlined, lines are kept or dropped by preprocessor
// symbols and comments stripped, and the text is cut into tokens
// (ShaderScanner) that ShaderParser turns into a ShaderDef: the file's
// parameters and its techniques, each with passes of render states, vertex
// streams, programs and texture-stage settings. IShaderManager runs the
// passes on the renderer's request; the renderer turns the definition into a
// drawable IShader. None of this needs a GL context.

#include "graphics/shader/Parameter.h"
#include "graphics/shader/PassDef.h"

#include <string>
#include <vector>

struct TechniqueDef {
    std::string name;
    std::vector<Annotation> annotations;
    std::vector<PassDef> passes;
};

struct ShaderDef {
    std::string name;
    // In declaration order; a parameter's index is its position.
    std::vector<Parameter> parameters;
    std::vector<TechniqueDef> techniques;

    // The index of the first parameter of that name, -1 when none.
    int findParameter(const std::string& parameterName) const;
};
