#pragma once

// The network log "../netlog.txt". Least form; the network subsystem fills it.
class NetLog {
public:
    virtual ~NetLog() = default;
    void dump() {}
};
