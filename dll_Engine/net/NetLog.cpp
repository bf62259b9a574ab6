/*
 * Collects formatted network text in memory, grouped by simulation tick, and writes it out on
 * demand as one file per tick. append() formats into a local array and passes the result to
 * appendText(), which finds or starts the log of the current tick, drops the oldest logs beyond
 * the limit and fills fixed-size buffers. dump() keeps what it writes, so a later dump writes the
 * same ticks again. The constructor clears old text files from the folder and registers the
 * handler that dumps the log held in Session::netLog.
 */
#include "net/NetLog.h"

#include "foundation/EngineHooks.h"
#include "foundation/TRecycled.h"
#include "lua/EventReactor.h"
#include "net/Session.h"
#include "platform/FileEntry.h"
#include "platform/FileSystem.h"

#include <cstdarg>
#include <cstdio>

struct NetLog::Buffer : public TRecycled<NetLog::Buffer, DummyClass> {
    static const char* getClassName() { return "Session.NetLogBuffer"; }
    char text[BUFFER_SIZE];
    int used = 0;
};

struct NetLog::TickLog : public TRecycled<NetLog::TickLog, DummyClass> {
    static const char* getClassName() { return "Session.NetLog"; }
    ~TickLog() {
        for (Buffer* b : buffers)
            delete b;
    }
    int tick = 0;
    Buffer* current = nullptr;
    std::vector<Buffer*> buffers;
};

namespace {
void onDump(const std::vector<EventData>&, void*) {
    if (Session::netLog)
        Session::netLog->dump();
}
} // namespace

NetLog::NetLog(const char* folderName) : folder(folderName ? folderName : "") {
    // A plain file in the folder's place would block the directory, so it goes first.
    if (platform::filePathExists(folder.c_str()) && !platform::isDirectory(folder.c_str()))
        platform::deleteFile(folder.c_str());
    platform::createDirectories(folder.c_str());
    std::vector<FileEntry> old;
    platform::listFiles((folder + "/*.txt").c_str(), old);
    for (const FileEntry& e : old)
        platform::deleteFile((folder + "/" + e.name).c_str());
    gEventReactor.registerHandler("netlog_dump", onDump, nullptr);
}

NetLog::~NetLog() {
    for (TickLog* t : tickLogs)
        delete t;
}

void NetLog::append(const char* format, ...) {
    char text[MAX_APPEND + 1];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n <= 0)
        return;
    // vsnprintf returns the untruncated length: 5000 formatted characters leave only 4096 in the
    // array, so the count is cut to MAX_APPEND.
    appendText(text, size_t(n > MAX_APPEND ? MAX_APPEND : n));
}

void NetLog::appendText(const char* text, size_t length) {
    int tick = engineHooks().tickCount ? engineHooks().tickCount() : 0;
    if (!current || current->tick != tick) {
        // Room is made before adding, so the count never passes MAX_TICK_LOGS; the front log is
        // the oldest.
        while (tickLogs.size() >= MAX_TICK_LOGS) {
            delete tickLogs.front();
            tickLogs.erase(tickLogs.begin());
        }
        current = new TickLog;
        current->tick = tick;
        tickLogs.push_back(current);
    }
    for (size_t i = 0; i < length; ++i) {
        // A full buffer stays in the list, so one text may span two buffers.
        if (!current->current || current->current->used == BUFFER_SIZE) {
            current->current = new Buffer;
            current->buffers.push_back(current->current);
        }
        current->current->text[current->current->used++] = text[i];
    }
}

void NetLog::dump() {
    for (TickLog* t : tickLogs) {
        std::string path = folder + "/" + std::to_string(t->tick) + ".txt";
        FILE* f = platform::openFile(path.c_str(), "wb");
        if (!f)
            continue;
        for (Buffer* b : t->buffers)
            fwrite(b->text, 1, size_t(b->used), f);
        fclose(f);
    }
}
