/*
 * Passes game state through one set of field calls, so that the same description can be written as
 * text, read back, hashed or printed. The typed helpers reduce a value to 32-bit words for ints,
 * which writer, reader, digest and dump each carry out in their own way. The functions for
 * handles, groups and skins build on these calls and branch on reading() where loading takes more
 * work. The sequence of calls is the format: a reader must ask for the names and counts in the
 * order they were written. After a failure, writer and reader skip their remaining work.
 */
#include "core/StateFields.h"

#include "foundation/File.h"
#include "foundation/collision/MCollisionSkin.h"
#include "foundation/collision/MOcTree.h"
#include "foundation/Handle.h"
#include "world/Group.h"
#include "world/World.h"
#include "foundation/FloatBits.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Room for a line of values: longer lists are split by their writers.
enum { MAX_VALUES = 64 };

} // namespace

// The same 32 bits travel as a signed number: 4294967295 stands in the line as -1 and comes back
// unchanged.
void StateFields::u32(const char* name, uint32_t& v) {
    int32_t w = static_cast<int32_t>(v);
    ints(name, &w, 1);
    v = static_cast<uint32_t>(w);
}

void StateFields::u8(const char* name, uint8_t& v) {
    int32_t w = v;
    ints(name, &w, 1);
    // Tested before the narrowing below, which would turn 256 into 0 unnoticed.
    if (reading() && (w < 0 || w > 255))
        fail();
    v = static_cast<uint8_t>(w);
}

void StateFields::flag(const char* name, bool& v) {
    int32_t w = v ? 1 : 0;
    ints(name, &w, 1);
    if (reading() && w != 0 && w != 1)
        fail();
    v = w != 0;
}

void StateFields::u64(const char* name, uint64_t& v) {
    int32_t w[2] = {static_cast<int32_t>(v & 0xFFFFFFFFu), static_cast<int32_t>(v >> 32)};
    ints(name, w, 2);
    // The low word comes first: 4294967298 is written as "2 1". The casts to uint32_t keep a
    // negative low word from spreading its sign over the high half.
    v = uint64_t(uint32_t(w[0])) | uint64_t(uint32_t(w[1])) << 32;
}

// Goes by the bit pattern, not by decimal digits, so the value returns exactly.
void StateFields::f64(const char* name, double& v) {
    uint64_t bits = FloatBits::of(v);
    u64(name, bits);
    v = FloatBits::toDouble(bits);
}

// The limit is inclusive and is tested only on reading. On false the caller must not use n, which
// may hold the refused number; this keeps a bad file from sizing a buffer.
bool StateFields::count(const char* name, int32_t& n, int32_t most) {
    i32(name, n);
    if (reading() && (n < 0 || n > most))
        fail();
    return ok;
}

void StateFields::text(const char* name, std::string& s, int32_t most) {
    int32_t n = int32_t(s.size());
    if (!count(name, n, most))
        return;
    // Four characters share a word, rounded up, and the rest stays zero: 5 characters take (5 + 3)
    // / 4 = 2 words. An empty text has no line of words after its count.
    std::vector<int32_t> words(size_t(n + 3) / 4, 0);
    // read, the count came from the file and the text is still to come
    if (n && !reading())
        std::memcpy(words.data(), s.data(), size_t(n));
    if (!words.empty())
        ints(name, words.data(), int(words.size()));
    if (!reading() || !ok)
        return;
    // s changes only once the whole text has been read and found free of zero bytes.
    std::string read(reinterpret_cast<const char*>(words.data()), size_t(n));
    if (read.find('\0') != std::string::npos) {
        fail();
        return;
    }
    s = read;
}

// ---- StateWriter ----

void StateWriter::record(const char* kind, int32_t key) {
    if (ok)
        file->printf("record %s %d\n", kind, key);
}

void StateWriter::ints(const char* name, int32_t* values, int count) {
    if (!ok)
        return;
    if (count < 0 || count > MAX_VALUES) {
        fail();
        return;
    }
    char line[File::LINE_SIZE];
    int used = std::snprintf(line, sizeof line, "%s", name);
    for (int i = 0; i < count && used > 0 && used < int(sizeof line); ++i)
        used += std::snprintf(line + used, sizeof line - size_t(used), " %d", values[i]);
    // snprintf returns the length it would have needed, so a line that does not fit shows up here
    // and fails instead of being written cut short.
    if (used <= 0 || used >= int(sizeof line)) {
        fail();
        return;
    }
    file->putLine(line);
}

void StateWriter::floats(const char* name, float* values, int count) {
    int32_t bits[MAX_VALUES];
    if (count < 0 || count > MAX_VALUES) {
        fail();
        return;
    }
    // Written as bit patterns, so no rounding occurs: 1.0 becomes 1065353216.
    for (int i = 0; i < count; ++i)
        bits[i] = FloatBits::signedOf(values[i]);
    ints(name, bits, count);
}

// ---- StateReader ----

bool StateReader::line(const char* name, int32_t* out, int count) {
    if (!ok)
        return false;
    const char* text = file->getLine();
    const size_t n = std::strlen(name);
    // The name must end where the line's first word ends; otherwise "hp" would also accept a line
    // that begins with "hpMax".
    if (!text || std::strncmp(text, name, n) != 0 || (text[n] != ' ' && text[n] != 0)) {
        fail();
        return false;
    }
    const char* p = text + n;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        errno = 0;
        const long long v = std::strtoll(p, &end, 10);
        // Refuses a missing number, one too large for strtoll, and one outside 32 bits.
        if (end == p || errno || v < INT32_MIN || v > INT32_MAX) {
            fail();
            return false;
        }
        out[i] = int32_t(v);
        p = end;
    }
    // Only spaces may follow the last value, so a line with too many values fails just as one with
    // too few does.
    while (*p == ' ')
        ++p;
    if (*p) {
        fail();
        return false;
    }
    return true;
}

void StateReader::record(const char* kind, int32_t key) {
    std::string k;
    int32_t at = 0;
    // The end of the file is no failure to peekRecord, but it is one here, where a certain record
    // is required.
    if (!ok || !peekRecord(k, at) || k != kind || at != key) {
        fail();
        return;
    }
    file->getLine();
}

// Puts the line back, so the next call meets it again. At the end of the file it returns false
// without failing, which lets a loop over records finish normally; a line that is no record does
// fail. kind and key change only on success.
bool StateReader::peekRecord(std::string& kind, int32_t& key) {
    if (!ok)
        return false;
    const char* text = file->getLine();
    if (!text)
        return false;
    // The %63s below leaves the last byte for the terminator.
    char k[64];
    int v = 0;
    const bool head = std::sscanf(text, "record %63s %d", k, &v) == 2;
    file->ungetLine();
    if (!head) {
        fail();
        return false;
    }
    kind = k;
    key = v;
    return true;
}

void StateReader::ints(const char* name, int32_t* values, int count) {
    // Read into a buffer of its own first, because line may fail after filling some entries; the
    // caller's values then stay whole.
    int32_t read[MAX_VALUES];
    if (count < 0 || count > MAX_VALUES) {
        fail();
        return;
    }
    if (line(name, read, count) && count > 0)
        std::memcpy(values, read, sizeof(int32_t) * size_t(count));
}

void StateReader::floats(const char* name, float* values, int count) {
    int32_t read[MAX_VALUES];
    if (count < 0 || count > MAX_VALUES) {
        fail();
        return;
    }
    if (line(name, read, count))
        for (int i = 0; i < count; ++i)
            values[i] = FloatBits::toFloat(read[i]);
}

// ---- StateDigest ----

namespace {

const uint64_t FNV_BASIS = 14695981039346656037ull;

inline uint64_t mixed(uint64_t hash, uint32_t v) {
    // The FNV-1a step with its 64-bit prime, but taking a whole 32-bit word at a time instead of a
    // byte. The order of the words matters to the result.
    return (hash ^ v) * 1099511628211ull;
}

// Runs kept for reuse: a few kinds of ship meet in a match.
enum { KEPT_RUNS = 32 };

} // namespace

void StateDigest::mix(uint32_t v) {
    hash = mixed(hash, v);
}

void StateDigest::record(const char*, int32_t key) {
    // Kind and field names stay out of the hash; only keys and values count.
    mix(uint32_t(key));
}

// The hash stays in a register over a run of values, four words a step
// (a behaviour block is thousands).
void StateDigest::ints(const char*, int32_t* values, int count) {
    uint64_t h = hash;
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        h = mixed(h, uint32_t(values[i]));
        h = mixed(h, uint32_t(values[i + 1]));
        h = mixed(h, uint32_t(values[i + 2]));
        h = mixed(h, uint32_t(values[i + 3]));
    }
    // Takes the up to three values left over: of 10, the loop above hashes 8 and this one 2.
    for (; i < count; ++i)
        h = mixed(h, uint32_t(values[i]));
    hash = h;
}

void StateDigest::floats(const char*, float* values, int count) {
    uint64_t h = hash;
    // Hashes the bits, so 0.0 and -0.0 give different digests although they compare equal.
    for (int i = 0; i < count; ++i)
        h = mixed(h, FloatBits::of(values[i]));
    hash = h;
}

// Mixes in the hash of a whole block of words, looked up among the kept runs so that an unchanged
// block is compared rather than hashed again. A kept hash equals a fresh one, so the digest does
// not depend on what is kept. The key only narrows the search and is not mixed in.
void StateDigest::run(int32_t key, const int32_t* words, int count) {
    const std::size_t bytes = std::size_t(count) * sizeof(int32_t);
    std::size_t at = 0;
    while (at < runs.size() && !(runs[at].key == key && runs[at].words.size() == std::size_t(count) &&
                                 (bytes == 0 || std::memcmp(runs[at].words.data(), words, bytes) == 0)))
        ++at;
    if (at == runs.size()) {
        uint64_t h = FNV_BASIS;
        for (int i = 0; i < count; ++i)
            h = mixed(h, uint32_t(words[i]));
        if (runs.size() < KEPT_RUNS)
            runs.emplace_back();
        // Either the entry just added or, when 32 are kept, the last one. Since each run met moves
        // to the front, the last is the one unused for longest.
        at = runs.size() - 1;
        runs[at].key = key;
        runs[at].words.assign(words, words + count);
        runs[at].hash = h;
    }
    // The run met now goes first.
    std::rotate(runs.begin(), runs.begin() + std::ptrdiff_t(at), runs.begin() + std::ptrdiff_t(at) + 1);
    const uint64_t h = runs[0].hash;
    mix(uint32_t(h));
    mix(uint32_t(h >> 32));
}

// Works on a copy, so the digest can go on mixing after its value was asked for.
uint64_t StateDigest::value() const {
    // The last steps of MurmurHash3's 64-bit finaliser.
    uint64_t h = hash;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

// ---- StateDump ----

void StateDump::record(const char* kind, int32_t key) {
    // Repeated before each field line, so that a line found different between two dumps tells its
    // record by itself.
    head = std::string(kind) + " " + std::to_string(key);
}

void StateDump::ints(const char* name, int32_t* values, int count) {
    out += head + " " + name;
    for (int i = 0; i < count; ++i)
        out += " " + std::to_string(values[i]);
    out += "\n";
}

void StateDump::floats(const char* name, float* values, int count) {
    char number[48];
    out += head + " " + name;
    for (int i = 0; i < count; ++i) {
        // Nine digits tell any two floats apart, and the bits follow for an exact comparison: 1.0
        // prints as "1/1065353216".
        std::snprintf(number, sizeof number, " %.9g/%d", double(values[i]), FloatBits::signedOf(values[i]));
        out += number;
    }
    out += "\n";
}

void handleFields(StateFields& v, const char* name, Handle& h) {
    int32_t w[2] = {h.getIndex(), h.getId()};
    v.ints(name, w, 2);
    if (v.reading())
        h.set(w[0], w[1]);
}

void groupFields(StateFields& v, const char* name, Group& g, int32_t most) {
    int32_t n = g.getSize();
    if (!v.count(name, n, most))
        return;
    if (!v.reading()) {
        // Written or hashed as it stands: no copy (every tick's digest).
        for (int32_t i = 0; i < n && v.good(); ++i) {
            Handle h = g.getMember(i);
            handleFields(v, "member", h);
        }
        return;
    }
    // Members gather in a separate group, so a read that fails halfway leaves g as it was.
    Group read;
    for (int32_t i = 0; i < n && v.good(); ++i) {
        Handle h;
        handleFields(v, "member", h);
        read.add(h);
    }
    if (v.good())
        g = read;
}

namespace {

// name then suffix into out (64 bytes), cut to fit.
void joined(char* out, const char* name, const char* suffix) {
    // 40 and 23 characters plus the terminator make exactly 64. Cutting the two parts separately
    // keeps the suffix even after a long name.
    const std::size_t a = std::min<std::size_t>(std::strlen(name), 40),
                      b = std::min<std::size_t>(std::strlen(suffix), 23);
    std::memcpy(out, name, a);
    std::memcpy(out + a, suffix, b);
    out[a + b] = 0;
}

// A volume's next pose: orientation (w, x, y, z), then position.
void nextPose(const MCore::MCollision::MVolume& volume, float* out) {
    const MMath::MQuat& q = volume.GetOrientation();
    const MMath::MVector3& p = volume.GetPosition();
    const float values[7] = {q.w, q.x, q.y, q.z, p.x, p.y, p.z};
    std::memcpy(out, values, sizeof values);
}

// Takes the seven numbers in the order in which nextPose lays them out; the two must change
// together.
MCore::MCollision::MVolumeTickFrame::Pose poseOf(const float* in) {
    MCore::MCollision::MVolumeTickFrame::Pose pose;
    pose.orientation.w = in[0];
    pose.orientation.x = in[1];
    pose.orientation.y = in[2];
    pose.orientation.z = in[3];
    pose.position = MMath::MVector3(in[4], in[5], in[6]);
    return pose;
}

} // namespace

void skinFields(StateFields& v, const char* name, MCore::MCollision::MCollisionSkin& skin) {
    using MCore::MCollision::MOcTree;
    using MCore::MCollision::MVolumeTickFrame;
    World* world = World::current();
    MOcTree* tree = world ? world->GetCollisionTree() : nullptr;
    // Decides whether the skin must leave the tree before its key changes, and is saved as the
    // second word.
    const bool entered = tree && skin.treeID == tree->GetOcTreeID();
    int32_t words[2] = {static_cast<int32_t>(skin.GetKey()), entered ? 1 : 0};
    v.ints(name, words, 2);
    // Where the skin and its parts stand as the tick's queries meet them:
    // the skin followed its entity's pose (and its parts their tags) when
    // the entity last moved, not where the load placed it.
    // The names on the stack: every tick's digest walks every skin.
    char pose[64], scaleName[64], part[64];
    joined(pose, name, ".pose");
    joined(scaleName, name, ".scale");
    joined(part, name, ".part");
    float own[7], scale[3] = {skin.GetScale().x, skin.GetScale().y, skin.GetScale().z};
    nextPose(skin, own);
    v.floats(pose, own, 7);
    v.floats(scaleName, scale, 3);
    // The number of parts comes from the skin, not from the file, so a skin being loaded must
    // already have the parts it was saved with.
    const unsigned n = skin.GetChildCount();
    if (!v.reading()) {
        for (unsigned i = 0; i < n; ++i) {
            float at[7];
            nextPose(*skin.GetChild(i), at);
            v.floats(part, at, 7);
        }
        return;
    }
    std::vector<float> parts(size_t(n) * 7);
    for (unsigned i = 0; i < n; ++i)
        v.floats(part, &parts[size_t(i) * 7], 7);
    // Up to here the values sit in local arrays; a failed read leaves the skin untouched.
    if (!v.good())
        return;
    const MMath::MVector3 s(scale[0], scale[1], scale[2]);
    // Compared by bits, so SetScale is called only when the saved scale really differs.
    if (FloatBits::of(s.x) != FloatBits::of(skin.GetScale().x) ||
        FloatBits::of(s.y) != FloatBits::of(skin.GetScale().y) ||
        FloatBits::of(s.z) != FloatBits::of(skin.GetScale().z))
        skin.SetScale(s);
    std::vector<MVolumeTickFrame::Pose> poses;
    for (unsigned i = 0; i < n; ++i)
        poses.push_back(poseOf(&parts[size_t(i) * 7]));
    skin.RestoreNextPoses(poseOf(own), poses.data(), n);
    if (words[1] != 0 && words[1] != 1) {
        v.fail();
        return;
    }
    // Out of the tree while the key changes; in it again as it was saved
    // (a play area defined by the load starts an empty tree).
    MCore::MSmartPtr<MCore::MCollision::MCollisionSkin> held(&skin);
    if (entered)
        tree->RemoveBody(held);
    skin.SetKey(static_cast<uint32_t>(words[0]));
    // The saved word decides, not the state before the load: a skin saved outside the tree stays
    // out even if it was just removed. Without a tree only the key is restored.
    if (tree && words[1])
        tree->AddBody(held);
}
