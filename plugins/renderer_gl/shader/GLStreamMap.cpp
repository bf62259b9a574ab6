/*
 * Points GL's client arrays at interleaved float vertices before a draw call and switches them off
 * after it. Both functions walk the map's elements and use arrayOf() to choose between a
 * fixed-function array and a generic attribute. Nothing is remembered between the two, so unbind()
 * must get the map that bind() got.
 */
#include "GLStreamMap.h"

#include "GLShaderFunctions.h"

#include <cstdint>

namespace glstreams {

namespace {

enum Array { POSITION, NORMAL, COLOR, TEXCOORD, GENERIC };

// Every register without a fixed-function array comes out as GENERIC, negative ones included, so
// callers check the sign before using it as an attribute index.
Array arrayOf(int reg) {
    switch (reg) {
    case 0:
        return POSITION;
    case 2:
        return NORMAL;
    case 3:
        return COLOR;
    default:
        return reg >= 8 && reg <= 15 ? TEXCOORD : GENERIC;
    }
}

} // namespace

void bind(const StreamMapDef& map, const float* vertices, int stride) {
    const GLShaderFunctions& gl = GLShaderFunctions::get();
    GLsizei bytes = static_cast<GLsizei>(stride * sizeof(float));
    int offset = 0;
    for (int i = 0; i < map.elementCount && i < StreamMapDef::MAX_ELEMENTS; ++i) {
        const StreamMapDef::Element& e = map.elements[i];
        // Counted as an address: with an array buffer bound, vertices is an
        // offset into it and may be null.
        const float* at = reinterpret_cast<const float*>(reinterpret_cast<std::uintptr_t>(vertices) +
                                                         static_cast<std::uintptr_t>(offset) * sizeof(float));
        // Moved on before the checks, so that a skipped element still takes up its room. Elements
        // of 3, 4 and 2 floats start at 0, 3 and 7 and end at 9.
        offset += e.components;
        // By now offset is the end of this element, so one that reaches past the vertex is left
        // out.
        if (e.components < 1 || e.components > 4 || offset > stride || e.reg < 0)
            continue;
        switch (arrayOf(e.reg)) {
        case POSITION:
            // The fixed arrays accept only certain sizes: 2 to 4 for positions, 3 for normals, 3
            // or 4 for colours. An element of another size leaves its array as it was.
            if (e.components >= 2) {
                glVertexPointer(e.components, GL_FLOAT, bytes, at);
                glEnableClientState(GL_VERTEX_ARRAY);
            }
            break;
        case NORMAL:
            if (e.components == 3) {
                glNormalPointer(GL_FLOAT, bytes, at);
                glEnableClientState(GL_NORMAL_ARRAY);
            }
            break;
        case COLOR:
            if (e.components >= 3) {
                glColorPointer(e.components, GL_FLOAT, bytes, at);
                glEnableClientState(GL_COLOR_ARRAY);
            }
            break;
        case TEXCOORD:
            // Without client unit selection only unit 0 can be reached, so register 8 still works
            // and 9 to 15 are skipped.
            if (gl.clientActiveTexture)
                gl.clientActiveTexture(GL_TEXTURE0 + (e.reg - 8));
            else if (e.reg != 8)
                break;
            glTexCoordPointer(e.components, GL_FLOAT, bytes, at);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            // Back to unit 0, so that later texture coordinate calls that select no unit reach the
            // first one.
            if (gl.clientActiveTexture)
                gl.clientActiveTexture(GL_TEXTURE0);
            break;
        case GENERIC:
            if (gl.vertexAttribPointer) {
                gl.vertexAttribPointer(static_cast<GLuint>(e.reg), e.components, GL_FLOAT, GL_FALSE, bytes,
                                       at);
                gl.enableVertexAttribArray(static_cast<GLuint>(e.reg));
            }
            break;
        }
    }
}

// The size checks of bind() are not repeated, because disabling an array that is off changes
// nothing. No earlier state is saved: an array that was on before bind() is off afterwards.
void unbind(const StreamMapDef& map) {
    const GLShaderFunctions& gl = GLShaderFunctions::get();
    for (int i = 0; i < map.elementCount && i < StreamMapDef::MAX_ELEMENTS; ++i) {
        int reg = map.elements[i].reg;
        switch (arrayOf(reg)) {
        case POSITION:
            glDisableClientState(GL_VERTEX_ARRAY);
            break;
        case NORMAL:
            glDisableClientState(GL_NORMAL_ARRAY);
            break;
        case COLOR:
            glDisableClientState(GL_COLOR_ARRAY);
            break;
        case TEXCOORD:
            if (gl.clientActiveTexture)
                gl.clientActiveTexture(GL_TEXTURE0 + (reg - 8));
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            if (gl.clientActiveTexture)
                gl.clientActiveTexture(GL_TEXTURE0);
            break;
        case GENERIC:
            if (reg >= 0 && gl.disableVertexAttribArray)
                gl.disableVertexAttribArray(static_cast<GLuint>(reg));
            break;
        }
    }
}

} // namespace glstreams
