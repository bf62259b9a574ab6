#pragma once

enum GDBufferType : int { GDBUFFER_VERTEX = 0, GDBUFFER_INDEX = 1 };
// How often the contents change: set once (geometry files) or every frame
// (mesh animation).
enum GDBufferUsage : int { GDUSAGE_NONE = 0, GDUSAGE_STATIC = 1, GDUSAGE_DYNAMIC = 2 };
// What a lock is for; the readers lock for writing only (0) and for reading
// and writing (3).
enum GDBufferAccess : int {
    GDACCESS_WRITE = 0,
    GDACCESS_READ = 1,
    GDACCESS_WRITE_APPEND = 2,
    GDACCESS_READ_WRITE = 3
};

// A buffer of vertices or indices whose storage belongs to the renderer
// plug-in. Offsets and counts are in elements; a count of 0 means all of them.
// A lock maps elements to memory the caller reads or fills until unlock.
class GeomDataBuffer {
public:
    GeomDataBuffer(GDBufferType t, GDBufferUsage u, int n) : type(t), usage(u), numElements(n > 0 ? n : 0) {}
    virtual ~GeomDataBuffer() = default;
    GeomDataBuffer(const GeomDataBuffer&) = delete;
    GeomDataBuffer& operator=(const GeomDataBuffer&) = delete;

    // The elements' memory, or null when the range lies outside the buffer.
    char* lock(GDBufferAccess access, int offset, int count) {
        locked = true;
        return lockImpl(access, offset, count ? count : numElements);
    }
    void unlock() {
        if (locked) {
            unlockImpl();
            locked = false;
        }
    }
    // Copies count elements from offset out of the buffer, or into it.
    bool getData(void* out, int offset, int count) {
        return getDataImpl(out, offset, count ? count : numElements);
    }
    bool setData(const void* in, int offset, int count) {
        return setDataImpl(in, offset, count ? count : numElements);
    }

    GDBufferType getType() const { return type; }
    GDBufferUsage getUsage() const { return usage; }
    int getNumElements() const { return numElements; }
    int getElemSize() const { return elemSize; }
    int getSize() const { return size; }
    bool isLocked() const { return locked; }

protected:
    virtual char* lockImpl(GDBufferAccess access, int offset, int count) = 0;
    virtual void unlockImpl() = 0;
    virtual bool getDataImpl(void* out, int offset, int count) = 0;
    virtual bool setDataImpl(const void* in, int offset, int count) = 0;

    // True when offset and count name elements of the buffer.
    bool inRange(int offset, int count) const {
        return offset >= 0 && count >= 0 && count <= numElements && offset <= numElements - count;
    }

    GDBufferType type;
    GDBufferUsage usage;
    int numElements;
    // Set by the implementation.
    int elemSize = 0;
    int size = 0;
    bool locked = false;
};
