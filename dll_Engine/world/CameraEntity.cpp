/*
 * Holds a camera entity's one setting, the field of view, and hides its owner unless edit mode is
 * on.
 */
#include "world/CameraEntity.h"

#include "foundation/NamedValueLine.h"
#include "foundation/TextBuffer.h"
#include "framework/Framework.h"
#include "world/Entity.h"
#include "world/SpecificParams.h"

#include <cstdio>
#include <new>

namespace {
void hideOutsideEditMode(Entity* owner) {
    if (owner && !(Framework::framework && Framework::framework->getEditMode()))
        owner->setDrawable(false);
}
} // namespace

CameraEntity::CameraEntity(Entity* owner) : SpecificEntity(owner) {
    hideOutsideEditMode(owner);
}

CameraEntity::~CameraEntity() {}

SpecificEntity* CameraEntity::clone(Entity* newEntity) {
    CameraEntity* c = new (std::nothrow) CameraEntity(newEntity);
    if (c)
        c->fieldOfView = fieldOfView;
    return c;
}

int CameraEntity::initInstance(const TextBuffer* params) {
    // Needed again after the constructor: Entity's copy constructor copies the prototype's
    // drawable flag once the kind is cloned, overwriting what the constructor set.
    hideOutsideEditMode(entity);
    if (!params) {
        fieldOfView = DEFAULT_FIELD_OF_VIEW;
        return -1;
    }
    const char* line = params->getLine(0);
    return line && loadFloat(line, "fieldOfView", fieldOfView, false) ? -1 : 0;
}

bool CameraEntity::saveState(File*) {
    return true;
}

void CameraEntity::formInstanceParams(TextBuffer* out) {
    if (!out)
        return;
    // One decimal is written: a view of 60 becomes "fieldOfView 60.0".
    std::snprintf(out->allocateLine(), TextBuffer::LINE_CHARS, "fieldOfView %.1f", double(fieldOfView));
}

void* CameraEntity::create(void* specificParams) {
    SpecificParams* p = static_cast<SpecificParams*>(specificParams);
    return new (std::nothrow) CameraEntity(p ? p->entity : nullptr);
}
