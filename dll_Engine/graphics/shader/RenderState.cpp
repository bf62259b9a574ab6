/*
 * Records the fixed-function states of a pass: each setter keeps its values in named fields and
 * appends an id to one list, through a shared macro that tests for room first. The fields hold the
 * values and the list holds what was set and in which order, so the two must change together.
 * Nothing is sent to the graphics driver here, and values are stored without a check of their
 * range.
 */
#include "graphics/shader/RenderState.h"

// Each name fills a fixed row of NAME_SIZE bytes with zeros after it, so a new name may have at
// most 31 characters and its terminator.
const char RenderState::stateNames[STATE_COUNT][NAME_SIZE] = {
    "unused",      "pointSize",        "pointSmooth",     "lineWidth",
    "lineStipple", "lineSmooth",       "clipPlaneEnable", "lighting",
    "enableLight", "normalizeNormals", "shadeMode",       "globalAmbient",
    "localViewer", "specularEnable",   "colorMaterial",   "colorMaterialSource",
    "fillMode",    "polygonStipple",   "culling",         "cullFace",
    "scissorTest", "depthTest",        "depthFunc",       "depthMask",
    "alphaTest",   "alphaFunc",        "stencilTest",     "stencilFunc",
    "stencilOp",   "stencilMask",      "blendFuncEnable", "blendFunc",
    "fog",         "dither",           "c_colorMask",
};

// The array has no initialiser in the class, so it is zeroed here; 0 is not one of the ids, and an
// unused slot therefore names no state.
RenderState::RenderState() {
    for (int& id : ids)
        id = 0;
}

// count is both the length of the list and the next free slot. Ids are not compared with those
// already there, so setting one state twice uses two of the 32 slots.
bool RenderState::add(int id) {
    if (count >= MAX_STATES)
        return false;
    ids[count++] = id;
    return true;
}

// Stores the values only when the id still fits, so a full list leaves the
// state as it was.
#define VX_SET(id, ...)                                                                                      \
    if (isFull())                                                                                            \
        return false;                                                                                        \
    __VA_ARGS__;                                                                                             \
    return add(id)

// The pattern of the setters below: test for room, store, append. pointSize(2) and then
// pointSize(3) leaves pointSizeValue at 3 and POINT_SIZE in the list twice.
bool RenderState::pointSize(float v) {
    VX_SET(POINT_SIZE, pointSizeValue = v);
}
bool RenderState::pointSmooth(bool v) {
    VX_SET(POINT_SMOOTH, pointSmoothValue = v);
}
bool RenderState::lineWidth(float v) {
    VX_SET(LINE_WIDTH, lineWidthValue = v);
}
bool RenderState::lineStipple(int v) {
    VX_SET(LINE_STIPPLE, lineStippleValue = v);
}
bool RenderState::lineSmooth(bool v) {
    VX_SET(LINE_SMOOTH, lineSmoothValue = v);
}
bool RenderState::clipPlaneEnable(bool v) {
    VX_SET(CLIP_PLANE_ENABLE, clipPlaneEnableValue = v);
}
bool RenderState::lighting(bool v) {
    VX_SET(LIGHTING, lightingValue = v);
}
// The two assignments reach the macro as separate arguments and are joined again by __VA_ARGS__
// into one comma expression, so both run after the test for room.
bool RenderState::enableLight(int light, bool v) {
    VX_SET(ENABLE_LIGHT, lightIndex = light, lightFlag = v);
}
bool RenderState::normalizeNormals(bool v) {
    VX_SET(NORMALIZE_NORMALS, normalizeNormalsValue = v);
}
bool RenderState::shadeMode(int v) {
    VX_SET(SHADE_MODE, shadeModeValue = v);
}
bool RenderState::localViewer(bool v) {
    VX_SET(LOCAL_VIEWER, localViewerValue = v);
}
bool RenderState::specularEnable(bool v) {
    VX_SET(SPECULAR_ENABLE, specularEnableValue = v);
}
bool RenderState::colorMaterial(bool v) {
    VX_SET(COLOR_MATERIAL, colorMaterialValue = v);
}
bool RenderState::colorMaterialSource(int v) {
    VX_SET(COLOR_MATERIAL_SOURCE, colorMaterialSourceValue = v);
}
bool RenderState::fillMode(int v) {
    VX_SET(FILL_MODE, fillModeValue = v);
}
bool RenderState::polygonStipple(int v) {
    VX_SET(POLYGON_STIPPLE, polygonStippleValue = v);
}
bool RenderState::culling(bool v) {
    VX_SET(CULLING, cullingValue = v);
}
bool RenderState::cullFace(int v) {
    VX_SET(CULL_FACE, cullFaceValue = v);
}
bool RenderState::fog(bool v) {
    VX_SET(FOG, fogValue = v);
}
bool RenderState::scissorTest(bool v) {
    VX_SET(SCISSOR_TEST, scissorTestValue = v);
}
bool RenderState::depthTest(bool v) {
    VX_SET(DEPTH_TEST, depthTestValue = v);
}
bool RenderState::depthFunc(int v) {
    VX_SET(DEPTH_FUNC, depthFuncValue = v);
}
bool RenderState::depthMask(bool v) {
    VX_SET(DEPTH_MASK, depthMaskValue = v);
}
bool RenderState::alphaTest(bool v) {
    VX_SET(ALPHA_TEST, alphaTestValue = v);
}
bool RenderState::alphaFunc(int f, float r) {
    VX_SET(ALPHA_FUNC, alphaFuncValue = f, alphaReference = r);
}
bool RenderState::stencilTest(bool v) {
    VX_SET(STENCIL_TEST, stencilTestValue = v);
}
bool RenderState::stencilFunc(int f, int r, int m) {
    VX_SET(STENCIL_FUNC, stencilFuncValue = f, stencilReference = r, stencilFuncMask = m);
}
// The three operations are kept in argument order: stencil test failed, depth test failed, both
// passed.
bool RenderState::stencilOp(int a, int b, int c) {
    VX_SET(STENCIL_OP, stencilOps[0] = a, stencilOps[1] = b, stencilOps[2] = c);
}
bool RenderState::stencilMask(int v) {
    VX_SET(STENCIL_MASK, stencilWriteMask = v);
}
bool RenderState::blendFuncEnable(bool v) {
    VX_SET(BLEND_FUNC_ENABLE, blendEnable = v);
}
bool RenderState::blendFunc(int s, int d) {
    VX_SET(BLEND_FUNC, blendSource = s, blendDestination = d);
}
bool RenderState::dither(bool v) {
    VX_SET(DITHER, ditherValue = v);
}
bool RenderState::colorMask(bool r, bool g, bool b, bool a) {
    VX_SET(COLOR_MASK, colorMaskValue[0] = r, colorMaskValue[1] = g, colorMaskValue[2] = b,
           colorMaskValue[3] = a);
}
#undef VX_SET
