/*
 * Builds scenery entities and runs their idle animations and one delayed effect. Creation reads
 * the optional effect line and links the tags; placing an instance starts an animation on its
 * animated graphics objects and arms a countdown. Each update then restarts stopped animations now
 * and then and steps that countdown, which fires the effect when it runs out. An effect index of
 * -1 means no effect.
 */
#include "entities/Prop.h"

#include "core/TagText.h"
#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "foundation/Random.h"
#include "graphics/AnimationController.h"
#include "graphics/GraphicsObject.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/particles/CarriedParams.h"
#include "script/Type.h"
#include "core/Attribute.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"
#include "world/TagLink.h"

#include <cstdio>

void* Prop::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    if (!p || !p->entity)
        return nullptr;
    Prop* prop = new Prop(p->entity);
    if (p->definitionFile) {
        prop->loadDefinition(p->definitionFile);
        prop->loadTags();
    }
    return static_cast<SpecificEntity*>(prop);
}

Prop* Prop::of(Entity* e) {
    SpecificEntity* s = e ? e->getSpecific() : nullptr;
    return s && (s->kinds & KIND) ? static_cast<Prop*>(s) : nullptr;
}

Random& Prop::animationRandom() {
    static Random random(0x5eed0f);
    return random;
}

Prop::~Prop() {
    stopEffects();
}

// The copy shares only the choice of effect: its countdown stays at -1 and it runs nothing until
// initInstance arms it.
SpecificEntity* Prop::clone(Entity* newEntity) {
    Prop* copy = new Prop(newEntity);
    copy->effect.effectIndex = effect.effectIndex;
    return copy;
}

bool Prop::loadDefinition(File* file) {
    if (!file)
        return false;
    const char* text = file->getLine();
    if (!text)
        return true;
    char key[File::LINE_SIZE] = {}, name[File::LINE_SIZE] = {};
    // The width 999 leaves room for the terminator, so LINE_SIZE must be at least 1000. A key
    // without a name still passes here and ends as index -1 below.
    if (std::sscanf(text, "%999s %999s", key, name) < 1 || !checkVarName(key, "effectFile", false))
        return true;
    Type* defs = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    effect.effectIndex = defs && name[0] ? defs->elements.findIndex(name, true) : -1;
    return true;
}

void Prop::loadTags() {
    Body* body = entity ? entity->getBody() : nullptr;
    if (!body)
        return;
    TagText::forEach(body, [&](Tag* tag, const TagText& text) {
        const int kind = text.isKind("Valve") ? VALVE_TAG : text.isKind("AltarSmoke") ? ALTAR_SMOKE_TAG : -1;
        if (kind < 0)
            return;
        TagLink link;
        link.tag = tag;
        link.tagSet = kind;
        entity->addTagLink(link);
    });
}

void Prop::playRandomAnimations(bool onlyEnded) {
    Body* body = entity ? entity->getBody() : nullptr;
    if (!body)
        return;
    Random& random = animationRandom();
    for (int i = 0; GraphicsObject* g = body->getGraphicsObject(i); ++i) {
        AnimationController* c = g->getAnimCtrl();
        if (!c || c->getNumAnimations() == 0)
            continue;
        if (onlyEnded) {
            // A playing animation is left alone; only a stopped controller with a current
            // animation may draw a new one.
            if (!c->getAnimation(c->getCurrAnimId()) || c->getState() != AnimationController::STOPPED)
                continue;
            // One chance in 60 per update, so a stopped object rests about 60 updates on average
            // and objects don't restart in step.
            if (random.genLong(ANIMATION_CHANCE) != 0)
                continue;
        }
        c->play(random.genLong(c->getNumAnimations()), true);
    }
}

int Prop::initInstance(const TextBuffer*) {
    playRandomAnimations(false);
    if (effect.effectIndex != -1) {
        // startEffect does nothing while an effect is running, so an earlier one is stopped first
        // or the new countdown would end without a start.
        stopEffects();
        fireDelay = FIRE_DELAY;
    }
    return -1;
}

void Prop::update() {
    playRandomAnimations(true);
    // With a delay of 3 the updates count 2, 1, 0 and the third one fires. Going back to -1 keeps
    // it from firing again until the next initInstance.
    if (fireDelay > 0 && --fireDelay == 0) {
        fireDelay = -1;
        startEffect(nullptr, -1, nullptr);
    }
}

void Prop::startEffect(const Handle* target, int32_t targetTag, const float* point) {
    if (effect.effectIndex == -1 || effect.isRunning())
        return;
    CarriedParams c = EffectBatch::context(entity, target, targetTag, point);
    effect.fire(c, 1);
}

void Prop::stopEffects() {
    effect.stop(1);
}
