#pragma once

#include "foundation/IRecycler.h"
#include "foundation/RecycleStats.h"
#include "foundation/engineAlloc.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The pool name of a pooled class: by default its static getClassName()
// ("World.Handle"); a class whose getClassName means something else
// specialises this.
template <class T> struct RecyclerName {
    static const char* get() { return T::getClassName(); }
};

// The pool of one class: freed blocks are kept on a free list and handed out
// again, the block freed last first. A pool serves blocks of exactly its
// class's size; any other size (a derived class without a pool of its own)
// goes straight to engineAlloc and back to the C library.
//
// A recycler is a static object. Until it has registered, and again after its
// destructor, it is inactive and passes every block through.
template <class T> class TRecycler : public IRecycler {
public:
    // Constant initialisation: the pool is a valid, inactive object before
    // any dynamic initialiser runs, so blocks allocated that early simply
    // pass through.
    constexpr TRecycler()
        : active(false), registered(false), folderName{}, className{}, objectSize(int(sizeof(T))),
          head(nullptr), dead(0), alive(0), maxAlive(0), maxDead(0), recycled(0) {}

    // Registration (run as a static initialiser, see TRecycled): splits the
    // pool name at its last dot, registers with RecycleStats and activates.
    void registerPool() {
        if (registered)
            return;
        registered = true;
        const char* name = RecyclerName<T>::get();
        if (!name)
            name = "";
        const char* dot = std::strrchr(name, '.');
        std::snprintf(folderName, sizeof(folderName), "%.*s", dot ? int(dot - name) : 0, name);
        std::snprintf(className, sizeof(className), "%s", dot ? dot + 1 : name);
        head = nullptr;
        dead = alive = maxAlive = maxDead = recycled = 0;
        RecycleStats::instance()->add(this);
        active = true;
    }

    ~TRecycler() override {
        active = false;
        releaseList();
    }

    TRecycler(const TRecycler&) = delete;
    TRecycler& operator=(const TRecycler&) = delete;

    void* allocate(std::size_t size) {
        if (!active || size != sizeof(T))
            return engineAlloc(int(size));
        ++alive;
        if (alive > maxAlive)
            maxAlive = alive;
        if (head) {
            ++recycled;
            Node* node = head;
            head = node->next;
            --dead;
            void* block = node->block;
            std::free(node);
            return block;
        }
        void* fresh = engineAlloc(int(size));
        if (!fresh)
            --alive; // the user gave up: nothing was handed out
        return fresh;
    }

    void release(void* block, std::size_t size) {
        if (!block)
            return;
        if (!active || size != sizeof(T)) {
            std::free(block);
            return;
        }
        Node* node = static_cast<Node*>(std::malloc(sizeof(Node)));
        --alive;
        if (!node) {
            std::free(block);
            return;
        }
        node->block = block;
        node->next = head;
        head = node;
        ++dead;
        if (dead > maxDead)
            maxDead = dead;
    }

    const char* getFolderName() override { return folderName; }
    const char* getClassName() override { return className; }
    int getObjectSize() override { return objectSize; }
    int getAlive() override { return alive; }
    int getDead() override { return dead; }
    int getMaxAlive() override { return maxAlive; }
    int getMaxDead() override { return maxDead; }
    int getRecycled() override { return recycled; }

    void freeMemory() override {
        releaseList();
        maxAlive = alive;
        maxDead = 0;
        recycled = 0;
    }

private:
    struct Node {
        Node* next;
        void* block;
    };

    void releaseList() {
        while (head) {
            Node* node = head;
            head = node->next;
            std::free(node->block);
            std::free(node);
        }
        dead = 0;
    }

    bool active;
    bool registered;
    char folderName[50];
    char className[53];
    int objectSize;
    Node* head;
    int dead;
    int alive;
    int maxAlive;
    int maxDead;
    int recycled;
};
