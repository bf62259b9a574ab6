/*
 * Builds GL programs from shader definitions and hands out the shaders that draw with them.
 * makeShader builds every technique of a definition once; buildPass links a program for each pass,
 * and compile makes the vertex and fragment objects it needs. Results are kept by definition, by
 * pair of program ids and by single id, so shaders share them, and the GL objects live until the
 * manager is destroyed. A pass that fails makes only its technique unusable. Building and
 * destruction need a current GL context.
 */
#include "GLFxShaderManager.h"

#include "GLShaderFunctions.h"
#include "foundation/File.h"
#include "graphics/shader/Parameter.h"

#include <cstring>
#include <list>

namespace {

std::string readSource(const std::string& name) {
    File f;
    // The name is tried as it stands first, then under the shader path. A file that cannot be
    // opened gives the same empty text as an empty one, which compile reports as having no source.
    if (!f.open(name.c_str()) && !f.open((std::string(IShaderManager::path) + "/" + name).c_str()))
        return std::string();
    std::string text;
    while (const char* line = f.getLine(true))
        text += std::string(line) + "\n";
    return text;
}

bool compiled(const ProgramDef& p) {
    return p.kind != ProgramDef::FIXED_FUNCTION;
}

// True when the status query passes; else the reason gets the object's log.
template <class Status, class Log>
bool succeeded(unsigned object, GLenum what, Status status, Log log, const std::string& failure,
               std::string& reason) {
    // Starts at 0, so a query that writes nothing counts as a failure.
    GLint ok = 0;
    status(object, what, &ok);
    if (ok)
        return true;
    // Zero-filled, so the text is terminated even if GL writes no log; a longer log is cut at 1023
    // characters.
    char text[1024] = {};
    log(object, sizeof text - 1, nullptr, text);
    reason = failure + text;
    return false;
}

// What a texture parameter holds, by its name, as the engine reads it when
// it hands an object its textures: 2 the object's own picture, 6 a bump
// map, 7 the lighting look-up; 0 for anything else.
int textureKind(const char* name) {
    // The order decides when a name matches twice: baseBump gives 6, not 2. Case counts, so Base
    // alone gives 0.
    if (std::strstr(name, "bump") || std::strstr(name, "Bump") || std::strstr(name, "normalMap"))
        return 6;
    if (std::strstr(name, "phong") || std::strstr(name, "Phong"))
        return 7;
    if (std::strstr(name, "base") || std::strstr(name, "colorMap"))
        return 2;
    return 0;
}

} // namespace

GLFxShaderManager::~GLFxShaderManager() {
    const GLShaderFunctions& gl = GLShaderFunctions::get();
    // Without program support buildPass stops before it creates anything, so there is nothing to
    // delete.
    if (!gl.hasPrograms())
        return;
    for (auto& p : programs)
        gl.deleteProgram(p.second);
    for (auto& s : shaders)
        gl.deleteShader(s.second);
}

IShader* GLFxShaderManager::makeShader(std::shared_ptr<const ShaderDef> def, GraphicsObject* owner) {
    // Failed techniques are remembered too, so they are neither built nor logged again for the
    // same definition.
    auto it = builtDefs.find(def.get());
    std::shared_ptr<const std::vector<GLFxTechnique>> techniques;
    if (it != builtDefs.end()) {
        techniques = it->second;
    } else {
        techniques = build(*def);
        builtDefs[def.get()] = techniques;
    }
    // A definition without techniques is accepted and gives a shader with no passes to draw.
    bool any = def->techniques.empty();
    for (const GLFxTechnique& t : *techniques)
        any = any || t.usable;
    if (!any) {
        writeLog("Shader " + def->name + " has no technique this renderer can draw\n");
        return nullptr;
    }
    GLFxShader* s = new GLFxShader(def, owner, techniques);
    // Stores the technique that will really be drawn, so later searches start from a usable one; 0
    // covers the definition without techniques.
    s->currentTechnique = s->activeTechnique() < 0 ? 0 : s->activeTechnique();
    std::list<Parameter*> textures;
    s->listParameters(PT_TEXTURE, textures);
    for (Parameter* p : textures)
        p->setTexType(textureKind(p->getName()));
    return s;
}

// Gives one entry for each technique, failed ones included, in the definition's order, because
// GLFxShader uses the same index for both lists.
std::shared_ptr<const std::vector<GLFxTechnique>> GLFxShaderManager::build(const ShaderDef& def) {
    auto out = std::make_shared<std::vector<GLFxTechnique>>();
    for (const TechniqueDef& t : def.techniques) {
        GLFxTechnique built;
        built.usable = true;
        for (const PassDef& pass : t.passes) {
            unsigned program = 0;
            if (!buildPass(pass, program, built.reason)) {
                built.usable = false;
                // Only the list is emptied; programs linked for earlier passes stay in the cache
                // for other techniques.
                built.programs.clear();
                writeLog("Technique " + t.name + " of " + def.name + " falls back: pass " + pass.name + ": " +
                         built.reason + "\n");
                break;
            }
            built.programs.push_back(program);
        }
        out->push_back(built);
    }
    return out;
}

bool GLFxShaderManager::buildPass(const PassDef& pass, unsigned& program, std::string& reason) {
    program = 0;
    const ProgramDef* stages[2] = {&pass.vertexProgram, &pass.fragmentProgram};
    if (!compiled(*stages[0]) && !compiled(*stages[1]))
        return true;
    const GLShaderFunctions& gl = GLShaderFunctions::get();
    if (!gl.hasPrograms()) {
        reason = "the GL context has no shading language";
        return false;
    }
    unsigned parts[2] = {0, 0};
    std::string key;
    for (int i = 0; i < 2; ++i) {
        // A vertex program a without a fragment program gives the key "a|fixed|", so a program
        // with one stage never shares an entry with a pair.
        key += (compiled(*stages[i]) ? stages[i]->id : std::string("fixed")) + "|";
        if (compiled(*stages[i]) && !(parts[i] = compile(*stages[i], reason)))
            return false;
    }
    auto found = programs.find(key);
    if (found != programs.end()) {
        program = found->second;
        return true;
    }
    unsigned p = gl.createProgram();
    for (unsigned part : parts)
        if (part)
            gl.attachShader(p, part);
    gl.linkProgram(p);
    if (!succeeded(p, GL_LINK_STATUS, gl.getProgramiv, gl.getProgramInfoLog,
                   "the programs do not link: ", reason)) {
        gl.deleteProgram(p);
        return false;
    }
    // Only linked programs are kept, so a pair that failed is linked anew if another pass asks for
    // it.
    programs[key] = p;
    program = p;
    return true;
}

unsigned GLFxShaderManager::compile(const ProgramDef& p, std::string& reason) {
    // The id alone is the key, so one id must stand for one source and one kind.
    auto found = shaders.find(p.id);
    if (found != shaders.end())
        return found->second;
    if (p.language == "asm") {
        reason = "assembly programs are not supported (" + p.id + ")";
        return 0;
    }
    if (p.language != "glsl") {
        reason = "the program language " + p.language + " is not supported (" + p.id + ")";
        return 0;
    }
    std::string source = p.fromFile ? readSource(p.source) : p.source;
    if (source.empty()) {
        reason = "the program " + p.id + " has no source";
        return 0;
    }
    const GLShaderFunctions& gl = GLShaderFunctions::get();
    unsigned s = gl.createShader(p.kind == ProgramDef::VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const char* text = source.c_str();
    // GL copies the text, so the local string may go afterwards; the null lengths mean that it
    // ends at its terminator.
    gl.shaderSource(s, 1, &text, nullptr);
    gl.compileShader(s);
    if (!succeeded(s, GL_COMPILE_STATUS, gl.getShaderiv, gl.getShaderInfoLog,
                   "the program " + p.id + " does not compile: ", reason)) {
        gl.deleteShader(s);
        return 0;
    }
    shaders[p.id] = s;
    return s;
}
