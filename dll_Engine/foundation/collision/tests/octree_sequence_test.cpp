// Replays a large seeded scene of moving skins and queries of every kind and
// compares each query's callback sequence with the one recorded in
// fixtures/octree_sequences.txt. The fixture was written by the first octree,
// which scanned every skin of a leaf; a faster tree must visit the same skins
// in the same order, with the same contacts. VX_OCTREE_RECORD=<file> writes
// the sequences of the tree at hand instead (only to look at them: the fixture
// itself must not be rewritten from a changed tree).
#include "CollisionTestUtil.h"
#include "foundation/FloatBits.h"

#include "foundation/Random.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace MCore;
using namespace MCore::MCollision;
using MMath::MQuat;
using MMath::MVector3;

namespace {

const MVector3 AREA_MIN(0, -1000, 0), AREA_MAX(10000, 1000, 10000);

// One query's reports: how many, and a hash over each report's skin and contact.
struct Sequence {
    uint32_t count = 0;
    uint32_t hash = 2166136261u;
    void add(uint32_t v) { hash = (hash ^ v) * 16777619u; }
    void addFloat(float f) { add(FloatBits::of(f)); }
    void addSkin(const MSmartPtr<MCollisionSkin>& s) {
        add(s ? (uint32_t)s->GetOwnerHandle().getId() : 0xffffffffu);
        ++count;
    }
    void addContact(const MVector3& hit, float dist) {
        addFloat(hit.x);
        addFloat(hit.y);
        addFloat(hit.z);
        addFloat(dist);
    }
};

struct Scene;

// What a query's callback does besides reporting.
enum Reaction { REPORT, REENTER, NESTED };

struct CallbackState {
    Scene* scene;
    Sequence seq;
    Reaction reaction = REPORT;
};

struct Scene {
    MOcTree* tree;
    Random random{20261226};
    std::vector<MSmartPtr<MCollisionSkin>> skins;
    std::vector<char> entered;

    MVector3 inArea(float margin) {
        // One draw a statement: the order of a call's arguments is each
        // compiler's own (GCC's runs from the last, clang's from the first),
        // and the fixture holds GCC's order.
        const float z = random.genFloat(10000 + 2 * margin) - margin;
        const float y = random.genFloat(-900);
        const float x = random.genFloat(10000 + 2 * margin) - margin;
        return MVector3(x, y, z);
    }
    void place(MCollisionSkin* s, const MVector3& p) {
        s->SetTransform(s->GetOrientation(), p);
        s->Update();
    }
    // Moves skin i a little (or far) and enters it again.
    void moveAndEnter(size_t i, bool far) {
        MCollisionSkin* s = skins[i].get();
        float step[3];
        random.genVec(-120, step);
        place(s, far ? inArea(300) : s->GetPosition() + MVector3(step[0], step[1], step[2]));
        tree->AddBody(skins[i]);
        entered[i] = 1;
    }
    MSmartPtr<MCollisionSkin> pick() { return skins[(size_t)random.genLong((int32_t)skins.size())]; }
};

void onOverlap(MSmartPtr<MCollisionSkin> skin, void* user) {
    CallbackState* st = static_cast<CallbackState*>(user);
    st->seq.addSkin(skin);
    Scene& sc = *st->scene;
    if (st->reaction == REENTER) {
        const size_t self = (size_t)skin->GetOwnerHandle().getId();
        switch (sc.random.genLong(12)) {
        case 0: // itself, nearby
            sc.moveAndEnter(self, false);
            break;
        case 1: // itself, anywhere
            sc.moveAndEnter(self, true);
            break;
        case 2: { // another skin, anywhere
            sc.moveAndEnter((size_t)sc.random.genLong((int32_t)sc.skins.size()), true);
            break;
        }
        case 3: // out and in again
            sc.tree->RemoveBody(skin);
            sc.tree->AddBody(skin);
            break;
        case 4: { // another skin leaves for good (for this query)
            const size_t other = (size_t)sc.random.genLong((int32_t)sc.skins.size());
            sc.tree->RemoveBody(sc.skins[other]);
            sc.entered[other] = 0;
            break;
        }
        default:
            break;
        }
    }
}

void onHit(MSmartPtr<MCollisionSkin> skin, const MVector3& hit, float dist, void* user) {
    CallbackState* st = static_cast<CallbackState*>(user);
    st->seq.addSkin(skin);
    st->seq.addContact(hit, dist);
    if (st->reaction == NESTED) {
        // A query from inside a query: the outer one may then meet the
        // skins it stamped again.
        CallbackState inner{st->scene, {}, REPORT};
        MSphere around(150);
        around.SetTransform(MQuat(), hit);
        st->scene->tree->ForAllSkinsOverlap(&around, onOverlap, &inner, 3);
        st->seq.add(inner.seq.count);
        st->seq.add(inner.seq.hash);
    }
}

MSmartPtr<MCollisionSkin> makeSkin(Scene& sc, int id) {
    const int32_t shape = sc.random.genLong(20);
    const _CSType kind = sc.random.genLong(2) ? CS_DETAIL : CS_COARSE;
    const MVector3 p = sc.inArea(400);
    if (shape < 16)
        return sphereSkin(p, 5 + sc.random.genFloat(150), id, kind);
    MSmartPtr<MCollisionSkin> skin(new MCollisionSkin(Handle(id, id), kind));
    if (shape < 18) {
        skin->AddChild(new MSphere(200 + sc.random.genFloat(700))); // over several cells
    } else {
        const float hz = 10 + sc.random.genFloat(300);
        const float hy = 10 + sc.random.genFloat(100);
        const MVector3 h(10 + sc.random.genFloat(200), hy, hz);
        skin->AddChild(new MBox(h * -1.0f, h));
    }
    skin->SetTransform(MQuat().FromDegAngleAndAxis(sc.random.genFloat(360), MVector3(0, 1, 0), 0), p);
    skin->Update();
    return skin;
}

// Every query kind once, with fresh random shapes; each appends its sequence.
void queryRound(Scene& sc, std::vector<Sequence>& out) {
    MOcTree& tree = *sc.tree;
    const unsigned mask = 1 + (unsigned)sc.random.genLong(3);
    auto run = [&](Reaction r, auto&& query) {
        CallbackState st{&sc, {}, r};
        query(st);
        out.push_back(st.seq);
    };
    MSphere sphere(20 + sc.random.genFloat(1500));
    sphere.SetTransform(MQuat(), sc.inArea(500));
    run(REPORT, [&](CallbackState& st) { tree.ForAllSkinsOverlap(&sphere, onOverlap, &st, mask); });

    const float hz = 10 + sc.random.genFloat(900);
    const float hy = 10 + sc.random.genFloat(400);
    const MVector3 h(10 + sc.random.genFloat(900), hy, hz);
    MBox box(h * -1.0f, h);
    const MVector3 boxAt = sc.inArea(500);
    box.SetTransform(MQuat().FromDegAngleAndAxis(sc.random.genFloat(360), MVector3(0, 1, 0), 0), boxAt);
    run(REPORT, [&](CallbackState& st) { tree.ForAllSkinsOverlap(&box, onOverlap, &st, mask); });

    MSmartPtr<MCollisionSkin> probe = sc.pick();
    run(REPORT, [&](CallbackState& st) { tree.ForAllSkinsOverlap(probe.get(), onOverlap, &st, mask); });

    float d[3];
    sc.random.genVec(-1, d);
    const MRay ray(sc.inArea(1000), MVector3(d[0], d[1] * 0.2f, d[2]));
    const MVector3 a = sc.inArea(500);
    sc.random.genVec(-3000, d);
    const MSegment seg(a, a + MVector3(d[0], d[1] * 0.1f, d[2]));
    run(REPORT, [&](CallbackState& st) { tree.ForAllSkinsIntersection(ray, onHit, &st, mask); });
    run(REPORT, [&](CallbackState& st) { tree.ForAllSkinsIntersection(seg, onHit, &st, mask); });
    run(REPORT, [&](CallbackState& st) { tree.ForAllSkinsEllipsoidIntersection(seg, onHit, &st, mask); });

    auto closest = [&](CallbackState& st, MSmartPtr<MCollisionSkin> s, const MVector3& hit, float dist) {
        st.seq.addSkin(s);
        st.seq.addContact(hit, dist);
    };
    run(REPORT, [&](CallbackState& st) {
        MVector3 hit;
        float dist = 1000000;
        MSmartPtr<MCollisionSkin> s = tree.ClosestIntersection(seg, hit, dist, mask);
        closest(st, s, hit, dist);
    });
    run(REPORT, [&](CallbackState& st) {
        MVector3 hit;
        float dist = 1000000;
        MSmartPtr<MCollisionSkin> s = tree.ClosestIntersection(ray, hit, dist, mask);
        closest(st, s, hit, dist);
    });
    const float factor = 1 + sc.random.genFloat(40);
    const float reach = 1000 + sc.random.genFloat(20000);
    run(REPORT, [&](CallbackState& st) {
        MVector3 hit;
        float dist = reach;
        MSmartPtr<MCollisionSkin> s = tree.ClosestIntersection_DS(ray, hit, dist, factor, mask);
        closest(st, s, hit, dist);
    });

    MSphere wide(300 + sc.random.genFloat(1500));
    wide.SetTransform(MQuat(), sc.inArea(0));
    run(REENTER, [&](CallbackState& st) { tree.ForAllSkinsOverlap(&wide, onOverlap, &st, mask); });
    const float slope = sc.random.genFloat(-0.3f);
    const MRay across(MVector3(-100, 0, sc.random.genFloat(10000)), MVector3(1, 0, slope));
    run(NESTED, [&](CallbackState& st) { tree.ForAllSkinsIntersection(across, onHit, &st, mask); });
}

std::vector<Sequence> playScene(MOcTree*& worldTree, int& tick) {
    MOcTree::ResetUniqueIDs();
    MOcTree tree(MSmartPtr<MBox>(new MBox(AREA_MIN, AREA_MAX)), 3);
    worldTree = &tree;
    Scene sc;
    sc.tree = &tree;
    for (int i = 0; i < 4000; ++i)
        sc.skins.push_back(makeSkin(sc, i));
    sc.entered.assign(sc.skins.size(), 0);
    for (size_t i = 0; i < sc.skins.size(); ++i)
        if (sc.random.genLong(20) != 0) {
            tree.AddBody(sc.skins[i]);
            sc.entered[i] = 1;
        }

    std::vector<Sequence> out;
    for (tick = 0; tick < 8; ++tick) {
        for (size_t i = 0; i < sc.skins.size(); ++i) {
            MCollisionSkin* s = sc.skins[i].get();
            const int32_t what = sc.random.genLong(50);
            float step[3];
            sc.random.genVec(-40, step);
            if (what == 0) {
                sc.place(s, sc.inArea(400));
            } else if (what < 40) {
                // Small steps: some stay below the re-entry threshold, so
                // the tree holds them where they were.
                const float k = what < 10 ? 0.001f : 1.0f;
                sc.place(s, s->GetPosition() + MVector3(step[0], step[1], step[2]) * k);
            }
            if (what == 1) {
                tree.RemoveBody(sc.skins[i]);
                sc.entered[i] = 0;
            } else if (sc.entered[i] ? s->IsMoved() : what < 12) {
                tree.AddBody(sc.skins[i]);
                sc.entered[i] = 1;
            }
            s->Advance();
        }
        for (int q = 0; q < 60; ++q)
            queryRound(sc, out);
    }
    for (auto& s : sc.skins)
        tree.RemoveBody(s);
    worldTree = nullptr;
    return out;
}

std::string fixturePath() {
    return std::string(VX_SOURCE_DIR) +
           "/dll_Engine/foundation/collision/tests/fixtures/octree_sequences.txt";
}

} // namespace

class OcTreeSequenceTest : public CollisionEnvTest {};

TEST_F(OcTreeSequenceTest, QueriesReportTheRecordedSequences) {
    const std::vector<Sequence> seqs = playScene(worldTree, tick);
    if (const char* record = std::getenv("VX_OCTREE_RECORD")) {
        std::ofstream out(record);
        for (const Sequence& s : seqs)
            out << s.count << ' ' << std::hex << s.hash << std::dec << '\n';
        GTEST_SKIP() << "recorded " << seqs.size() << " sequences to " << record;
    }
    std::ifstream in(fixturePath());
    ASSERT_TRUE(in) << fixturePath();
    std::vector<Sequence> expected;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Sequence s;
        words >> s.count >> std::hex >> s.hash;
        if (words)
            expected.push_back(s);
    }
    ASSERT_EQ(expected.size(), seqs.size());
    size_t met = 0, wrong = 0;
    for (size_t i = 0; i < seqs.size(); ++i) {
        met += seqs[i].count;
        if (seqs[i].count != expected[i].count || seqs[i].hash != expected[i].hash) {
            if (++wrong <= 10)
                ADD_FAILURE() << "query " << i << " (kind " << i % 11 << "): " << seqs[i].count
                              << " reports, recorded " << expected[i].count;
        }
    }
    EXPECT_EQ(0u, wrong);
    // The scene must keep the queries busy, or it proves nothing.
    EXPECT_GT(met, seqs.size() * 3);
}
