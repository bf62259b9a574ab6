#include "graphics/shader/DefinedShaderManager.h"

#include "foundation/File.h"
#include "graphics/shader/DefinedShader.h"

IShader* DefinedShaderManager::createShader(const char* name, GraphicsObject* owner) {
    std::shared_ptr<const ShaderDef> def = getDef(name);
    return def ? makeShader(def, owner) : nullptr;
}

std::shared_ptr<const ShaderDef> DefinedShaderManager::getDef(const char* name) {
    std::string key = name ? name : "";
    auto it = defs.find(key);
    if (it != defs.end())
        return it->second;
    std::string file = key;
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
