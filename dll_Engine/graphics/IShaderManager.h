#pragma once

#include "graphics/shader/PreprocSymbols.h"

#include <cstdio>
#include <string>

class GraphicsObject;
class IShader;
struct ShaderDef;

// The renderer's shader store, and the engine's half of it: the preprocessor
// symbols and parsing a shader file into a ShaderDef. The renderer plug-in
// derives its manager from this class and sets manager while it exists; the
// engine and the game only call createShader.
//
// Every parsed file's name and preprocessed text go to the shader log,
// "../shaderOutput.txt", a file of the manager's own.
class IShaderManager {
public:
    static IShaderManager* manager;
    // The shader folder, where files not found under their own name are looked for.
    static const char* const path;

    IShaderManager();
    virtual ~IShaderManager();
    IShaderManager(const IShaderManager&) = delete;
    IShaderManager& operator=(const IShaderManager&) = delete;

    // The shader for a shader name, for a graphics object or for nobody;
    // null when there is none. The caller owns the result.
    virtual IShader* createShader(const char* name, GraphicsObject* owner);

    void addPreprocSymbol(const char* text) { symbols.add(text); }
    bool isPreprocSymbolDefined(const char* name) const { return name && symbols.isDefined(name); }

    // Reads, preprocesses and parses a file into def. False, with a message
    // box, when a file cannot be read or the text does not parse; def then
    // keeps what it held. Symbols the file defines last only for its parse.
    bool parseFromFile(const char* name, ShaderDef* def);
    // Parsing from memory is not offered: always false.
    bool parseFromString(const char* text, ShaderDef* def);

protected:
    // Appends to the shader log and flushes it.
    void writeLog(const std::string& text);

    PreprocSymbols symbols;

private:
    FILE* log;
    std::string expanded;
    std::string preprocessed;
};
