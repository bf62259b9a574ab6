/*
 * Provides vertex and index buffers whose contents live in ordinary memory. One template sits on
 * either base class and supplies the lock, read and write operations, with offsets and counts
 * given in elements and checked by inRange before they become byte positions.
 */
#pragma once

#include "graphics/IndexBuffer.h"
#include "graphics/VertexBuffer.h"

#include <algorithm>
#include <vector>

// A vertex or index buffer that keeps its bytes in memory.
template <class Base> class MemoryBuffer : public Base {
public:
    // The base constructor runs first and supplies numElements, from which the byte size follows.
    // The contents start as zeros.
    template <class... A> MemoryBuffer(int elemSize, A... args) : Base(args...) {
        this->elemSize = elemSize;
        this->size = elemSize * this->numElements;
        bytes.assign(static_cast<size_t>(this->size), 0);
    }
    const std::vector<char>& data() const { return bytes; }

protected:
    // Hands out a pointer straight into the bytes, so unlocking has nothing to copy back. The
    // vector keeps its size after construction, so the pointer holds for the buffer's lifetime.
    char* lockImpl(GDBufferAccess, int offset, int count) override {
        return this->inRange(offset, count) && !bytes.empty() ? bytes.data() + offset * this->elemSize
                                                              : nullptr;
    }
    void unlockImpl() override {}
    bool getDataImpl(void* out, int offset, int count) override {
        if (!out || !this->inRange(offset, count))
            return false;
        // With elements of 12 bytes, offset 2 and count 3 cover bytes 24 up to 60.
        std::copy(bytes.begin() + offset * this->elemSize, bytes.begin() + (offset + count) * this->elemSize,
                  static_cast<char*>(out));
        return true;
    }
    bool setDataImpl(const void* in, int offset, int count) override {
        if (!in || !this->inRange(offset, count))
            return false;
        const char* p = static_cast<const char*>(in);
        std::copy(p, p + count * this->elemSize, bytes.begin() + offset * this->elemSize);
        return true;
    }

private:
    std::vector<char> bytes;
};

typedef MemoryBuffer<VertexBuffer> MemoryVertexBuffer;
typedef MemoryBuffer<IndexBuffer> MemoryIndexBuffer;
