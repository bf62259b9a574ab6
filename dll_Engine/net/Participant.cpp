/*
 * Sets up one session member and frees what it owns, the queued END_TURN blocks through reset and
 * the record block in the destructor.
 */
#include "net/Participant.h"

#include "net/DataBlock.h"

Participant::Participant(int id) : id(id) {
    reset();
}

Participant::~Participant() {
    reset();
    delete recordBlock;
}

void Participant::reset() {
    incoming.clear();
    readyForStart = false;
    highestEndTurnTick = 0;
    for (DataBlock* b : endTurnQueue)
        delete b;
    endTurnQueue.clear();
}
