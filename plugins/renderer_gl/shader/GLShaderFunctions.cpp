/*
 * Looks up GL entry points by name through SDL and keeps them in one table that the whole process
 * shares. A caller takes the table from get() and tests a single pointer, or hasPrograms() for the
 * shading language as a whole, before calling through it. While no context is current, get() hands
 * out the table with its null pointers, and a later call tries again.
 */
#include "GLShaderFunctions.h"

#include <SDL.h>

namespace {

template <class F> void fetch(F& f, const char* name) {
    // F is deduced from the table's member, so each address is cast to that member's own function
    // type. A null result is stored as it is.
    f = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

} // namespace

// One null pointer is enough for false. The two texture unit functions are left out, as they
// belong to multitexturing and not to the shading language.
bool GLShaderFunctions::hasPrograms() const {
    return createShader && shaderSource && compileShader && getShaderiv && getShaderInfoLog && deleteShader &&
           createProgram && attachShader && bindAttribLocation && linkProgram && getProgramiv &&
           getProgramInfoLog && deleteProgram && useProgram && getUniformLocation && uniform1i && uniform1f &&
           uniform4fv && vertexAttribPointer && enableVertexAttribArray && disableVertexAttribArray;
}

const GLShaderFunctions& GLShaderFunctions::get() {
    static GLShaderFunctions f;
    static bool fetched = false;
    // The flag is set only once a context is current, so a call made too early does not fix the
    // table at null.
    if (!fetched && SDL_GL_GetCurrentContext()) {
        fetched = true;
        fetch(f.activeTexture, "glActiveTexture");
        fetch(f.clientActiveTexture, "glClientActiveTexture");
        fetch(f.createShader, "glCreateShader");
        fetch(f.shaderSource, "glShaderSource");
        fetch(f.compileShader, "glCompileShader");
        fetch(f.getShaderiv, "glGetShaderiv");
        fetch(f.getShaderInfoLog, "glGetShaderInfoLog");
        fetch(f.deleteShader, "glDeleteShader");
        fetch(f.createProgram, "glCreateProgram");
        fetch(f.attachShader, "glAttachShader");
        fetch(f.bindAttribLocation, "glBindAttribLocation");
        fetch(f.linkProgram, "glLinkProgram");
        fetch(f.getProgramiv, "glGetProgramiv");
        fetch(f.getProgramInfoLog, "glGetProgramInfoLog");
        fetch(f.deleteProgram, "glDeleteProgram");
        fetch(f.useProgram, "glUseProgram");
        fetch(f.getUniformLocation, "glGetUniformLocation");
        fetch(f.uniform1i, "glUniform1i");
        fetch(f.uniform1f, "glUniform1f");
        fetch(f.uniform4fv, "glUniform4fv");
        fetch(f.vertexAttribPointer, "glVertexAttribPointer");
        fetch(f.enableVertexAttribArray, "glEnableVertexAttribArray");
        fetch(f.disableVertexAttribArray, "glDisableVertexAttribArray");
    }
    return f;
}
