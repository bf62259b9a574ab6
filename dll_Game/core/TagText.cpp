/*
 * Turns the text of body tags into a flat list of tokens and looks things up in it. The
 * constructor splits the text, read picks the part to split and checks its first token, and
 * forEach passes on the tags for which read succeeds. Keys stand at even positions with their
 * values right after them, so "Type:Gun;A:20" has its kind at 1 and its first further pair at 2.
 */
#include "core/TagText.h"

#include "drivers/ISystem.h"
#include "foundation/LineTokens.h"
#include "graphics/body/Body.h"
#include "graphics/body/Bone.h"
#include "graphics/body/Tag.h"
#include "platform/MessageBox.h"
#include "script/SeparatedTokens.h"
#include "world/CollisionTag.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const SEPARATORS = ":; \t\n";

// A null on either side counts as different.
bool same(const char* a, const char* b) {
    return a && b && LineTokens::sameNoCase(a, b);
}

} // namespace

TagText::TagText(const char* text) {
    SeparatedTokens split(text ? text : "", Tag::DESCRIPTION_SIZE);
    for (const char* t = split.next(SEPARATORS); t; t = split.next(SEPARATORS))
        tokens.push_back(t);
}

bool TagText::read(const Tag* tag, TagText& out) {
    if (!tag)
        return false;
    const char* description = tag->getDescription();
    // This search heeds case while the check below does not: a lower-case "type:" passes only
    // where it leads the text.
    const char* typed = std::strstr(description, "Type:");
    out = TagText(typed ? typed : description);
    if (out.tokens.empty())
        return false;
    if (!same(out.tokens[0].c_str(), "Type")) {
        ISystem::showMsgBox("Must specify type first!", "Tag Error!", MB_OK | MB_ICONERROR);
        return false;
    }
    return true;
}

void TagText::forEach(const Body* body, const std::function<void(Tag*, const TagText&)>& f) {
    if (!body)
        return;
    for (Bone* bone : body->getBones()) {
        for (int i = 0; bone && i < bone->getNumTags(); ++i) {
            Tag* tag = bone->getTag(i);
            TagText text("");
            if (read(tag, text))
                f(tag, text);
        }
    }
}

float TagText::collisionScale(const Body* body) {
    return body && body->getSkeletonVersion() == 1 ? 0.1f : 1.0f;
}

bool TagText::isKind(const char* name) const {
    return same(kind(), name);
}

void TagText::readCollision(CollisionTag& c, float scale, int (*activation)(const char*)) const {
    // Starts past "Type" and its kind. An unknown key is skipped together with its value, and a
    // last key without a value reads as empty text, giving a radius of 0. With scale 0.1, "A:20"
    // sets sx to 2.
    for (std::size_t i = 2; i < tokens.size(); i += 2) {
        const char* k = tokens[i].c_str();
        const char* v = value(i);
        if (same(k, "ActivatesOn"))
            c.reserved = activation ? activation(v) : std::atoi(v);
        else if (same(k, "CollisionType"))
            c.shape = same(v, "BoundingBox") ? CollisionTag::BOX : 0;
        else if (same(k, "A"))
            c.sx = float(std::atof(v)) * scale;
        else if (same(k, "B"))
            c.sy = float(std::atof(v)) * scale;
        else if (same(k, "C"))
            c.sz = float(std::atof(v)) * scale;
    }
}
