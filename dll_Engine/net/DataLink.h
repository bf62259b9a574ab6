#pragma once

#include "net/GameSPY.h"

#include <deque>

class DataBlock;

// A transport link that carries blocks: each block goes out as one reliable
// message, each message that arrives becomes a pooled block in the receive
// queue.
class DataLink : public GameSPY::Connection {
public:
    explicit DataLink(GameSPY::Connection::Handle* handle);
    ~DataLink() override;

    void onConnected(GameSPY::GT2Result result, const unsigned char* data, int length) override;
    void onClose(GameSPY::Connection::CR_Type reason) override;
    void onRecv(void* data, int length, bool reliable) override;
    void onPing(int latency) override;

    // The caller keeps the block.
    void sendDataBlock(DataBlock* block);
    // The oldest received block, null when none; the caller owns it.
    DataBlock* recvDataBlock();
    bool isConnected() const { return connected; }
    bool isClosed() const { return closed; }
    int getLatency() const { return latency; }
    GameSPY::Connection::CR_Type getCloseReason() const { return closeReason; }

private:
    std::deque<DataBlock*> received;
    bool connected = false;
    bool closed = false;
    int latency = -1;
    GameSPY::Connection::CR_Type closeReason = GameSPY::Connection::CR_LOOPBACK_LOCAL;
};
