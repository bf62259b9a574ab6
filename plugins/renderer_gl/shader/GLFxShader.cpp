/*
 * Turns the numeric codes and values of a pass definition into OpenGL state around a draw.
 * beginPass saves the attributes, then applies render states, program, textures, environments,
 * coordinate generation and texture matrices in that order; endPass undoes them. activeTechnique
 * supplies the index used both for the definition and for the built programs, so the two lists
 * must run in parallel. Parameter values are read again at each beginPass, so a change shows from
 * the next pass on. Work on a texture unit goes through selectUnit first and is skipped when the
 * unit is not available.
 */
#include "GLFxShader.h"

#include "../GLManagers.h"
#include "GLShaderFunctions.h"
#include "graphics/ITextureManager.h"
#include "graphics/shader/Parameter.h"

#include <algorithm>
#include <cstring>

namespace {

// Maps codes 11 to 18, so 13 gives GL_LEQUAL. None of the GL names here is 0, which leaves 0 free
// to mean that the caller should keep the present function.
GLenum comparison(int code) {
    static const GLenum FUNCS[] = {GL_NEVER,   GL_LESS,     GL_LEQUAL, GL_EQUAL,
                                   GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return code >= 11 && code <= 18 ? FUNCS[code - 11] : 0;
}

// -1 for a code without a factor (GL_ZERO is 0).
GLint blendFactor(int code) {
    // The position in the table is the code less 19: 24 gives GL_SRC_ALPHA and 25
    // GL_ONE_MINUS_SRC_ALPHA, the usual pair for transparency. The order is that of the codes, not
    // of GL's own values, so entries must not be rearranged.
    static const GLenum FACTORS[] = {GL_ZERO,
                                     GL_ONE,
                                     GL_SRC_COLOR,
                                     GL_DST_COLOR,
                                     GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA,
                                     GL_SRC_ALPHA_SATURATE};
    return code >= 19 && code <= 28 ? static_cast<GLint>(FACTORS[code - 19]) : -1;
}

// -1 for a code without an operation (GL_ZERO is 0).
GLint stencilOp(int code) {
    // Codes have a meaning only within their own table: 29 is GL_KEEP here but a texture unit in
    // combinerSource.
    switch (code) {
    case 29:
        return GL_KEEP;
    case 19:
        return GL_ZERO;
    case 30:
        return GL_REPLACE;
    case 31:
        return GL_INCR;
    case 32:
        return GL_DECR;
    case 33:
        return GL_INVERT;
    default:
        return -1;
    }
}

// Code 2 gives GL_MODULATE; 0 means no operation, as every GL name in the table is nonzero.
GLenum combinerOp(int code) {
    static const GLenum OPS[] = {GL_REPLACE,     GL_MODULATE, GL_ADD,      GL_ADD_SIGNED,
                                 GL_INTERPOLATE, GL_SUBTRACT, GL_DOT3_RGB, GL_DOT3_RGBA};
    return code >= 1 && code <= 8 ? OPS[code - 1] : 0;
}

GLenum combinerSource(int code) {
    switch (code) {
    case 18:
        return GL_CONSTANT;
    case 19:
        return GL_PREVIOUS;
    case 20:
    case 21: // the combiners have no secondary colour; the primary stands in
        return GL_PRIMARY_COLOR;
    default:
        // Codes 22 to 29 read the texture of a given unit, whichever unit is being set up: 24
        // gives GL_TEXTURE2. Any other code reads the unit's own texture.
        return code >= 22 && code <= 29 ? GL_TEXTURE0 + (code - 22) : GL_TEXTURE;
    }
}

// GL accepts only alpha operands in the alpha combiner, so there a colour code is turned into its
// alpha counterpart: 49 becomes GL_ONE_MINUS_SRC_ALPHA.
GLenum combinerOperand(int code, bool alpha) {
    switch (code) {
    case 49:
        return alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE_MINUS_SRC_COLOR;
    case 50:
        return GL_SRC_ALPHA;
    case 51:
        return GL_ONE_MINUS_SRC_ALPHA;
    default:
        return alpha ? GL_SRC_ALPHA : GL_SRC_COLOR;
    }
}

GLenum wrapMode(int code) {
    switch (code) {
    case 49:
        return GL_REPEAT;
    case 50:
        return GL_CLAMP_TO_EDGE;
    default:
        // GL_CLAMP can blend the border colour in at the edges under linear filtering, which
        // GL_CLAMP_TO_EDGE does not.
        return GL_CLAMP;
    }
}

void enable(GLenum cap, bool on) {
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// Asked once and kept for the whole run, so the first call must come with a GL context current;
// without one the answer would stay false.
bool hasAnisotropy() {
    static const bool has = [] {
        const char* ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        return ext && strstr(ext, "GL_EXT_texture_filter_anisotropic") != nullptr;
    }();
    return has;
}

// Counts the fixed-function units. The value stays 1 if the query fails.
GLint maxTextureUnits() {
    GLint units = 1;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
    return units;
}

} // namespace

GLFxShader::GLFxShader(std::shared_ptr<const ShaderDef> d, GraphicsObject* o,
                       std::shared_ptr<const std::vector<GLFxTechnique>> t)
    : DefinedShader(std::move(d), o), built(std::move(t)) {}

// The new shader shares the definition and the built programs, and starts with this one's
// parameters and technique choice. Its pass state starts fresh, even if this shader is between
// beginPass and endPass.
IShader* GLFxShader::instance(GraphicsObject* o) {
    GLFxShader* s = new GLFxShader(def, o, built);
    s->parameters = parameters;
    s->currentTechnique = currentTechnique;
    return s;
}

// Searches at most once round the list. With three techniques, currentTechnique 2 and only
// technique 1 usable, it tries 2, 0, then 1. A currentTechnique out of range starts the search at
// 0, and the member itself is left as it was.
int GLFxShader::activeTechnique() const {
    int n = techniqueCount;
    if (n <= 0)
        return -1;
    int start = currentTechnique >= 0 && currentTechnique < n ? currentTechnique : 0;
    for (int k = 0; k < n; ++k) {
        int i = (start + k) % n;
        if (i < static_cast<int>(built->size()) && (*built)[i].usable)
            return i;
    }
    return -1;
}

int GLFxShader::getPassCount() const {
    int t = activeTechnique();
    return t < 0 ? 0 : static_cast<int>(def->techniques[t].passes.size());
}

const PassDef* GLFxShader::getPass(int pass) const {
    int t = activeTechnique();
    if (t < 0 || pass < 0 || pass >= static_cast<int>(def->techniques[t].passes.size()))
        return nullptr;
    return &def->techniques[t].passes[pass];
}

// Makes a texture unit the target of the texture calls that follow. On false the active unit is
// unchanged, so a caller that went on would alter some other unit.
bool GLFxShader::selectUnit(int unit) {
    const GLShaderFunctions& gl = GLShaderFunctions::get();
    if (unit < 0 || unit >= maxTextureUnits())
        return false;
    if (gl.activeTexture)
        gl.activeTexture(GL_TEXTURE0 + unit);
    else if (unit != 0)
        return false;
    return true;
}

bool GLFxShader::beginPass(int index) {
    const PassDef* pass = getPass(index);
    // A second beginPass before endPass is refused, as one flag and one list of pushed matrices
    // cannot describe two open passes.
    if (!pass || inPass)
        return false;
    inPass = true;
    // Must come before the first state change. The attribute stack covers neither the contents of
    // the texture matrices nor the current program, so endPass deals with those by itself.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    applyRenderState(pass->renderState);
    // The index is in range: getPass has checked it against the same technique, and a usable
    // technique has one program for each of its passes.
    unsigned program = (*built)[activeTechnique()].programs[index];
    // Goes before the textures, because applyTexture sets sampler uniforms and those calls act on
    // the program in use.
    applyProgram(program, *pass);
    for (int i = 0; i < pass->textureCount && i < PassDef::MAX_TEXTURES; ++i)
        applyTexture(pass->textures[i], program);
    for (int i = 0; i < pass->texEnvCount && i < PassDef::MAX_TEXENV; ++i)
        applyTexEnv(pass->texEnv[i]);
    for (const TexGenState& g : pass->texGens)
        applyTexGen(g);
    pushedMatrices.clear();
    for (const TexMatTransform& m : pass->texMatrices)
        applyTexMatrix(m);
    // Drawing code finds the modelview matrix and unit 0 selected, whatever the steps above chose
    // last.
    glMatrixMode(GL_MODELVIEW);
    selectUnit(0);
    return true;
}

void GLFxShader::endPass() {
    if (!inPass)
        return;
    inPass = false;
    const GLShaderFunctions& gl = GLShaderFunctions::get();
    // glPopMatrix acts on the current matrix mode and the active unit, so both are chosen before
    // each pop. The units listed are those where applyTexMatrix pushed.
    glMatrixMode(GL_TEXTURE);
    for (int unit : pushedMatrices)
        if (selectUnit(unit))
            glPopMatrix();
    pushedMatrices.clear();
    glMatrixMode(GL_MODELVIEW);
    // Returns to fixed function; a program that was in use before beginPass is not bound again.
    if (gl.useProgram)
        gl.useProgram(0);
    selectUnit(0);
    // Comes last, so that it also overrides the matrix mode and active unit chosen during the
    // clean-up.
    glPopAttrib();
}

// Applies just the states the pass lists, in their order; others keep the value they had outside
// the pass. A code that has no GL counterpart leaves its function unchanged.
void GLFxShader::applyRenderState(const RenderState& rs) {
    for (int i = 0; i < rs.count && i < RenderState::MAX_STATES; ++i) {
        switch (rs.ids[i]) {
        case RenderState::POINT_SIZE:
            glPointSize(rs.pointSizeValue);
            break;
        case RenderState::POINT_SMOOTH:
            enable(GL_POINT_SMOOTH, rs.pointSmoothValue);
            break;
        case RenderState::LINE_WIDTH:
            glLineWidth(rs.lineWidthValue);
            break;
        case RenderState::LINE_STIPPLE:
            // One value is both switch and pattern: 0 turns stippling off, and otherwise the low
            // 16 bits are the pattern. 0x00FF draws eight pixels and skips eight.
            enable(GL_LINE_STIPPLE, rs.lineStippleValue != 0);
            glLineStipple(1, static_cast<GLushort>(rs.lineStippleValue));
            break;
        case RenderState::LINE_SMOOTH:
            enable(GL_LINE_SMOOTH, rs.lineSmoothValue);
            break;
        case RenderState::CLIP_PLANE_ENABLE:
            enable(GL_CLIP_PLANE0, rs.clipPlaneEnableValue);
            break;
        case RenderState::LIGHTING:
            enable(GL_LIGHTING, rs.lightingValue);
            break;
        case RenderState::ENABLE_LIGHT:
            // GL guarantees at least eight lights.
            if (rs.lightIndex >= 0 && rs.lightIndex < 8)
                enable(GL_LIGHT0 + rs.lightIndex, rs.lightFlag);
            break;
        case RenderState::NORMALIZE_NORMALS:
            enable(GL_NORMALIZE, rs.normalizeNormalsValue);
            break;
        case RenderState::SHADE_MODE:
            glShadeModel(rs.shadeModeValue == 5 ? GL_FLAT : GL_SMOOTH);
            break;
        case RenderState::LOCAL_VIEWER:
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, rs.localViewerValue ? 1 : 0);
            break;
        case RenderState::SPECULAR_ENABLE:
            // A separate specular colour is added after texturing, so highlights are not darkened
            // by the texture.
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL,
                          rs.specularEnableValue ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
            break;
        case RenderState::COLOR_MATERIAL:
            enable(GL_COLOR_MATERIAL, rs.colorMaterialValue);
            break;
        case RenderState::FILL_MODE:
            glPolygonMode(GL_FRONT_AND_BACK, rs.fillModeValue == 7   ? GL_LINE
                                             : rs.fillModeValue == 8 ? GL_POINT
                                                                     : GL_FILL);
            break;
        case RenderState::POLYGON_STIPPLE:
            enable(GL_POLYGON_STIPPLE, rs.polygonStippleValue != 0);
            break;
        case RenderState::CULLING:
            enable(GL_CULL_FACE, rs.cullingValue);
            break;
        case RenderState::CULL_FACE:
            // The face named is the winding that is culled.
            glCullFace(GL_BACK);
            // Back faces are culled, so the front is set to the opposite winding: 9 makes
            // counter-clockwise the front and clockwise triangles vanish. Two-sided lighting
            // depends on glFrontFace too.
            glFrontFace(rs.cullFaceValue == 9 ? GL_CCW : GL_CW);
            break;
        case RenderState::FOG:
            enable(GL_FOG, rs.fogValue);
            break;
        case RenderState::SCISSOR_TEST:
            enable(GL_SCISSOR_TEST, rs.scissorTestValue);
            break;
        case RenderState::DEPTH_TEST:
            enable(GL_DEPTH_TEST, rs.depthTestValue);
            break;
        case RenderState::DEPTH_FUNC:
            if (comparison(rs.depthFuncValue))
                glDepthFunc(comparison(rs.depthFuncValue));
            break;
        case RenderState::DEPTH_MASK:
            glDepthMask(rs.depthMaskValue ? GL_TRUE : GL_FALSE);
            break;
        case RenderState::ALPHA_TEST:
            enable(GL_ALPHA_TEST, rs.alphaTestValue);
            break;
        case RenderState::ALPHA_FUNC:
            if (comparison(rs.alphaFuncValue))
                glAlphaFunc(comparison(rs.alphaFuncValue), rs.alphaReference);
            break;
        case RenderState::STENCIL_TEST:
            enable(GL_STENCIL_TEST, rs.stencilTestValue);
            break;
        case RenderState::STENCIL_FUNC:
            if (comparison(rs.stencilFuncValue))
                glStencilFunc(comparison(rs.stencilFuncValue), rs.stencilReference,
                              static_cast<GLuint>(rs.stencilFuncMask));
            break;
        case RenderState::STENCIL_OP:
            // glStencilOp sets all three cases at once (stencil fails, depth fails, both pass), so
            // one unknown code cancels the whole call.
            if (stencilOp(rs.stencilOps[0]) >= 0 && stencilOp(rs.stencilOps[1]) >= 0 &&
                stencilOp(rs.stencilOps[2]) >= 0)
                glStencilOp(stencilOp(rs.stencilOps[0]), stencilOp(rs.stencilOps[1]),
                            stencilOp(rs.stencilOps[2]));
            break;
        case RenderState::STENCIL_MASK:
            glStencilMask(static_cast<GLuint>(rs.stencilWriteMask));
            break;
        case RenderState::BLEND_FUNC_ENABLE:
            enable(GL_BLEND, rs.blendEnable);
            break;
        case RenderState::BLEND_FUNC:
            // The test is for negative values because 0 is a real factor, GL_ZERO.
            if (blendFactor(rs.blendSource) >= 0 && blendFactor(rs.blendDestination) >= 0)
                glBlendFunc(blendFactor(rs.blendSource), blendFactor(rs.blendDestination));
            break;
        case RenderState::DITHER:
            enable(GL_DITHER, rs.ditherValue);
            break;
        case RenderState::COLOR_MASK:
            glColorMask(rs.colorMaskValue[0], rs.colorMaskValue[1], rs.colorMaskValue[2],
                        rs.colorMaskValue[3]);
            break;
        default:
            break;
        }
    }
}

// Program 0 marks a fixed-function pass and leaves everything as it is. Only numeric parameters
// are sent here; the sampler uniforms follow in applyTexture.
void GLFxShader::applyProgram(unsigned program, const PassDef&) {
    const GLShaderFunctions& gl = GLShaderFunctions::get();
    if (!program || !gl.hasPrograms())
        return;
    gl.useProgram(program);
    for (const Parameter& p : parameters) {
        if (p.type != PT_FLOAT && p.type != PT_VECTOR && p.type != PT_BOOL)
            continue;
        // The location is -1 when the program has no such uniform, or when the linker dropped it
        // as unused; that is normal, since one parameter list serves all the passes.
        GLint at = gl.getUniformLocation(program, p.name);
        if (at < 0)
            continue;
        const float* v = p.getResult();
        // A vector needs a vec4 in the program. Floats and booleans send their first value, and GL
        // turns any nonzero float into true for a bool uniform.
        if (p.type == PT_VECTOR)
            gl.uniform4fv(at, 1, v);
        else
            gl.uniform1f(at, v[0]);
    }
}

// Binds the texture that the named parameter holds to the definition's unit and sets how it is
// sampled.
void GLFxShader::applyTexture(const TextureDef& t, unsigned program) {
    if (!selectUnit(t.unit))
        return;
    Parameter* p = getParameter(t.parameterName.c_str());
    ITexture* texture = nullptr;
    if (p && ITextureManager::manager)
        texture = ITextureManager::manager->getResource(p->getTexture());
    GLTexture* gt = dynamic_cast<GLTexture*>(texture);
    if (!gt || !gt->getName()) {
        // Without a texture the unit is switched off, so that the pass does not sample whatever
        // was bound there before.
        glDisable(GL_TEXTURE_2D);
        return;
    }
    glBindTexture(GL_TEXTURE_2D, gt->getName());
    glEnable(GL_TEXTURE_2D);
    // Mipmapped filters only where the texture has mip levels, else it would
    // be incomplete and sample as nothing.
    GLint level1 = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1);
    GLenum minFilter = GL_LINEAR, magFilter = GL_LINEAR;
    // Code 35 gives trilinear filtering if level 1 exists and plain GL_LINEAR otherwise. Mip
    // levels never apply to magnification, so only 32 changes that filter.
    if (t.filter == 32)
        minFilter = magFilter = GL_NEAREST;
    else if (t.filter == 34 && level1 > 0)
        minFilter = GL_LINEAR_MIPMAP_NEAREST;
    else if (t.filter == 35 && level1 > 0)
        minFilter = GL_LINEAR_MIPMAP_LINEAR;
    // Filter and wrap settings belong to the texture object, not to the unit, so they are set at
    // each use: another pass may have left different ones on the same texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrapMode(t.wrapS)));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrapMode(t.wrapT)));
    glTexEnvf(GL_TEXTURE_FILTER_CONTROL, GL_TEXTURE_LOD_BIAS, t.lodBias);
    if (hasAnisotropy())
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        t.anisotropy < 1.0f ? 1.0f : t.anisotropy);
    const GLShaderFunctions& gl = GLShaderFunctions::get();
    if (program && gl.hasPrograms()) {
        // A sampler uniform takes the number of the unit, not the name of the texture.
        GLint at = gl.getUniformLocation(program, t.parameterName.c_str());
        if (at >= 0)
            gl.uniform1i(at, t.unit);
    }
}

void GLFxShader::applyTexEnv(const TexEnvState& e) {
    if (!selectUnit(e.unit))
        return;
    float color[4] = {e.constColor[0], e.constColor[1], e.constColor[2], e.constColor[3]};
    // A parameter found by name replaces the constant colour of the definition, all four channels
    // of it.
    if (Parameter* p = getParameter(e.constColorParam)) {
        const float* v = p->getResult();
        for (int i = 0; i < 4; ++i)
            color[i] = v[i];
    }
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
    GLenum rgbOp = combinerOp(e.rgb.operation), alphaOp = combinerOp(e.alpha.operation);
    // With no operation on either side the unit keeps its environment mode; only the constant
    // colour has changed.
    if (!rgbOp && !alphaOp)
        return;
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    struct Side {
        const Combiner& c;
        GLenum op;
        GLenum mode, source, operand, scale;
        bool alpha;
    };
    const Side sides[] = {
        {e.rgb, rgbOp, GL_COMBINE_RGB, GL_SOURCE0_RGB, GL_OPERAND0_RGB, GL_RGB_SCALE, false},
        {e.alpha, alphaOp, GL_COMBINE_ALPHA, GL_SOURCE0_ALPHA, GL_OPERAND0_ALPHA, GL_ALPHA_SCALE, true}};
    for (const Side& s : sides) {
        // GL has the dot products for the RGB side only; GL_DOT3_RGBA there writes alpha as well.
        // A side skipped here keeps its present combiner settings.
        if (!s.op || (s.alpha && s.op == GL_DOT3_RGB) || (s.alpha && s.op == GL_DOT3_RGBA))
            continue;
        glTexEnvi(GL_TEXTURE_ENV, s.mode, static_cast<GLint>(s.op));
        const int sources[3] = {s.c.source0, s.c.source1, s.c.source2};
        const int operands[3] = {s.c.operand0, s.c.operand1, s.c.operand2};
        for (int i = 0; i < 3; ++i) {
            // GL numbers the three sources consecutively, and the operands too, so adding i to the
            // first name reaches the others. All three are set even if the operation reads fewer.
            glTexEnvi(GL_TEXTURE_ENV, s.source + i, static_cast<GLint>(combinerSource(sources[i])));
            glTexEnvi(GL_TEXTURE_ENV, s.operand + i,
                      static_cast<GLint>(combinerOperand(operands[i], s.alpha)));
        }
        // GL allows only the scales 1, 2 and 4, so 3 falls back to 1.
        glTexEnvf(GL_TEXTURE_ENV, s.scale, s.c.scale == 2.0f || s.c.scale == 4.0f ? s.c.scale : 1.0f);
    }
}

void GLFxShader::applyTexGen(const TexGenState& g) {
    if (!selectUnit(g.unit))
        return;
    static const GLenum COORDS[4] = {GL_S, GL_T, GL_R, GL_Q};
    static const GLenum ENABLES[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
    static const GLenum MODES[6] = {
        0, GL_OBJECT_LINEAR, GL_EYE_LINEAR, GL_SPHERE_MAP, GL_REFLECTION_MAP, GL_NORMAL_MAP};
    for (int i = 0; i < 4; ++i) {
        int m = g.mode[i];
        // Sphere maps make only s and t; the other modes only three coordinates.
        bool valid = m >= 1 && m <= 5 && !(m == 3 && i >= 2) && !(m >= 4 && i == 3);
        if (valid) {
            glTexGeni(COORDS[i], GL_TEXTURE_GEN_MODE, static_cast<GLint>(MODES[m]));
            glEnable(ENABLES[i]);
        } else {
            glDisable(ENABLES[i]);
        }
    }
}

void GLFxShader::applyTexMatrix(const TexMatTransform& m) {
    if (!selectUnit(m.unit))
        return;
    float tu = m.translate[0], tv = m.translate[1], angle = m.rotation[1], su = m.scale[0], sv = m.scale[1];
    // Parameters found by name win over the definition's values, each of the three on its own.
    if (Parameter* p = getParameter(m.translateParam)) {
        tu = p->getResult()[0];
        tv = p->getResult()[1];
    }
    if (Parameter* p = getParameter(m.rotateParam))
        angle = p->getResult()[0];
    if (Parameter* p = getParameter(m.scaleParam)) {
        su = p->getResult()[0];
        sv = p->getResult()[1];
    }
    glMatrixMode(GL_TEXTURE);
    // One saved matrix a unit: a later transform of the same unit replaces it.
    if (std::find(pushedMatrices.begin(), pushedMatrices.end(), m.unit) == pushedMatrices.end()) {
        // The push goes to the active unit's own stack. GL promises only two entries there, so a
        // push for every transform could overflow it.
        glPushMatrix();
        pushedMatrices.push_back(m.unit);
    }
    // The calls multiply from the right, so a coordinate is scaled first, then rotated about the
    // origin, then moved. With scale 2, no rotation and a shift of 0.5, 0.25 becomes 1.0.
    glLoadIdentity();
    glTranslatef(tu, tv, 0.0f);
    glRotatef(angle * 57.29577951f, 0.0f, 0.0f, 1.0f); // radians to degrees
    glScalef(su, sv, 1.0f);
}
