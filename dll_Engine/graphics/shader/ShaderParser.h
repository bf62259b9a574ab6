#pragma once

#include "graphics/shader/ShaderDef.h"
#include "graphics/shader/ShaderScanner.h"

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Turns preprocessed shader text into a ShaderDef.
//
// file       = (parameter | technique)*
// parameter  = type name ["[" n "]"] [":" semantic] annotations ["=" expression]
// technique  = "TECHNIQUE" name annotations "{" pass+ "}"
// pass       = "PASS" name annotations "{" renderState* streamMap+
//              vertexProgram fragmentProgram textureState* "}"
//
// A syntax error shows "Shader Parser : <error>, but found <text> in line
// <n>" in a "ShaderParser Error" box and fails the parse; so does input that
// exceeds a pass's fixed tables. The caller's definition is only written on
// success.
class ShaderParser {
public:
    // Bounds on lists that would otherwise grow with the input.
    enum { MAX_LIST = 65536, MAX_CONSTANTS = 68, MAX_PARAM_LIST = 511 };

    bool parse(const std::string& text, const std::string& shaderName, ShaderDef& def);

private:
    bool file();
    bool parameter();
    bool constants(std::vector<float>& values);
    bool annotations();
    // Optional annotations and "{"; the annotations go to their owner.
    bool annotationsAndBrace(std::vector<Annotation>& owner);
    bool technique();
    bool pass();
    bool renderState();
    bool streamMap();
    bool program(bool vertex);
    bool textureState();
    bool texture();
    bool texEnv();
    bool combiner(Combiner& c, bool alpha);
    bool texMatrix();

    void advance() { tok = scanner->next(); }
    bool is(int kind) const { return tok.kind == kind; }
    // Takes a token of the kind (or fails with expected as the accepted set).
    bool take(int kind, std::initializer_list<int> expected = {});
    bool takeNumber(float& value);
    bool takeName(std::string& name);
    bool takeBool(bool& flag);
    bool syntaxError(std::initializer_list<int> expected);
    // An error the grammar does not know: a table or a bound exceeded.
    bool limitError(const char* what);
    int parameterIndex(const std::string& name, int otherwise) const;

    ShaderScanner* scanner = nullptr;
    ShaderToken tok;
    ShaderDef work;
    TechniqueDef tech;
    PassDef current;
    std::vector<Annotation> pending;
    std::map<std::string, int> parameterIndexes;
};
