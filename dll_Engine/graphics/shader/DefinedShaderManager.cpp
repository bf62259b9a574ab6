/*
 * Turns a shader name into a definition and the definition into a new shader. createShader asks
 * getDef, which parses on first use and keeps the result, null after a failure, and passes a
 * usable one to makeShader, which derived classes may override. Shaders made under one name share
 * one definition.
 */
#include "graphics/shader/DefinedShaderManager.h"

#include "foundation/File.h"
#include "graphics/shader/DefinedShader.h"

#include <cctype>

namespace {

bool isNone(const char* name) {
    const char* none = "none";
    for (; *name && *none; ++name, ++none)
        if (tolower((unsigned char)*name) != *none)
            return false;
    // Both must end together, so neither "non" nor "nonesuch" counts as none.
    return !*name && !*none;
}

} // namespace

IShader* DefinedShaderManager::createShader(const char* name, GraphicsObject* owner) {
    // "none" names no shader, as everywhere in the data.
    if (!name || !*name || isNone(name))
        return nullptr;
    std::shared_ptr<const ShaderDef> def = getDef(name);
    return def ? makeShader(def, owner) : nullptr;
}

std::shared_ptr<const ShaderDef> DefinedShaderManager::getDef(const char* name) {
    std::string key = name ? name : "";
    auto it = defs.find(key);
    if (it != defs.end())
        return it->second;
    std::string file = key;
    // With no file "glow" here or under path, "glow" is read from "glow.shader" but stays keyed as
    // "glow".
    if (!File::getFileExt(key.c_str()) && !File::exists(key.c_str()) &&
        !File::exists((std::string(path) + "/" + key).c_str()))
        file += ".shader";
    auto def = std::make_shared<ShaderDef>();
    std::shared_ptr<const ShaderDef> result;
    if (parseFromFile(file.c_str(), def.get()))
        result = def;
    defs[key] = result;
    return result;
}

IShader* DefinedShaderManager::makeShader(std::shared_ptr<const ShaderDef> def, GraphicsObject* owner) {
    return new DefinedShader(std::move(def), owner);
}
