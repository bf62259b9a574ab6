/*
 * Stores a shader parameter's values and picks the one the renderer should use. Float writes pass
 * the editable check, then fill up to four components and run the change callback. Reads through
 * getResult choose by kind first, then by the track value.
 */
#include "graphics/shader/Parameter.h"

#include <cstdio>
#include <cstring>

Parameter::Parameter(ParameterType t, int count) : type(t), valueCount(count) {
    memset(name, 0, sizeof name);
}

Parameter::Parameter(const Parameter& o) = default;
Parameter& Parameter::operator=(const Parameter& o) = default;
Parameter::~Parameter() = default;

void Parameter::setName(const char* text) {
    memset(name, 0, sizeof name);
    snprintf(name, sizeof name, "%s", text ? text : "");
}

void Parameter::changed() {
    if (changeCallback)
        changeCallback(this);
}

void Parameter::setFloat(float x) {
    if (!editable)
        return;
    value[0] = x;
    changed();
}

void Parameter::setFloat(const float* values, int n) {
    if (!editable)
        return;
    // A null values writes nothing, yet the callback still runs; an n above 4 is cut to 4.
    for (int i = 0; values && i < n && i < 4; ++i)
        value[i] = values[i];
    changed();
}

void Parameter::setFloat(float x, float y, float z, float w) {
    if (!editable)
        return;
    value[0] = x;
    value[1] = y;
    value[2] = z;
    value[3] = w;
    changed();
}

void Parameter::getFloat(float* out, int n) const {
    for (int i = 0; out && i < n && i < 4; ++i)
        out[i] = value[i];
}

const float* Parameter::getResult() const {
    if (kind != 0)
        return result;
    return trackValue ? trackValue : value;
}

void Parameter::setTexture(const ResourceHandle<ITexture>& handle) {
    // Unlike the float writes, a new texture does not run the change callback.
    if (editable)
        texture = handle;
}

const Annotation* Parameter::getAnnotation(const char* text) const {
    for (const Annotation& a : annotations)
        if (text && strcmp(a.name, text) == 0)
            return &a;
    return nullptr;
}
