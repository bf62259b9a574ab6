/*
 * Runs one named callback either as a Lua chunk or as a native routine, with isLua deciding and
 * taking precedence over a stored callback.
 */
#include "gui/MFunction.h"

#include "lua/LuaScript.h"

namespace MsGUI {

MFunction::MFunction(const MFunction& other)
    : text(other.text), callback(other.callback), isLua(other.isLua) {}

MFunction& MFunction::operator=(const MFunction& other) {
    if (this != &other) {
        text = other.text;
        callback = other.callback;
        isLua = other.isLua;
    }
    return *this;
}

void MFunction::Reset() {
    callback = nullptr;
    isLua = 0;
}

const char* MFunction::GetString() const {
    // The result is not null even when a Lua function has no text.
    return isLua && text.GetString() ? text.GetString() : "";
}

void MFunction::RunChunk() {
    // DoString reads the collection threshold before and sets it back after.
    if (GlobalScript.GetState() && text.GetString())
        GlobalScript.DoString(text.GetString());
}

void MFunction::Execute(MGraphicElement* e) {
    // After Reset neither branch applies and the call does nothing.
    if (isLua)
        RunChunk();
    else if (callback)
        callback(e);
}

void MFunction::Execute(MIEvent*) {
    if (isLua)
        RunChunk();
}

} // namespace MsGUI
