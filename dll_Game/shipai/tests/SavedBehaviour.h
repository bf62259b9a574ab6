#pragma once

// A ship's behaviour as its saved block has it: the tests read the state a
// loaded match would go on with, by the lines' keys and the words' places.
// A test may also change words of the block and load it back in place of
// the entity's behaviour, the way a loaded match gets it.
#include "core/StateFields.h"
#include "foundation/File.h"
#include "foundation/FloatBits.h"
#include "foundation/Handle.h"
#include "shipai/ShipScript.h"
#include "world/Entity.h"
#include "world/EntityState.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

class SavedBehaviour {
public:
    explicit SavedBehaviour(ShipScript& s) {
        const std::string path = tempPath();
        if (path.empty())
            return;
        {
            File out(path.c_str(), File::WRITE, File::TEXT);
            EXPECT_TRUE(s.save(&out));
        }
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            Line l;
            words >> l.key;
            if (l.key.empty())
                continue;
            std::string w;
            while (words >> w)
                l.tokens.push_back(w);
            all.push_back(l);
        }
        std::remove(path.c_str());
    }
    explicit SavedBehaviour(ShipScript* s) : SavedBehaviour(*s) {}

    // The words of the first line of that key (of its n-th line); 0 past its end.
    int32_t word(const char* key, std::size_t i) const { return wordOf(key, 0, i); }
    int32_t wordOf(const char* key, std::size_t n, std::size_t i) const {
        const Line* l = find(key, n);
        if (!l || i >= l->tokens.size())
            return 0;
        return int32_t(std::strtoll(l->tokens[i].c_str(), nullptr, 10));
    }
    float real(const char* key, std::size_t i) const { return FloatBits::toFloat(word(key, i)); }
    // How many lines of that key the block has.
    std::size_t count(const char* key) const {
        std::size_t n = 0;
        for (const Line& l : all)
            n += l.key == key;
        return n;
    }

    // The "state" line.
    int pauseCount() const { return word("state", 0); }
    int stance() const { return word("state", 1); }
    int orderMode() const { return word("state", 2); }
    int pendingAction() const { return word("state", 5); }
    bool slowMove() const { return word("state", 6) != 0; }
    int targetState() const { return word("state", 10); }
    float nearDistance() const { return real("state", 11); }
    float farDistance() const { return real("state", 12); }
    int carveMode() const { return word("state", 17); }
    // The permission the docking asks for and the kind of slot it asks.
    int requestType() const { return word("state", 18); }
    int slotKind() const { return word("state", 19); }
    // The "handles" line.
    Handle clone() const { return handle("handles", 2 * 1); }
    Handle target() const { return handle("handles", 2 * 2); }
    // The "points" line: its points in their order.
    float destination(int axis) const { return real("points", std::size_t(3 + axis)); }
    float guardOffset(int axis) const { return real("points", std::size_t(9 + axis)); }
    float upgradePrice(int which) const { return real("points", std::size_t(18 + which)); }
    // The "current" line: which entry is the current order.
    enum Entry { INSTANT = 0, HELD = 2, QUEUED = 3 };
    int current() const { return word("current", 0); }
    // The "entry" lines: the built-in entries first, then the queue.
    std::size_t queuedOrders() const { return count("entry") - 3; }
    int entryCode(int entry) const { return wordOf("entry", std::size_t(entry), 3); }
    // The "targeting" line: what was known of the target, the weapons'
    // factors, the engines, the formation's hold and the docking's steering.
    float targetClearance() const { return real("targeting", 0); }
    int targetAttitude() const { return word("targeting", 2); }
    int targetWasDead() const { return word("targeting", 3); }
    float weaponRangeFactor() const { return real("targeting", 8); }
    float weaponArcFactor() const { return real("targeting", 9); }
    bool halted() const { return word("targeting", 10) != 0; }
    bool steerStopped() const { return word("targeting", 12) != 0; }
    float berserkTimer() const { return real("targeting", 13); }
    int engineLevel() const { return word("targeting", 16); }
    bool formationHold() const { return word("targeting", 22) != 0; }
    bool dockSteerFlag() const { return word("targeting", 23) != 0; }
    // The "combat" line: timers, the guard's phase and the special slot.
    float fireAtWillTimer() const { return real("combat", 2); }
    int guardPhase() const { return word("combat", 5); }
    float guardTimer() const { return real("combat", 6); }
    float guardLeash() const { return real("combat", 8); }
    int specialSlot() const { return word("combat", 15); }
    // The "combatHandles" and "combatPoints" lines.
    Handle slotTarget() const { return handle("combatHandles", 2); }
    float formationPoint(int axis) const { return real("combatPoints", std::size_t(axis)); }
    float formationAnchor(int axis) const { return real("combatPoints", std::size_t(3 + axis)); }
    // The "life" and "healGroup" lines.
    bool productionEffectStarted() const { return word("life", 0) != 0; }
    int birthValue() const { return word("life", 2); }
    int birthHitPoints() const { return word("life", 3); }
    float decayTimer() const { return real("life", 9); }
    int deadSerial() const { return word("life", 13); }
    std::size_t healGroupSize() const {
        const Line* l = find("healGroup", 0);
        return l ? l->tokens.size() / 2 : 0;
    }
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

    // The "slots" line: the slot the ship asks for or leaves by, then the
    // carrier slot it sits in.
    struct Slot {
        Handle partner;
        int isEntityTag, index, requestKind, lastRequestKind;
        bool requestFlag;
        bool bound() const { return index >= 0 && isEntityTag >= 0; }
    };
    Slot slot() const { return slotAt(0); }
    Slot carrierSlot() const { return slotAt(7); }
    // The "requests" line: the pending permission, the saved one, who
    // harvests and who invades the ship, and the garage's counts.
    struct Request {
        int type;
        bool sent, granted, refused;
        Handle partner;
    };
    Request pendingRequest() const { return requestAt(0); }
    Handle harvester() const { return handle("requests", 12); }
    Handle invader() const { return handle("requests", 14); }
    int harvesterCount() const { return word("requests", 20); }
    // Kinds 1 (open) and 16 (close).
    int garageVisitorCount(int which) const { return word("requests", std::size_t(23 + which)); }
    // The "docking" line.
    int dockPhase() const { return word("docking", 0); }
    bool turning() const { return word("docking", 2) != 0; }
    int launchPhase() const { return word("docking", 3); }
    int jumpPhase() const { return word("docking", 7); }
    bool holdForDocking() const { return word("docking", 9) != 0; }
    bool storing() const { return word("docking", 10) != 0; }
    float exitPoint(int axis) const { return real("docking", std::size_t(29 + axis)); }
    // The "visitor" lines: the garage's visitors in their order.
    std::size_t visitors() const { return count("visitor"); }
    ShipScript::GarageVisitor visitor(std::size_t n) const {
        return {wordOf("visitor", n, 0), wordOf("visitor", n, 1), wordOf("visitor", n, 2),
                wordOf("visitor", n, 3), wordOf("visitor", n, 4)};
    }

    // ---- a block crafted from this one ----
    // The word of the first line of that key (the line made longer when it
    // is short); a float as its bits.
    SavedBehaviour& set(const char* key, std::size_t i, int32_t v) {
        Line* l = find(key, 0);
        EXPECT_NE(l, nullptr) << key;
        if (!l)
            return *this;
        while (l->tokens.size() <= i)
            l->tokens.push_back("0");
        l->tokens[i] = std::to_string(v);
        return *this;
    }
    // A word of the n-th line of that key.
    SavedBehaviour& setOf(const char* key, std::size_t n, std::size_t i, int32_t v) {
        Line* l = find(key, n);
        EXPECT_TRUE(l && l->tokens.size() > i) << key << " " << n << " " << i;
        if (l && l->tokens.size() > i)
            l->tokens[i] = std::to_string(v);
        return *this;
    }
    // An entry line's order code and waiter, or its band (the built-in
    // entries, then the queue).
    SavedBehaviour& setEntryCode(int entry, int32_t code) {
        return setOf("entry", std::size_t(entry), 3, code);
    }
    SavedBehaviour& setEntryWaiter(int entry, int32_t waiter) {
        return setOf("entry", std::size_t(entry), 4, waiter);
    }
    // An entry's tick and its first argument bytes (the rest kept).
    SavedBehaviour& setEntryTick(int entry, int32_t tick) {
        return setOf("entry", std::size_t(entry), 5, tick);
    }
    SavedBehaviour& setEntryArgs(int entry, const void* bytes, std::size_t n) {
        Line* l = find("entry", std::size_t(entry));
        EXPECT_TRUE(l && l->tokens.size() == 10 && 2 * n <= l->tokens[9].size()) << "entry " << entry;
        if (!l || l->tokens.size() != 10 || 2 * n > l->tokens[9].size())
            return *this;
        static const char digits[] = "0123456789abcdef";
        for (std::size_t i = 0; i < n; ++i) {
            const unsigned b = static_cast<const unsigned char*>(bytes)[i];
            l->tokens[9][2 * i] = digits[b >> 4];
            l->tokens[9][2 * i + 1] = digits[b & 15];
        }
        return *this;
    }
    // An order queued behind the others: its code and tick, the rest as a
    // new entry has it.
    SavedBehaviour& addQueuedEntry(int32_t code, int32_t tick) {
        add("entry", {QUEUED, -1, -1, code, -1, tick, 0, 0, 0});
        find("entry", count("entry") - 1)
            ->tokens.push_back(std::string(2 * ShipScript::OrderEntry::ARGUMENT_BYTES, '0'));
        return *this;
    }
    SavedBehaviour& setEntryBand(int entry, float nearRange, float farRange) {
        return setOf("entry", std::size_t(entry), 6, FloatBits::signedOf(nearRange))
            .setOf("entry", std::size_t(entry), 7, FloatBits::signedOf(farRange));
    }
    SavedBehaviour& setReal(const char* key, std::size_t i, float v) {
        return set(key, i, FloatBits::signedOf(v));
    }
    SavedBehaviour& setHandle(const char* key, std::size_t i, const Handle& h) {
        return set(key, i, h.getIndex()).set(key, i + 1, h.getId());
    }
    // The band the steering keeps to its target point.
    SavedBehaviour& band(float nearDistance, float farDistance) {
        return setReal("state", 11, nearDistance).setReal("state", 12, farDistance);
    }
    // A line of its own after the others of its kind.
    SavedBehaviour& add(const char* key, const std::vector<int32_t>& words) {
        Line l;
        l.key = key;
        for (int32_t w : words)
            l.tokens.push_back(std::to_string(w));
        std::size_t at = all.size();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].key == key)
                at = i + 1;
        all.insert(all.begin() + std::ptrdiff_t(at), l);
        return *this;
    }
    SavedBehaviour& removeAll(const char* key) {
        for (std::size_t i = all.size(); i-- > 0;)
            if (all[i].key == key)
                all.erase(all.begin() + std::ptrdiff_t(i));
        return *this;
    }
    // The slot (or the carrier slot) bound to the partner's slot or tag,
    // as a granted permission or a docking binds it.
    SavedBehaviour& bindSlot(bool carrier, const Handle& partner, int index, bool entityTag = false) {
        const std::size_t at = carrier ? 7 : 0;
        const int32_t kind = word("slots", at + 4);
        return setHandle("slots", at, partner)
            .set("slots", at + 2, entityTag ? 1 : 0)
            .set("slots", at + 3, index)
            .set("slots", at + 4, -1)
            .set("slots", at + 5, kind);
    }
    // The permission asked of the partner, with its answer.
    SavedBehaviour& pendingRequest(int type, const Handle& partner, bool sent, bool granted,
                                   bool refused = false) {
        return set("requests", 0, type)
            .set("requests", 1, sent)
            .set("requests", 2, granted)
            .set("requests", 3, refused)
            .setHandle("requests", 4, partner);
    }
    // The entity's behaviour read from these lines in place of its own; a
    // behaviour that had started goes on at once, as a loaded match's does,
    // one that had not starts with the entity's first behave. Its behaviour
    // afterwards.
    ShipScript* loadInto(Entity* e) const {
        const std::string path = tempPath();
        if (path.empty())
            return nullptr;
        {
            std::ofstream out(path);
            out << "\taiScript ShipScript {\n";
            for (const Line& l : all) {
                out << "\t\t" << l.key;
                for (const std::string& t : l.tokens)
                    out << ' ' << t;
                out << '\n';
            }
            out << "\t}\n";
        }
        const bool started = word("state", 4) != 0;
        bool read = false;
        {
            File in(path.c_str(), File::READ, File::TEXT);
            read = EntityState::loadAIScript(e, &in);
        }
        std::remove(path.c_str());
        EXPECT_TRUE(read) << "the crafted block reads";
        ShipScript* s = ShipScript::of(e);
        if (!read || !s)
            return nullptr;
        if (started)
            s->start();
        return s;
    }

private:
    struct Line {
        std::string key;
        std::vector<std::string> tokens;
    };
    static std::string tempPath() {
        char path[] = "/tmp/vx_saved_behaviour_XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        if (fd < 0)
            return std::string();
        ::close(fd);
        return path;
    }
    const Line* find(const char* key, std::size_t n) const {
        for (const Line& l : all)
            if (l.key == key && n-- == 0)
                return &l;
        return nullptr;
    }
    Line* find(const char* key, std::size_t n) {
        return const_cast<Line*>(static_cast<const SavedBehaviour*>(this)->find(key, n));
    }
    Handle handle(const char* key, std::size_t at) const {
        const int32_t index = word(key, at), id = word(key, at + 1);
        return id < 0 ? Handle::dummy() : Handle(index, id);
    }
    Slot slotAt(std::size_t at) const {
        return {handle("slots", at),   word("slots", at + 2), word("slots", at + 3),
                word("slots", at + 4), word("slots", at + 5), word("slots", at + 6) != 0};
    }
    Request requestAt(std::size_t at) const {
        return {word("requests", at), word("requests", at + 1) != 0, word("requests", at + 2) != 0,
                word("requests", at + 3) != 0, handle("requests", at + 4)};
    }
    std::vector<Line> all;
};

// What the match's exact state keeps of a ship's behaviour beyond its saved
// block: the spot it holds and the hostile ships its last scans found.
class ExactBehaviour : private StateFields {
public:
    explicit ExactBehaviour(ShipScript& s) { ShipScript::exactStateFields(*this, *s.getOwner()); }
    explicit ExactBehaviour(ShipScript* s) : ExactBehaviour(*s) {}
    // The spot at the destination; false when none is held.
    bool heldSpot(float* at) const {
        const Field* held = find("spotHeld");
        const Field* spot = find("spot");
        if (!held || held->words.empty() || held->words[0] == 0 || !spot || spot->words.size() != 3)
            return false;
        for (int i = 0; i < 3; ++i)
            at[i] = FloatBits::toFloat(spot->words[std::size_t(i)]);
        return true;
    }
    // The members of a group ("nearby", "berserkGroup") in their order.
    std::vector<Handle> group(const char* name) const {
        std::vector<Handle> out;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].name != name || fields[i].words.size() != 1)
                continue;
            for (std::size_t k = 1; k <= std::size_t(fields[i].words[0]) && i + k < fields.size(); ++k)
                out.push_back(Handle(fields[i + k].words[0], fields[i + k].words[1]));
            break;
        }
        return out;
    }
    bool inGroup(const char* name, const Handle& h) const {
        for (const Handle& m : group(name))
            if (m == h)
                return true;
        return false;
    }

private:
    struct Field {
        std::string name;
        std::vector<int32_t> words;
    };
    void record(const char*, int32_t) override {}
    void ints(const char* name, int32_t* v, int n) override {
        fields.push_back({name, std::vector<int32_t>(v, v + n)});
    }
    void floats(const char* name, float* v, int n) override {
        Field f{name, {}};
        for (int i = 0; i < n; ++i)
            f.words.push_back(FloatBits::signedOf(v[i]));
        fields.push_back(f);
    }
    const Field* find(const char* name) const {
        for (const Field& f : fields)
            if (f.name == name)
                return &f;
        return nullptr;
    }
    std::vector<Field> fields;
};
