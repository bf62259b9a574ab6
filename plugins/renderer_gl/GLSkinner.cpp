/*
 * Moves a mesh's vertices by its bones and leaves the result in a GL buffer that is created on the
 * first skin() and reused by later ones. skin() tries skinOnCard() first when asked to, and falls
 * back to MeshDeformer on the CPU whenever that returns false. The card route depends on a program
 * that build() makes once, on entry points fetched through SDL, and on matrices that boneMatrix()
 * derives from the skin's bone records. Both routes fill the same buffer, so a failed capture is
 * simply overwritten. The calls need a current GL context.
 */
#define GL_GLEXT_PROTOTYPES
#include "GLSkinner.h"

#include "GLManagers.h"
#include "graphics/GeometryData.h"
#include "graphics/GraphicsObject.h"
#include "graphics/AnimationController.h"
#include "graphics/meshanim/MeshDeformer.h"
#include "graphics/meshanim/SkinInfo.h"
#include "shader/GLShaderFunctions.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>

#include <cstdlib>

namespace {

// The GL 3.0 entry points of the capture and the 2.0 ones the shader
// functions do not fetch.
struct CaptureFunctions {
    PFNGLTRANSFORMFEEDBACKVARYINGSPROC varyings = nullptr;
    PFNGLBEGINTRANSFORMFEEDBACKPROC begin = nullptr;
    PFNGLENDTRANSFORMFEEDBACKPROC end = nullptr;
    PFNGLBINDBUFFERBASEPROC bindBase = nullptr;
    PFNGLUNIFORMMATRIX4FVPROC uniformMatrix4fv = nullptr;
    PFNGLVERTEXATTRIB3FPROC vertexAttrib3f = nullptr;
    // One missing entry point is enough to rule out the card, since skinOnCard() calls all six
    // without checking them again.
    bool complete() const {
        return varyings && begin && end && bindBase && uniformMatrix4fv && vertexAttrib3f;
    }
};

template <class F> void fetch(F& f, const char* name) {
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

const CaptureFunctions& capture() {
    static CaptureFunctions f;
    static bool fetched = false;
    // The lookup waits for a current context, because SDL resolves GL functions against one. Until
    // then callers get a table of nulls and a later call tries again; after the first real lookup
    // the result is kept, even if some pointers are null.
    if (!fetched && SDL_GL_GetCurrentContext()) {
        fetched = true;
        fetch(f.varyings, "glTransformFeedbackVaryings");
        fetch(f.begin, "glBeginTransformFeedback");
        fetch(f.end, "glEndTransformFeedback");
        fetch(f.bindBase, "glBindBufferBase");
        fetch(f.uniformMatrix4fv, "glUniformMatrix4fv");
        fetch(f.vertexAttrib3f, "glVertexAttrib3f");
    }
    return f;
}

// Attribute locations of the program.
enum { POSITION = 0, NORMAL = 1, WEIGHTS = 2, BONE_IDS = 3 };

// The software skinner's sums: up to four influences, ending at the first
// weight of exactly 0; a normal of length 1e-6 or less is left as it is.
const char* const SKIN_VERTEX_SHADER = "#version 120\n"
                                       "uniform mat4 bones[120];\n"
                                       "attribute vec3 position;\n"
                                       "attribute vec3 normal;\n"
                                       "attribute vec4 weights;\n"
                                       "attribute vec4 boneIds;\n"
                                       "varying vec3 skinnedPosition;\n"
                                       "varying vec3 skinnedNormal;\n"
                                       "void main() {\n"
                                       "    vec3 p = vec3(0.0);\n"
                                       "    vec3 n = vec3(0.0);\n"
                                       "    for (int i = 0; i < 4; ++i) {\n"
                                       "        float w = weights[i];\n"
                                       "        if (w == 0.0)\n"
                                       "            break;\n"
                                       "        mat4 m = bones[int(boneIds[i])];\n"
                                       "        p += w * (m * vec4(position, 1.0)).xyz;\n"
                                       "        n += w * (mat3(m) * normal);\n"
                                       "    }\n"
                                       "    float len = length(n);\n"
                                       "    skinnedNormal = len > 1e-6 ? n / len : n;\n"
                                       "    skinnedPosition = p;\n"
                                       "    gl_Position = vec4(p, 1.0);\n"
                                       "}\n";

// The major number of the context's GL version.
int glMajorVersion() {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // atoi stops at the dot, so a string starting "3.1" gives 3. A null string gives 0, which
    // build() treats as too old.
    return v ? std::atoi(v) : 0;
}

GLVertexBuffer* stream(GeometryData* g, VertAttrReg reg, int components, int vertices) {
    auto* b = dynamic_cast<GLVertexBuffer*>(g->getVertexBuffer(reg, components, VATYPE_FLOAT));
    // Null for a buffer of another class or one with fewer elements than the mesh has vertices.
    // The capture reads one element per vertex from each stream, so a shorter buffer would be read
    // past its end.
    return b && b->getNumElements() >= vertices ? b : nullptr;
}

} // namespace

GLSkinner::~GLSkinner() {
    if (out && SDL_GL_GetCurrentContext())
        glDeleteBuffers(1, &out);
    if (program && GLShaderFunctions::get().deleteProgram)
        GLShaderFunctions::get().deleteProgram(program);
}

// A linear map is known from where it sends the unit axes, so each axis sent through the bone
// becomes a column, and the origin sent through it becomes the translation. For a bone that only
// shifts by (2, 0, 0), the axes come back unchanged and m[12] is 2.
void GLSkinner::boneMatrix(const SkinInfo& skin, int b, float m[16]) {
    const SkinInfo::BoneRecord& inv = skin.inverseBind(b);
    const SkinInfo::BoneRecord& cur = skin.current(b);
    for (int c = 0; c < 3; ++c) {
        float axis[3] = {c == 0 ? 1.0f : 0.0f, c == 1 ? 1.0f : 0.0f, c == 2 ? 1.0f : 0.0f};
        MeshDeformer::throughBone(axis, inv, cur, false);
        m[c * 4 + 0] = axis[0];
        m[c * 4 + 1] = axis[1];
        m[c * 4 + 2] = axis[2];
        m[c * 4 + 3] = 0.0f;
    }
    float origin[3] = {0.0f, 0.0f, 0.0f};
    MeshDeformer::throughBone(origin, inv, cur, true);
    m[12] = origin[0];
    m[13] = origin[1];
    m[14] = origin[2];
    m[15] = 1.0f;
}

bool GLSkinner::cardAvailable() {
    if (!tried) {
        // Set before building, so a failure is remembered too and the program is not compiled
        // again for every object.
        tried = true;
        build();
    }
    return program != 0;
}

bool GLSkinner::build() {
    const GLShaderFunctions& f = GLShaderFunctions::get();
    const CaptureFunctions& c = capture();
    if (!f.hasPrograms() || !c.complete() || glMajorVersion() < 3)
        return false;
    GLint uniforms = 0;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &uniforms);
    // 120 matrices of 16 floats plus 16 spare come to 1936 components.
    if (uniforms < MAX_CARD_BONES * 16 + 16)
        return false;
    GLuint vs = f.createShader(GL_VERTEX_SHADER);
    f.shaderSource(vs, 1, &SKIN_VERTEX_SHADER, nullptr);
    f.compileShader(vs);
    GLint ok = 0;
    f.getShaderiv(vs, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        f.deleteShader(vs);
        return false;
    }
    GLuint p = f.createProgram();
    f.attachShader(p, vs);
    // Attribute locations and the captured varyings take effect at link time, so both must be set
    // before linkProgram.
    f.bindAttribLocation(p, POSITION, "position");
    f.bindAttribLocation(p, NORMAL, "normal");
    f.bindAttribLocation(p, WEIGHTS, "weights");
    f.bindAttribLocation(p, BONE_IDS, "boneIds");
    const char* captured[2] = {"skinnedPosition", "skinnedNormal"};
    // Interleaved capture writes position then normal for each vertex, which gives the 6 floats a
    // vertex that the software route also produces.
    c.varyings(p, 2, captured, GL_INTERLEAVED_ATTRIBS);
    f.linkProgram(p);
    // The shader is still attached, so GL only marks it for deletion and frees it along with the
    // program.
    f.deleteShader(vs);
    f.getProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        f.deleteProgram(p);
        return false;
    }
    bonesLocation = f.getUniformLocation(p, "bones");
    if (bonesLocation < 0) {
        f.deleteProgram(p);
        return false;
    }
    program = p;
    return true;
}

bool GLSkinner::skin(GraphicsObject* object, GeometryData* g, bool onCard) {
    // Checked ahead of either route, so the card never skins a mesh that canSkin() turns down.
    if (!g || !MeshDeformer::canSkin(object))
        return false;
    const int n = g->numVertices();
    if (n <= 0)
        return false;
    if (!out)
        glGenBuffers(1, &out);
    if (onCard && cardAvailable() && skinOnCard(object, g, n))
        return true;
    // Six floats a vertex: 100 vertices take 600 floats, or 2400 bytes.
    software.assign(static_cast<size_t>(n) * 6, 0.0f);
    if (!MeshDeformer::applySkin(object, software.data(), nullptr))
        return false;
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    glBindBuffer(GL_ARRAY_BUFFER, out);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(software.size() * sizeof(float)), software.data(),
                 GL_STREAM_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
    return true;
}

bool GLSkinner::skinOnCard(GraphicsObject* object, GeometryData* g, int n) {
    GLVertexBuffer* positions = stream(g, VAREG_POSITION, 3, n);
    GLVertexBuffer* normals = stream(g, VAREG_NORMAL, 3, n);
    GLVertexBuffer* weights = stream(g, VAREG_WEIGHTS, 4, n);
    GLVertexBuffer* ids = stream(g, VAREG_BONE_IDS, 4, n);
    AnimationController* ctrl = object->getAnimCtrl();
    // Normals may be missing; positions, weights, bone ids and a controller may not. Returning
    // false here sends skin() to the software route.
    if (!positions || !weights || !ids || !ctrl)
        return false;
    SkinInfo& skin = ctrl->getSkinInfo();
    skin.refresh();
    const int bones = skin.getNumBones();
    // The shader's array holds 120 matrices, so a larger skeleton goes to the software route.
    if (bones <= 0 || bones > MAX_CARD_BONES)
        return false;
    matrices.resize(static_cast<size_t>(bones) * 16);
    for (int b = 0; b < bones; ++b)
        boneMatrix(skin, b, &matrices[static_cast<size_t>(b) * 16]);

    const GLShaderFunctions& f = GLShaderFunctions::get();
    const CaptureFunctions& c = capture();
    // Errors left by earlier drawing are not this capture's.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    // Saves the client vertex array state, which the attribute pointers set below would otherwise
    // leave changed for later drawing.
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    f.useProgram(program);
    c.uniformMatrix4fv(bonesLocation, bones, GL_FALSE, matrices.data());
    auto feed = [&](GLuint location, GLVertexBuffer* b, int components) {
        // glVertexAttribPointer records the buffer bound at the time of the call, so the bind has
        // to come first.
        glBindBuffer(GL_ARRAY_BUFFER, b->getName());
        f.vertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, nullptr);
        f.enableVertexAttribArray(location);
    };
    feed(POSITION, positions, 3);
    feed(WEIGHTS, weights, 4);
    feed(BONE_IDS, ids, 4);
    if (normals) {
        feed(NORMAL, normals, 3);
    } else {
        // With its array off, the attribute has one constant value for all vertices. A zero normal
        // sums to zero, and the shader's length test then skips the division.
        f.disableVertexAttribArray(NORMAL);
        c.vertexAttrib3f(NORMAL, 0.0f, 0.0f, 0.0f);
    }
    glBindBuffer(GL_ARRAY_BUFFER, out);
    // Allocates room without data; the storage must exist at full size before the capture writes
    // into it.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * 6 * sizeof(float), nullptr, GL_STREAM_COPY);
    c.bindBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, out);
    // Captured vertices are taken before rasterization, so discarding it keeps the points off the
    // screen without losing output.
    glEnable(GL_RASTERIZER_DISCARD);
    c.begin(GL_POINTS);
    // Drawn as points without indices, each vertex runs once and in order, so output i belongs to
    // vertex i and the mesh's own indices still fit.
    glDrawArrays(GL_POINTS, 0, n);
    c.end();
    glDisable(GL_RASTERIZER_DISCARD);
    // Releases the buffer as capture target before it is used as a vertex source.
    c.bindBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    for (GLuint location : {POSITION, NORMAL, WEIGHTS, BONE_IDS})
        f.disableVertexAttribArray(location);
    f.useProgram(0);
    glPopClientAttrib();
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(bound));
    // Earlier errors were drained above, so one found here comes from the capture, and skin() then
    // redoes the work in software.
    return glGetError() == GL_NO_ERROR;
}
