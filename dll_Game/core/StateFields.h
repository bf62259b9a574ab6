#pragma once

#include <cstdint>
#include <string>
#include <vector>

class File;
class Group;
class Handle;
namespace MCore {
namespace MCollision {
class MCollisionSkin;
}
} // namespace MCore

// One field list a record, walked in every direction: a record's fields
// function hands each of its values to a StateFields, which writes them to a
// save, reads them back, folds them into a digest or lists them for a person.
// So what a save restores and what the per-tick digest covers are the same
// list, never two hand-written mirrors. Floats go as their bit patterns.
class StateFields {
public:
    virtual ~StateFields() {}
    // A record starts: its kind and its key (an entity id, an index).
    virtual void record(const char* kind, int32_t key) = 0;
    virtual void ints(const char* name, int32_t* values, int count) = 0;
    virtual void floats(const char* name, float* values, int count) = 0;
    // True while reading: a count just read sizes what follows.
    virtual bool reading() const { return false; }
    // True while writing a save: what another file of the save keeps is
    // left out of it.
    virtual bool saving() const { return false; }
    // The digest, when this walk folds one.
    virtual class StateDigest* digest() { return nullptr; }
    // False once a field did not read; every later field is left alone.
    bool good() const { return ok; }
    void fail() { ok = false; }

    void i32(const char* name, int32_t& v) { ints(name, &v, 1); }
    void f32(const char* name, float& v) { floats(name, &v, 1); }
    void u32(const char* name, uint32_t& v);
    void u8(const char* name, uint8_t& v);
    void flag(const char* name, bool& v);
    void u64(const char* name, uint64_t& v);
    void f64(const char* name, double& v);
    // Any other whole number of up to 32 bits.
    template <class T> void number(const char* name, T& v) {
        int32_t w = static_cast<int32_t>(v);
        ints(name, &w, 1);
        if (reading())
            v = static_cast<T>(w);
    }
    // A count read back must lie in [0, most].
    bool count(const char* name, int32_t& n, int32_t most);
    // A name of at most most bytes (no zero byte): its length, then its
    // bytes packed into words, lowest first.
    void text(const char* name, std::string& s, int32_t most);

protected:
    bool ok = true;
};

// A handle's slot and id; a group's members in order (refused past most).
void handleFields(StateFields& v, const char* name, Handle& h);
void groupFields(StateFields& v, const char* name, Group& g, int32_t most);
// A collision skin's place in the world's tree: its key, which orders the
// skins a query meets (the first of equally near hits wins), and whether it
// stands in the tree. A read skin is entered again under its read key.
void skinFields(StateFields& v, const char* name, MCore::MCollision::MCollisionSkin& skin);

// Writes "name value..." lines: integers as decimals, floats as the
// integers of their bits; a record starts with "record kind key".
class StateWriter : public StateFields {
public:
    explicit StateWriter(File* file) : file(file) {}
    bool saving() const override { return true; }
    void record(const char* kind, int32_t key) override;
    void ints(const char* name, int32_t* values, int count) override;
    void floats(const char* name, float* values, int count) override;

private:
    File* file;
};

// Reads what StateWriter wrote; any other name or count of values fails.
class StateReader : public StateFields {
public:
    explicit StateReader(File* file) : file(file) {}
    void record(const char* kind, int32_t key) override;
    void ints(const char* name, int32_t* values, int count) override;
    void floats(const char* name, float* values, int count) override;
    bool reading() const override { return true; }
    // The next record's head without taking it: false at the end.
    bool peekRecord(std::string& kind, int32_t& key);

private:
    bool line(const char* name, int32_t* out, int count);
    File* file;
};

// A 64-bit FNV-1a hash of every value in order, a whole word at a step.
class StateDigest : public StateFields {
public:
    void record(const char* kind, int32_t key) override;
    void ints(const char* name, int32_t* values, int count) override;
    void floats(const char* name, float* values, int count) override;
    StateDigest* digest() override { return this; }
    // The hash of count words (as ints() folds them into a fresh hash),
    // folded in as two words. The runs last met under key are kept: a run
    // many records hold alike (ships of one kind level a weapon alike)
    // costs a comparison, not a hash, and its hash is the same either way.
    void run(int32_t key, const int32_t* words, int count);
    // Every word's bits reach the low word, which the checksum keeps.
    uint64_t value() const;

private:
    void mix(uint32_t v);
    uint64_t hash = 14695981039346656037ull;
    struct Run {
        int32_t key = -1;
        std::vector<int32_t> words;
        uint64_t hash = 0;
    };
    // Most recently met first.
    std::vector<Run> runs;
};

// "kind key name value..." lines, floats also as decimals, for a person to
// compare two runs.
class StateDump : public StateFields {
public:
    void record(const char* kind, int32_t key) override;
    void ints(const char* name, int32_t* values, int count) override;
    void floats(const char* name, float* values, int count) override;
    const std::string& text() const { return out; }

private:
    std::string head;
    std::string out;
};
