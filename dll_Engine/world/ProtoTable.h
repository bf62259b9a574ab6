#pragma once

#include <vector>

class Entity;
class World;

// The world's prototypes, index for index beside the elements of the
// Prototype script enumeration; a null entry is not loaded (yet, or any
// more). The script type system calls load, check and remove when the
// enumeration changes.
class ProtoTable {
public:
    static const int RESERVED = 100;

    explicit ProtoTable(World* world);
    virtual ~ProtoTable();

    // Destroys every prototype and empties the table.
    virtual void clear();
    // The table reaches index; a prototype held there is made again from its
    // definition. False for a negative index.
    virtual bool load(int index, int layer);
    // Whether the definition at path makes an entity; on failure errorText
    // (when given) receives "Can't open file <path>".
    virtual bool check(const char* path, char* errorText);
    // Destroys and removes entry index; later entries move down one.
    virtual void remove(int index);

    int size() const { return int(entries.size()); }
    // Null outside the table.
    Entity* get(int index) const;
    // Grows the table to hold index; false for a negative index.
    bool reach(int index);
    // The entry itself; index must be inside the table.
    Entity*& at(int index) { return entries[std::size_t(index)]; }
    // Destroys the prototype at index and leaves the entry null.
    void destroy(int index);

private:
    ProtoTable(const ProtoTable&) = delete;
    ProtoTable& operator=(const ProtoTable&) = delete;

    World* world;
    std::vector<Entity*> entries;
};
