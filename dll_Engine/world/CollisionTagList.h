#pragma once

#include "world/CollisionTag.h"

#include <memory>
#include <vector>

// An entity's collision tags, each in a place of its own: a volume of the
// detail skin holds its tag's address, so a tag never moves while the list
// grows. A copy copies the tags. Most entities (shots, lights) have none
// and so take no more than the empty list.
class CollisionTagList {
public:
    CollisionTagList() = default;
    CollisionTagList(const CollisionTagList& other) { *this = other; }
    CollisionTagList& operator=(const CollisionTagList& other) {
        if (this == &other)
            return *this;
        tags.clear();
        tags.reserve(other.tags.size());
        for (const std::unique_ptr<CollisionTag>& t : other.tags)
            tags.emplace_back(new CollisionTag(*t));
        return *this;
    }

    int size() const { return int(tags.size()); }
    CollisionTag& operator[](int i) { return *tags[std::size_t(i)]; }
    const CollisionTag& operator[](int i) const { return *tags[std::size_t(i)]; }
    void add(const CollisionTag& t) { tags.emplace_back(new CollisionTag(t)); }

private:
    std::vector<std::unique_ptr<CollisionTag>> tags;
};
