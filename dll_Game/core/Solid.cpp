/*
 * Builds world bodies from definition lines, copies them onto new entities, and runs their damage,
 * carving and explosion. loadDefinition makes a solid, clone carries its state to another entity,
 * and initInstance can then override three values from instance text. update drives each tick: it
 * applies the tick's messages, decides on the explosion and sets the entity's scale from baseScale
 * and sizeFactor, which the carving calls change. Dust is counted in dustStarts, so each
 * startDustEffect needs an endCarving of its own.
 */
#include "core/Solid.h"

#include "drivers/ISystem.h"
#include "core/InstanceLines.h"
#include "core/TagText.h"
#include "foundation/File.h"
#include "foundation/NamedValueLine.h"
#include "framework/Framework.h"
#include "graphics/GraphicsObject.h"
#include "graphics/ITextureManager.h"
#include "graphics/particles/CarriedParams.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/physics/SimClock.h"
#include "platform/MessageBox.h"
#include "script/Type.h"
#include "core/Attribute.h"
#include "core/Ship.h"
#include "world/CollisionTag.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Message.h"
#include "world/SpecificParams.h"
#include "world/TagLink.h"
#include "world/World.h"

#include <cstdio>

using instancelines::line;

namespace {

// Messages read this tick get this flag, so that no one applies them twice.
void markHandled(Message& m) {
    m.tag = 1;
}

} // namespace

// A definition file wins over a state file; a state file alone gives a solid with its members'
// defaults, and neither gives null. The result becomes a SpecificEntity pointer before it turns
// into void, because a void pointer may only be cast back to the type it came from.
void* Solid::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    if (!p || !p->entity)
        return nullptr;
    if (p->definitionFile)
        return static_cast<SpecificEntity*>(loadDefinition(p->entity, p->definitionFile));
    return p->stateFile ? static_cast<SpecificEntity*>(new Solid(p->entity)) : nullptr;
}

Solid* Solid::of(Entity* e) {
    if (!e || e->getType() != EntityType::SOLID)
        return nullptr;
    SpecificEntity* s = e->getSpecific();
    // The static cast checks nothing at run time, so the kind bit must vouch for the class first.
    return s && (s->kinds & SpecificKinds::SOLID) ? static_cast<Solid*>(s) : nullptr;
}

Solid* Solid::loadDefinition(Entity* owner, File* file) {
    Solid* s = new Solid(owner);
    // Each call takes the next line of the file, so the order here is the file's order. After the
    // first line that does not read, the && chain takes no more lines and the half-filled solid is
    // deleted.
    bool ok = loadInt(file->getLine(), "material", s->material, true);
    ok = ok && loadBool(file->getLine(), "onMinimap", s->onMinimap, true);
    ok = ok && loadBool(file->getLine(), "destructible", s->destructible, true);
    ok = ok && loadInt(file->getLine(), "startHP", s->startHP, true);
    ok = ok && loadBool(file->getLine(), "isPlanet", s->isPlanet, true);
    ok = ok && loadBool(file->getLine(), "carvable", s->carvable, true);
    if (!ok) {
        delete s;
        return nullptr;
    }
    s->hitPoints = float(s->startHP);

    const char* symbol = s->isPlanet ? "planet" : "asteroid";
    char path[File::MAX_NAME];
    std::snprintf(path, sizeof path, "../data/resources/textures/interface/icons/%s.dds", symbol);
    if (File::exists(path)) {
        if (ITextureManager::manager)
            s->minimapIcon = ITextureManager::manager->load(path, true, true);
    } else {
        char text[64];
        std::snprintf(text, sizeof text, "Cannot find symbol %s.dds", symbol);
        ISystem::showMsgBox(text, "Load error", MB_OK | MB_ICONERROR);
    }

    if (Type* effects = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID)) {
        s->effects[DUST].effectIndex = effects->elements.findIndex(DUST_EFFECT, true);
        s->effects[EXPLOSION].effectIndex = effects->elements.findIndex(EXPLOSION_EFFECT, true);
    }
    for (int slot : {DUST, EXPLOSION})
        EffectBatch::maskEntries(s->effects[slot].effectIndex, 1);
    s->loadCollisionTags();
    return s;
}

void Solid::loadCollisionTags() {
    Body* body = entity ? entity->getBody() : nullptr;
    if (!body)
        return;
    const float scale = TagText::collisionScale(body);
    TagText::forEach(body, [&](Tag* tag, const TagText& text) {
        if (text.isKind("Surface")) {
            TagLink link;
            link.tag = tag;
            link.tagSet = SURFACE_TAG;
            entity->addTagLink(link);
        } else if (text.isKind("CollisionElipsoid")) {
            CollisionTag c;
            c.tag = tag;
            c.sx = c.sy = c.sz = 0.0f;
            text.readCollision(c, scale);
            entity->addCollisionTag(c);
        }
    });
    // The entity builds its tag skin and outline skin from these records
    // for every instance it spawns.
}

// The constructor sets the new owner and the kind bit; the rest is copied by hand. A member added
// to the class must be added here too, or clones start with its default.
SpecificEntity* Solid::clone(Entity* newEntity) {
    Solid* copy = new Solid(newEntity);
    copy->baseScale = baseScale;
    copy->sizeFactor = sizeFactor;
    for (int i = 0; i < NUM_SLOTS; ++i)
        copy->effects[i] = effects[i];
    copy->dustStarts = dustStarts;
    copy->destroyed = destroyed;
    copy->onMinimap = onMinimap;
    copy->destructible = destructible;
    copy->carvable = carvable;
    copy->startHP = startHP;
    copy->hitPoints = hitPoints;
    copy->isPlanet = isPlanet;
    copy->minimapIcon = minimapIcon;
    copy->carvingShip = carvingShip;
    copy->material = material;
    copy->capturedRadius = capturedRadius;
    return copy;
}

int Solid::initInstance(const TextBuffer* in) {
    if (!in)
        return -1;
    bool minimap = onMinimap, canDie = destructible;
    int hp = startHP;
    if (!loadBool(line(in, 0), "onMinimap", minimap, false))
        return 0;
    onMinimap = minimap;
    if (!loadBool(line(in, 1), "destructible", canDie, false))
        return 1;
    destructible = canDie;
    if (!loadInt(line(in, 2), "startHP", hp, false))
        return 2;
    startHP = hp;
    hitPoints = float(startHP);
    return -1;
}

void Solid::formInstanceParams(TextBuffer* out) {
    instancelines::putBool(out, "onMinimap", onMinimap);
    instancelines::putBool(out, "destructible", destructible);
    instancelines::putInt(out, "startHP", startHP);
}

void Solid::captureRadius() {
    capturedRadius = entity ? entity->getRadius() : 0.0f;
}

void Solid::endCarving() {
    stopEffects(DUST);
    // The shrinking becomes permanent only if the caller has already cleared carvingShip. Moving
    // the factor into baseScale keeps the product that update applies: 2.0 with 0.75 becomes 1.5
    // with 1.0.
    if (dustStarts == 0 && carvingShip.isDummy()) {
        baseScale *= sizeFactor;
        sizeFactor = 1.0f;
    }
}

void Solid::startEffect(int slot, const Handle* target, int32_t targetTag, const float* point) {
    if (slot < DUST || slot >= NUM_SLOTS || effects[slot].effectIndex == -1)
        return;
    // Counted before the running test: a second carving starts no second effect, but the dust then
    // lasts until both have ended.
    if (slot == DUST)
        ++dustStarts;
    if (effects[slot].isRunning())
        return;
    CarriedParams c = EffectBatch::context(entity, target, targetTag, point);
    effects[slot].fire(c, slot);
}

void Solid::stopEffects(int slot) {
    // After two starts the first stop lowers the count to 1 and returns; the second reaches 0 and
    // stops the dust. ALL_SLOTS passes by the count and leaves it as it is.
    if (slot == DUST && --dustStarts > 0)
        return;
    for (int s = DUST; s < NUM_SLOTS; ++s)
        if (slot == s || slot == ALL_SLOTS)
            effects[s].stop(s);
}

void Solid::explode() {
    if (entity) {
        // Must come before the explosion starts, or it would shut that effect down as well.
        entity->shutDownAllEffects();
        if (Body* body = entity->getBody())
            for (int i = 0; GraphicsObject* g = body->getGraphicsObject(i); ++i)
                g->setDrawable(false);
    }
    startEffect(EXPLOSION, nullptr, -1, nullptr);
    destroyed = 1;
    World* world = World::current();
    Entity* carver = world && !carvingShip.isDummy() ? world->getEntity(carvingShip) : nullptr;
    Ship* ship = Ship::of(carver);
    // A ship still being carved out of this body is lost with it, unless no more than one tick of
    // its creation is left.
    if (ship && ship->lifeState == Ship::BEING_CREATED && ship->creation.timeLeft > SimClock::tickLength())
        ship->creation.aborted = true;
}

void Solid::update() {
    if (!entity)
        return;
    if (destroyed == 0) {
        const int now = SimClock::tickCount();
        // The list runs in tick order; older messages were cleared last tick.
        for (Message* m = entity->getMessages(); m && m->tickNo <= now && destroyed == 0; m = m->next) {
            // Only messages of exactly this tick count, and a nonzero tag means one was already
            // applied.
            if (m->tickNo < now || m->tag != 0)
                continue;
            // A die message also destroys a solid that is not destructible, and it ends the loop
            // through destroyed.
            if (m->type == MSG_DIE) {
                markHandled(*m);
                explode();
            } else if (m->type == MSG_TAKE_DAMAGE) {
                markHandled(*m);
                if (destructible)
                    hitPoints -= m->parameters[0].getFloat();
            }
        }
    }
    if (destroyed == 0) {
        // The tick's damage is summed before this test: from 100 points, hits of 30 and 80 leave
        // -10, which gives one explosion and a stored 0. Negative damage repairs, but not beyond
        // startHP.
        if (hitPoints <= 0.0f) {
            explode();
            hitPoints = 0.0f;
        } else if (hitPoints > float(startHP)) {
            hitPoints = float(startHP);
        }
    }
    // The entity stays until its effects have ended, so that the explosion can play out.
    if (destroyed == 1 && entity->effectsEnded())
        entity->setState(Entity::DEAD);
    entity->scale(sizeFactor * baseScale);
}
