/*
 * Turns a shader file into a ShaderDef in three steps, each run only if the one before succeeded:
 * expand the file into one text, preprocess that, parse the result. Both texts sit in member
 * buffers reused from file to file, so parseFromFile must not be entered again while it runs.
 */
#include "graphics/IShaderManager.h"

#include "drivers/ISystem.h"
#include "graphics/shader/ShaderDef.h"
#include "graphics/shader/ShaderParser.h"
#include "graphics/shader/ShaderPreprocessor.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"

const char* const IShaderManager::path = "../data/shaders";

namespace {
enum { TEXT_BUFFER_SIZE = 102400 };
}

IShaderManager::IShaderManager() : log(platform::openFile("../shaderOutput.txt", "w")) {
    expanded.reserve(TEXT_BUFFER_SIZE);
    preprocessed.reserve(TEXT_BUFFER_SIZE);
}

IShaderManager::~IShaderManager() {
    symbols.clear();
    if (log)
        fclose(log);
}

IShader* IShaderManager::createShader(const char*, GraphicsObject*) {
    return nullptr;
}

void IShaderManager::writeLog(const std::string& text) {
    if (log) {
        fwrite(text.data(), 1, text.size(), log);
        // Flushed at once, so the text is in the file even if the parse that follows crashes.
        fflush(log);
    }
}

bool IShaderManager::parseFromFile(const char* name, ShaderDef* def) {
    std::string fileName = name ? name : "";
    writeLog("\nShader file name : " + fileName + "\n");
    // Put back on the way out, after success or failure, so one file's defines do not reach the
    // next.
    PreprocSymbols saved = symbols;
    expanded.clear();
    preprocessed.clear();

    ShaderPreprocessor pre(symbols, path);
    bool ok = pre.expand(fileName.c_str(), expanded);
    if (!ok)
        ISystem::showMsgBox(pre.failure().c_str(), "ShaderParser Error", MB_OK | MB_ICONERROR);
    if (ok) {
        ok = pre.preprocess(expanded, fileName.c_str(), preprocessed);
        writeLog(preprocessed);
    }
    if (ok) {
        // The local takes whatever a broken-off parse leaves behind. A null def counts as a
        // failure too.
        ShaderDef parsed;
        ok = def && ShaderParser().parse(preprocessed, fileName, parsed);
        if (ok)
            *def = std::move(parsed);
    }
    expanded.assign(expanded.size(), '\0');
    expanded.clear();
    preprocessed.clear();
    if (!ok) {
        std::string text = "Cannot parse : " + fileName + "\n\n";
        ISystem::showMsgBox(text.c_str(), "ShaderParser Error", MB_OK | MB_ICONERROR);
    }
    symbols = saved;
    return ok;
}

bool IShaderManager::parseFromString(const char*, ShaderDef*) {
    return false;
}
