// A datagram from the relay server as the relay client reads it: a message
// or channel data, given to a client that has asked for an allocation.
// Whatever it holds, the client stays in a state of its own and what it
// hands on lies inside the datagram.
#include "FuzzSupport.h"
#include "net/TurnClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    turn::Message m;
    if (turn::read(data, size, m) && m.data)
        fuzz::check(m.data >= data && m.data + m.dataLength <= data + size, "data inside the message");
    uint16_t channel = 0;
    const uint8_t* payload = nullptr;
    size_t length = 0;
    if (turn::readChannelData(data, size, channel, payload, length))
        fuzz::check(channel >= turn::FIRST_CHANNEL && payload + length <= data + size, "channel data inside");
    size_t sent = 0;
    turn::Client client([&sent](uint32_t, uint16_t, const uint8_t*, size_t) {
        ++sent;
        return true;
    });
    client.start(stun::Endpoint{0x7F000001u, 3478}, "1:user", "password", 0);
    client.permit(0x7F000001u, 0);
    turn::Client::Incoming in;
    // The same datagram twice: an answer to a request repeated.
    for (int i = 0; i < 2; ++i) {
        client.receive(data, size, 1, in);
        if (in.has)
            fuzz::check(in.data >= data && in.data + in.length <= data + size, "a peer's data inside");
        client.pump(2 + i);
    }
    fuzz::check(sent <= 2 * turn::Client::MAX_TRIES + 8, "a bounded number of requests");
    return 0;
}
