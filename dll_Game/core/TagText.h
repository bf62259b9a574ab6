#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class Body;
class Tag;
struct CollisionTag;

// The typed keys of a body tag's text: "Type:<kind>" and then key-value
// pairs, split at ':', ';', tab, line feed and blank. Ships, solids and props
// read their tags through it.
class TagText {
public:
    explicit TagText(const char* text);
    // The text of a tag from its "Type:" on (a tag's text may lead with its
    // name); false, with "Must specify type first!" shown, when its first
    // token is not "Type", and false without a message for an empty text.
    static bool read(const Tag* tag, TagText& out);
    // Every typed tag of every bone of a body, in bone and tag order.
    static void forEach(const Body* body, const std::function<void(Tag*, const TagText&)>& f);
    // The radii of version-1 skeletons are ten times too large.
    static float collisionScale(const Body* body);

    // The kind after "Type".
    const char* kind() const { return value(0); }
    // The token after a key at position i, empty when the text ends.
    const char* value(std::size_t i) const { return i + 1 < tokens.size() ? tokens[i + 1].c_str() : ""; }
    bool isKind(const char* name) const;
    // A "CollisionElipsoid" record's pairs: activation, shape and radii.
    void readCollision(CollisionTag& c, float scale, int (*activation)(const char*) = nullptr) const;

    std::vector<std::string> tokens;
};
