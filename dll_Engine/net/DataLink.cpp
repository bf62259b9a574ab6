#include "net/DataLink.h"

#include "net/DataBlock.h"

DataLink::DataLink(GameSPY::Connection::Handle* handle) : GameSPY::Connection(handle) {}

DataLink::~DataLink() {
    for (DataBlock* block : received)
        delete block;
}

void DataLink::onConnected(GameSPY::GT2Result result, const unsigned char*, int) {
    latency = -1;
    if (result != GameSPY::GT2Success) {
        closed = true;
        return;
    }
    ping();
    connected = true;
}

void DataLink::onClose(GameSPY::Connection::CR_Type reason) {
    closed = true;
    connected = false;
    closeReason = reason;
}

void DataLink::onRecv(void* data, int length, bool) {
    // A message that is not exactly one block (short, a length outside the
    // payload or unlike the bytes that came) is dropped: a relay must never
    // pass on bytes the sender did not write.
    DataBlock incoming(-1, MESSAGE, 0, 0, 0, nullptr);
    if (length < 0 || !DataBlock::read(static_cast<const uint8_t*>(data), size_t(length), incoming))
        return;
    received.push_back(new DataBlock(incoming));
}

void DataLink::onPing(int latency) {
    this->latency = latency;
}

void DataLink::sendDataBlock(DataBlock* block) {
    if (!block)
        return;
    uint8_t bytes[DataBlock::MAX_PACKET];
    const int n = block->write(bytes);
    send(bytes, n, true);
}

DataBlock* DataLink::recvDataBlock() {
    if (received.empty())
        return nullptr;
    DataBlock* block = received.front();
    received.pop_front();
    return block;
}
