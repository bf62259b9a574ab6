/*
 * Holds the settings of a light that belongs to an entity, and moves them between fields and
 * parameter lines. initInstance reads the lines in a fixed order and brings each number into its
 * range; formInstanceParams writes the same names in the same order, so its output can be read
 * back, rounded to two decimals. Both construction and initInstance stop the owner from being
 * drawn unless the framework is in edit mode.
 */
#include "world/LightEntity.h"

#include "foundation/NamedValueLine.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {
// This only switches drawing off and never back on. A missing framework counts as not being in
// edit mode.
void hideOutsideEditMode(Entity* owner) {
    if (owner && !(Framework::framework && Framework::framework->getEditMode()))
        owner->setDrawable(false);
}

// A value that is not a number counts as the low limit.
float clampTo(float v, float low, float high) {
    // The test is !(v >= low) and not v < low because every comparison with NaN is false: this way
    // NaN ends up at low and does not slip through.
    return !(v >= low) ? low : v > high ? high : v;
}
float clamp01(float v) {
    return clampTo(v, 0.0f, 1.0f);
}
float atLeast(float v, float low) {
    return !(v >= low) ? low : v;
}
// A spot wider than 90 degrees is no spot: it lights all round.
float spotLimit(float v) {
    // 90 stays 90, 91 becomes 180 and -5 becomes 0.
    return v > 90.0f ? 180.0f : atLeast(v, 0.0f);
}

// Reads the parameter lines in order, one float line at a time.
class LineReader {
public:
    explicit LineReader(const TextBuffer* b) : buffer(b) {}
    // Index of the line to read next. It moves only after a line was read well, so after a failure
    // it is the index of the offending line, which initInstance returns.
    int next = 0;
    const char* peek() const { return buffer->getLine(next); }
    // False when the line is missing or does not read.
    bool readFloat(const char* name, float& out) {
        const char* line = peek();
        if (!line || !loadFloat(line, name, out, false))
            return false;
        ++next;
        return true;
    }
    // An optional line is taken only when it names itself.
    bool hasOptional(const char* name) const {
        const char* line = peek();
        // The name may stand anywhere in the line; whether the line really reads is left to
        // readFloat. No line at all counts as absent.
        return line && std::strstr(line, name);
    }

private:
    // Not owned; the text must outlive the reader.
    const TextBuffer* buffer;
};

void writeLine(TextBuffer* out, const char* format, double v) {
    std::snprintf(out->allocateLine(), TextBuffer::LINE_CHARS, format, v);
}
} // namespace

LightEntity::LightEntity(Entity* owner) : SpecificEntity(owner) {
    setDefaults();
    hideOutsideEditMode(owner);
}

LightEntity::~LightEntity() {}

void LightEntity::setDefaults() {
    castsShadows = false;
    color[0] = color[1] = color[2] = 1.0f;
    diffuseIntensity = 1.0f;
    specularIntensity = 0.0f;
    ambientIntensity = 0.0f;
    constantAttenuation = 1.0f;
    linearAttenuation = 0.0f;
    quadraticAttenuation = 0.0f;
    // The same value spotLimit gives for a light that shines all round.
    spotAngle = 180.0f;
    spotSoftness = 0.0f;
    shadowMapNear = 15.0f;
    shadowMapFar = 1500.0f;
}

SpecificEntity* LightEntity::clone(Entity* newEntity) {
    // The constructor has already set the defaults and hidden the new owner; the copies below
    // replace each default. A new setting has to be added here as well as in setDefaults,
    // initInstance and formInstanceParams, or clones fall back to its default.
    LightEntity* l = new (std::nothrow) LightEntity(newEntity);
    if (!l)
        return nullptr;
    l->castsShadows = castsShadows;
    std::memcpy(l->color, color, sizeof color);
    l->diffuseIntensity = diffuseIntensity;
    l->specularIntensity = specularIntensity;
    l->ambientIntensity = ambientIntensity;
    l->constantAttenuation = constantAttenuation;
    l->linearAttenuation = linearAttenuation;
    l->quadraticAttenuation = quadraticAttenuation;
    l->spotAngle = spotAngle;
    l->spotSoftness = spotSoftness;
    l->shadowMapNear = shadowMapNear;
    l->shadowMapFar = shadowMapFar;
    return l;
}

// Answers -1 when everything was read, otherwise the index of the line that failed. Settings
// before that line already have their new values and later ones keep their old: a bad color line
// returns 1 with castsShadows changed.
int LightEntity::initInstance(const TextBuffer* params) {
    hideOutsideEditMode(entity);
    // No parameters at all is a valid case, not an error: the light goes back to its defaults.
    if (!params) {
        setDefaults();
        return -1;
    }
    LineReader r(params);
    const char* first = r.peek();
    if (!first || !loadBool(first, "castsShadows", castsShadows, false))
        return 0;
    ++r.next;
    // Read into a local first, so a color line that fails leaves the old color whole.
    float c[3];
    const char* line = r.peek();
    if (!line || !loadVector3(line, "color", c, false))
        return r.next;
    for (int i = 0; i < 3; ++i)
        color[i] = clamp01(c[i]);
    ++r.next;
    // readFloat writes straight into the field, so the limit is applied right after it: 1.5
    // becomes 1.
    if (!r.readFloat("diffuseIntensity", diffuseIntensity))
        return r.next;
    diffuseIntensity = clamp01(diffuseIntensity);
    if (!r.readFloat("specularIntensity", specularIntensity))
        return r.next;
    specularIntensity = clamp01(specularIntensity);
    if (!r.readFloat("ambientIntensity", ambientIntensity))
        return r.next;
    ambientIntensity = clamp01(ambientIntensity);
    // The default is set first, so leaving the line out gives 1 and not a value from an earlier
    // call. When the next line names something else it is not consumed, and linearAttenuation
    // reads it.
    constantAttenuation = 1.0f;
    if (r.hasOptional("constantAttenuation")) {
        if (!r.readFloat("constantAttenuation", constantAttenuation))
            return r.next;
        constantAttenuation = atLeast(constantAttenuation, 0.0f);
    }
    if (!r.readFloat("linearAttenuation", linearAttenuation))
        return r.next;
    linearAttenuation = atLeast(linearAttenuation, 0.0f);
    if (!r.readFloat("quadraticAttenuation", quadraticAttenuation))
        return r.next;
    quadraticAttenuation = atLeast(quadraticAttenuation, 0.0f);
    if (!r.readFloat("spotAngle", spotAngle))
        return r.next;
    spotAngle = spotLimit(spotAngle);
    if (!r.readFloat("spotSoftness", spotSoftness))
        return r.next;
    spotSoftness = clampTo(spotSoftness, 0.0f, 128.0f);
    shadowMapNear = 15.0f;
    // Both shadow map lines may be missing, so text that ends after spotSoftness is complete.
    if (r.hasOptional("shadowMapNear")) {
        if (!r.readFloat("shadowMapNear", shadowMapNear))
            return r.next;
        shadowMapNear = atLeast(shadowMapNear, 1.0f);
    }
    shadowMapFar = 1500.0f;
    if (r.hasOptional("shadowMapFar")) {
        if (!r.readFloat("shadowMapFar", shadowMapFar))
            return r.next;
        shadowMapFar = atLeast(shadowMapFar, 1.0f);
    }
    // Lines beyond the last known one are not looked at.
    return -1;
}

// Writes no lines, so a light's block in the entity state is just its head line and closing brace.
// create reads none either, which keeps the two in step.
bool LightEntity::saveState(File*) {
    return true;
}

void LightEntity::formInstanceParams(TextBuffer* out) {
    if (!out)
        return;
    // initInstance depends on this order. The lines it treats as optional are written every time,
    // so the text states every setting.
    std::snprintf(out->allocateLine(), TextBuffer::LINE_CHARS, "castsShadows %s",
                  castsShadows ? "yes" : "no");
    std::snprintf(out->allocateLine(), TextBuffer::LINE_CHARS, "color %.2f %.2f %.2f", double(color[0]),
                  double(color[1]), double(color[2]));
    writeLine(out, "diffuseIntensity %.2f", diffuseIntensity);
    writeLine(out, "specularIntensity %.2f", specularIntensity);
    writeLine(out, "ambientIntensity %.2f", ambientIntensity);
    writeLine(out, "constantAttenuation %.2f", constantAttenuation);
    writeLine(out, "linearAttenuation %.2f", linearAttenuation);
    writeLine(out, "quadraticAttenuation %.2f", quadraticAttenuation);
    writeLine(out, "spotAngle %.2f", spotAngle);
    writeLine(out, "spotSoftness %.2f", spotSoftness);
    writeLine(out, "shadowMapNear %.2f", shadowMapNear);
    writeLine(out, "shadowMapFar %.2f", shadowMapFar);
}

// specificParams must point to a SpecificParams, of which only the entity is used. A null record
// gives a light without an owner, which the constructor accepts; null comes back when memory runs
// out.
void* LightEntity::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    return new (std::nothrow) LightEntity(p ? p->entity : nullptr);
}
