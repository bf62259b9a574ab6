#pragma once

#include "net/Channel.h"

#include <deque>

class DataBlock;

// One member of a network session as one side sees it. The client side uses
// the incoming channel and the in-game flag; the relay the ready flag, the
// highest END_TURN tick and the END_TURN queue.
class Participant {
public:
    explicit Participant(int id);
    ~Participant();
    Participant(const Participant&) = delete;
    Participant& operator=(const Participant&) = delete;

    int id;
    Channel incoming{0};
    // PARTICIPANT_INFO: the id, then the game's participant record; owned.
    DataBlock* recordBlock = nullptr;
    bool readyForStart = false;
    bool inGame = false;
    int highestEndTurnTick = 0;
    std::deque<DataBlock*> endTurnQueue;

private:
    void reset();
};
