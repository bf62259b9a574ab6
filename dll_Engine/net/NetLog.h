#pragma once

#include <string>
#include <vector>

// The network log: text per simulation tick, kept for the last 31 ticks that
// had any, written to "<folder>/<tick>.txt" on the "netlog_dump" event.
class NetLog {
public:
    enum { MAX_TICK_LOGS = 31, BUFFER_SIZE = 65536, MAX_APPEND = 4096 };
    struct Buffer;
    struct TickLog;

    explicit NetLog(const char* folder);
    ~NetLog();
    NetLog(const NetLog&) = delete;
    NetLog& operator=(const NetLog&) = delete;

    void append(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void dump();

    const std::string& getFolder() const { return folder; }
    int getTickLogCount() const { return int(tickLogs.size()); }

private:
    void appendText(const char* text, size_t length);

    std::string folder;
    TickLog* current = nullptr;
    std::vector<TickLog*> tickLogs;
};
