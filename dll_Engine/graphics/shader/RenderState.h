/*
 * Keeps the state of a pass as two records: a field for each value, holding a default until a
 * setter replaces it, and a list of ids telling which were set. A reader walks getState(i) for i
 * from 0 to getCount() - 1 and picks the fields belonging to each id. clear() empties the list but
 * leaves the fields alone, so a value counts for a pass only when its id is listed.
 */
#pragma once

// The fixed-function state a pass sets, and which of it: every setter stores
// its values and appends its state id to the list of set states, so the
// renderer applies exactly what the pass names, in the order written.
// Plain data, copied bytewise.
class RenderState {
public:
    enum { MAX_STATES = 32, STATE_COUNT = 35, NAME_SIZE = 32 };
    // The ids start at 1, which leaves 0 for an unused slot. There are 33 of them for 32 slots, so
    // a pass can't set every state even once.
    enum Id {
        POINT_SIZE = 1,
        POINT_SMOOTH,
        LINE_WIDTH,
        LINE_STIPPLE,
        LINE_SMOOTH,
        CLIP_PLANE_ENABLE,
        LIGHTING,
        ENABLE_LIGHT,
        NORMALIZE_NORMALS,
        SHADE_MODE,
        // Numbering jumps from 10 to 12; 11 is not an id.
        LOCAL_VIEWER = 12,
        SPECULAR_ENABLE,
        COLOR_MATERIAL,
        COLOR_MATERIAL_SOURCE,
        FILL_MODE,
        POLYGON_STIPPLE,
        CULLING,
        CULL_FACE,
        FOG,
        SCISSOR_TEST,
        DEPTH_TEST,
        DEPTH_FUNC,
        DEPTH_MASK,
        ALPHA_TEST,
        ALPHA_FUNC,
        STENCIL_TEST,
        STENCIL_FUNC,
        STENCIL_OP,
        STENCIL_MASK,
        BLEND_FUNC_ENABLE,
        BLEND_FUNC,
        DITHER,
        COLOR_MASK,
    };

    // Names for diagnostics, indexed by position (not all positions are ids).
    static const char stateNames[STATE_COUNT][NAME_SIZE];

    RenderState();

    // Each setter answers false, and changes nothing, once MAX_STATES
    // states are set.
    bool pointSize(float size);
    bool pointSmooth(bool on);
    bool lineWidth(float width);
    bool lineStipple(int pattern);
    bool lineSmooth(bool on);
    bool clipPlaneEnable(bool on);
    bool lighting(bool on);
    // One index and one flag are kept, so a later call replaces the light given by an earlier one.
    bool enableLight(int light, bool on);
    bool normalizeNormals(bool on);
    bool shadeMode(int mode);
    bool localViewer(bool on);
    bool specularEnable(bool on);
    bool colorMaterial(bool on);
    bool colorMaterialSource(int source);
    bool fillMode(int mode);
    bool polygonStipple(int pattern);
    bool culling(bool on);
    bool cullFace(int face);
    bool fog(bool on);
    bool scissorTest(bool on);
    bool depthTest(bool on);
    bool depthFunc(int func);
    bool depthMask(bool on);
    bool alphaTest(bool on);
    bool alphaFunc(int func, float reference);
    bool stencilTest(bool on);
    bool stencilFunc(int func, int reference, int mask);
    bool stencilOp(int fail, int zfail, int zpass);
    bool stencilMask(int mask);
    bool blendFuncEnable(bool on);
    bool blendFunc(int source, int destination);
    bool dither(bool on);
    bool colorMask(bool red, bool green, bool blue, bool alpha);

    // Forgets which states are set.
    void clear() { count = 0; }
    void dump() const {}

    int getCount() const { return count; }
    // There is no range check: i must be from 0 to getCount() - 1.
    int getState(int i) const { return ids[i]; }
    bool isFull() const { return count >= MAX_STATES; }

    float pointSizeValue = 1.0f;
    bool pointSmoothValue = false;
    float lineWidthValue = 1.0f;
    int lineStippleValue = 0;
    bool lineSmoothValue = false;
    bool clipPlaneEnableValue = false;
    bool lightingValue = false;
    int lightIndex = 0;
    bool lightFlag = false;
    bool normalizeNormalsValue = false;
    // The mode, function and factor defaults are codes from shadercodes: here 4 is smooth shading,
    // and below 6 is solid fill, 10 the CCW face, 13 LEqual and 18 Always.
    int shadeModeValue = 4;
    bool specularEnableValue = false;
    bool localViewerValue = false;
    bool colorMaterialValue = false;
    int colorMaterialSourceValue = 0;
    int fillModeValue = 6;
    int polygonStippleValue = 0;
    bool cullingValue = false;
    int cullFaceValue = 10;
    bool scissorTestValue = false;
    bool depthTestValue = true;
    int depthFuncValue = 13;
    bool depthMaskValue = true;
    bool alphaTestValue = false;
    int alphaFuncValue = 18;
    float alphaReference = 0.0f;
    bool stencilTestValue = false;
    int stencilFuncValue = 18;
    int stencilReference = 0;
    int stencilFuncMask = ~0;
    // 29 is the code for Keep.
    int stencilOps[3] = {29, 29, 29};
    int stencilWriteMask = ~0;
    bool blendEnable = false;
    // Source One (20) and destination Zero (19), which replaces the destination with the source.
    int blendSource = 20;
    int blendDestination = 19;
    bool fogValue = false;
    bool ditherValue = false;

    int ids[MAX_STATES];
    // clear() resets this alone; old ids stay in the array past the count until overwritten.
    int count = 0;
    bool colorMaskValue[4] = {true, true, true, true};

private:
    bool add(int id);
};
