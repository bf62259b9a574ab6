#pragma once

// A ship's behaviour as its saved block has it: the tests read the state a
// loaded match would go on with, by the lines' keys and the words' places.
#include "foundation/File.h"
#include "foundation/FloatBits.h"
#include "foundation/Handle.h"
#include "shipai/ShipScript.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

class SavedBehaviour {
public:
    explicit SavedBehaviour(ShipScript& s) {
        char path[] = "/tmp/vx_saved_behaviour_XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        if (fd < 0)
            return;
        ::close(fd);
        {
            File out(path, File::WRITE, File::TEXT);
            EXPECT_TRUE(s.save(&out));
        }
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key.empty() || lines.count(key))
                continue;
            std::vector<int32_t>& v = lines[key];
            long long w = 0;
            while (words >> w)
                v.push_back(int32_t(w));
        }
        std::remove(path);
    }
    explicit SavedBehaviour(ShipScript* s) : SavedBehaviour(*s) {}

    // The words of the first line of that key; 0 past its end.
    int32_t word(const char* key, std::size_t i) const {
        auto it = lines.find(key);
        return it != lines.end() && i < it->second.size() ? it->second[i] : 0;
    }
    float real(const char* key, std::size_t i) const { return FloatBits::toFloat(word(key, i)); }

    // The "state" line.
    int pauseCount() const { return word("state", 0); }
    int stance() const { return word("state", 1); }
    int orderMode() const { return word("state", 2); }
    bool slowMove() const { return word("state", 6) != 0; }
    int targetState() const { return word("state", 10); }
    float nearDistance() const { return real("state", 11); }
    float farDistance() const { return real("state", 12); }
    int carveMode() const { return word("state", 17); }
    // The "handles" line.
    Handle clone() const { return handle(1); }
    Handle target() const { return handle(2); }
    // The "points" line: its points in their order.
    float destination(int axis) const { return real("points", std::size_t(3 + axis)); }
    float guardOffset(int axis) const { return real("points", std::size_t(9 + axis)); }
    float upgradePrice(int which) const { return real("points", std::size_t(18 + which)); }
    // The "current" line: which entry is the current order.
    enum Entry { INSTANT = 0, HELD = 2, QUEUED = 3 };
    int current() const { return word("current", 0); }
    // The "steering" line and the steering's points.
    int braking() const { return word("steering", 0); }
    int avoidTurn() const { return word("steering", 1); }
    bool inRange() const { return word("steering", 2) != 0; }
    float stopDistance() const { return real("steering", 4); }
    bool stopRaisedByPrediction() const { return word("steering", 5) != 0; }
    bool holdPositionFlag() const { return word("steering", 6) != 0; }
    float ownVelocity(int axis) const { return real("ownVelocity", std::size_t(axis)); }
    float lastSteerPoint(int axis) const { return real("lastSteerPoint", std::size_t(axis)); }
    // The "suspensions" line: a counter a subsystem.
    int suspensions(int subsystem) const { return word("suspensions", std::size_t(subsystem)); }

private:
    Handle handle(std::size_t which) const {
        const int32_t index = word("handles", 2 * which), id = word("handles", 2 * which + 1);
        return id < 0 ? Handle::dummy() : Handle(index, id);
    }
    std::map<std::string, std::vector<int32_t>> lines;
};
