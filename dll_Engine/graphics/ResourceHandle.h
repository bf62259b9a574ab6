#pragma once

// Counts the references that ResourceHandle objects hold on the slots of a
// resource manager.
class IResourceRefCounter {
public:
    virtual ~IResourceRefCounter() = default;
    virtual void addRef(int index) = 0;
    virtual void dropRef(int index) = 0;
};

// A counted reference to a managed resource by its slot index; -1 is the null
// handle. Copy, assignment and destruction add and drop one reference through
// m_rcManager (nothing for the null handle).
// m_rcManager is defined once per resource kind (see ITexture.h).
template <class T> class ResourceHandle {
public:
    static IResourceRefCounter* m_rcManager;

    ResourceHandle() = default;
    explicit ResourceHandle(int i) : index(i) { add(); }
    ResourceHandle(const ResourceHandle& o) : index(o.index) { add(); }
    ResourceHandle& operator=(const ResourceHandle& o) {
        if (this != &o) {
            int old = index;
            index = o.index;
            add();
            drop(old);
        }
        return *this;
    }
    ~ResourceHandle() { drop(index); }

    int getIndex() const { return index; }
    bool isNull() const { return index < 0; }

private:
    void add() const {
        if (index >= 0 && m_rcManager)
            m_rcManager->addRef(index);
    }
    static void drop(int i) {
        if (i >= 0 && m_rcManager)
            m_rcManager->dropRef(i);
    }
    int index = -1;
};

// Each resource kind defines its one counter pointer in the engine library
// (an explicit specialisation), so that the engine, the game module and the
// plug-ins share it.
