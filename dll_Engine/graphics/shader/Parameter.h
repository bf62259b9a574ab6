#pragma once

#include "graphics/ITexture.h"
#include "graphics/ResourceHandle.h"
#include "graphics/shader/Annotation.h"
#include "graphics/shader/ShaderCodes.h"

#include <vector>

// One parameter of a shader: a bool, float, vector, matrix, texture or string
// that the renderer feeds its programs and fixed-function state with.
//
// value is what setFloat writes; result is what animation (IShader::update)
// computes from value, for the kinds that animate. getResult gives what the
// renderer should use: result for an animated parameter, else the outside
// track value when one is set, else value.
class Parameter {
public:
    enum { NAME_SIZE = 64 };
    using ChangeCallback = void (*)(Parameter*);

    Parameter(ParameterType type, int valueCount);
    Parameter(const Parameter& other);
    Parameter& operator=(const Parameter& other);
    virtual ~Parameter();

    const char* getName() const { return name; }
    void setName(const char* text);
    int getIndex() const { return index; }
    ParameterType getType() const { return type; }
    ParamSemantic getSemantic() const { return semantic; }
    bool isEditable() const { return editable; }
    void setEditable(bool e) { editable = e; }
    int getArraySize() const { return arraySize; }
    bool isArray() const { return arraySize > 0; }
    ShaderTexType getTexType() const { return texType; }
    void setTexType(ShaderTexType t) { texType = t; }
    void setTrackValue(const float* values) { trackValue = values; }
    void* getCallbackData() const { return callbackData; }

    // Ignored unless editable; the change callback runs after each write.
    void setFloat(float x);
    void setFloat(const float* values, int n);
    void setFloat(float x, float y, float z, float w);
    float getFloat() const { return value[0]; }
    void getFloat(float* out, int n) const;
    const float* getFloatv() const { return value; }
    const float* getResult() const;

    // Ignored unless editable.
    void setTexture(const ResourceHandle<ITexture>& handle);
    ResourceHandle<ITexture> getTexture() const { return texture; }

    int getNumAnnotations() const { return static_cast<int>(annotations.size()); }
    // No range check: i must be below getNumAnnotations().
    const Annotation* getAnnotation(int i) const { return &annotations[i]; }
    const Annotation* getAnnotation(const char* name) const;

    int index = -1;
    ParameterType type;
    char name[NAME_SIZE];
    ParamSemantic semantic = PS_NONE;
    bool editable = true;
    ShaderTexType texType = 0;
    ResourceHandle<ITexture> texture;
    int arraySize = 0;
    int reserved = 0;
    int kind = 0;
    int refIndex = 0;
    float result[4] = {0, 0, 0, 1};
    float value[4] = {0, 0, 0, 1};
    int valueCount;
    const float* trackValue = nullptr;
    ChangeCallback changeCallback = nullptr;
    void* callbackData = nullptr;
    std::vector<Annotation> annotations;

private:
    void changed();
};
