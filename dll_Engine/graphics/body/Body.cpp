/*
 * Builds a body from its text files, copies it for further entities, and steps its animations,
 * bones and physics sectors through a tick. loadBody reads the five-line body file and hands its
 * words to the loaders, skeleton before physics because sectors look up their bones by id. The
 * loaders share small line readers and report a file that ends early as failure, upon which
 * loadBody deletes the half-built body. mainPose and soleBone are shortcuts into the sector and
 * bone lists, so code that changes those lists must refresh them. In a tick, move has to run
 * before advance.
 */
#include "graphics/body/Body.h"

#include "foundation/File.h"
#include "platform/FileEntry.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "graphics/GraphicsObject.h"
#include "graphics/anim/SkeletalAnimation.h"
#include "graphics/body/Bone.h"
#include "graphics/body/PhysicsSector.h"
#include "graphics/body/Tag.h"
#include "graphics/physics/TickPhysicsObject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

const char* const Body::DEFAULT_FOLDER = "../data/resources/bodies/default";

namespace {

// Room for a folder and a name together. snprintf cuts a longer path instead of running over the
// buffer.
const int PATH_CHARS = 2 * File::MAX_NAME;

bool openIn(File& file, const char* folder, const char* name) {
    char path[PATH_CHARS];
    std::snprintf(path, sizeof path, "%s/%s", folder, name);
    return file.open(path, File::READ, File::TEXT);
}

// The first word of a line ("" for none) into out.
std::string firstWord(const char* line) {
    LineTokens words(line, File::LINE_SIZE);
    const char* w = words.next();
    return w ? w : "";
}

bool firstWordIs(const char* line, const char* word) {
    return LineTokens::sameNoCase(firstWord(line).c_str(), word);
}

// Up to count numbers of a line; returns how many were there.
int readFloats(const char* line, float* out, int count) {
    // A word that is not a number reads as 0 and still counts. Entries of out past the returned
    // count keep what the caller put there, which is how the pose defaults work.
    LineTokens words(line, File::LINE_SIZE);
    int n = 0;
    for (const char* w; n < count && (w = words.next()); ++n)
        out[n] = (float)std::strtod(w, nullptr);
    return n;
}

// The next n lines of the file, or false when it ends first.
bool takeLines(File& file, std::vector<std::string>& out, int n) {
    out.clear();
    for (int i = 0; i < n; ++i) {
        const char* line = file.getLine();
        if (!line)
            return false;
        // Stored as a string, so that the caller can hold several lines at once whatever getLine
        // does with its buffer.
        out.push_back(line);
    }
    return true;
}

// Reads the slots of a configuration: a line whose first word is the
// keyword starts an item, which readItem reads from the lines after it; any
// other line uses up its slot. False when the file ends early or an item
// fails.
template <class ReadItem> bool readSlots(File& file, int slots, const char* keyword, ReadItem readItem) {
    for (int slot = 0; slot < slots; ++slot) {
        const char* line = file.getLine();
        if (!line)
            return false;
        // The slot count limits items and skipped lines together: with 3 slots, one foreign line
        // leaves room for two items.
        if (firstWordIs(line, keyword) && !readItem())
            return false;
    }
    return true;
}

} // namespace

Body::Body() {}

Body* Body::loadBody(const char* folder, const char* name, bool loadGraphicsNow) {
    if (!folder || !name)
        return nullptr;
    Body* body = new Body();
    body->folder.set(folder, PATH_SIZE);
    body->name.set(name, PATH_SIZE);

    File file;
    std::vector<std::string> lines;
    // All five lines must be there, even though the third, for collisions, is not used.
    bool ok = openIn(file, folder, name) && takeLines(file, lines, 5);
    file.close();
    if (ok) {
        const std::string skeleton = firstWord(lines[0].c_str());
        if (LineTokens::sameNoCase(skeleton.c_str(), "default"))
            ok = body->loadSkeleton(DEFAULT_FOLDER, "default.skel");
        else if (!LineTokens::sameNoCase(skeleton.c_str(), "none"))
            ok = body->loadSkeleton(folder, skeleton.c_str());
    }
    if (ok) {
        const std::string physics = firstWord(lines[1].c_str());
        if (LineTokens::sameNoCase(physics.c_str(), "default"))
            ok = body->loadPhysicsConfig(DEFAULT_FOLDER, "default.phys");
        else if (!LineTokens::sameNoCase(physics.c_str(), "none"))
            ok = body->loadPhysicsConfig(folder, physics.c_str());
    }
    if (ok) {
        const std::string graphics = firstWord(lines[3].c_str());
        if (LineTokens::sameNoCase(graphics.c_str(), "default")) {
            ok = body->loadGraphicsConfig(DEFAULT_FOLDER, "default.graph");
        } else if (!LineTokens::sameNoCase(graphics.c_str(), "none") && loadGraphicsNow) {
            ok = body->loadGraphicsConfig(folder, graphics.c_str());
            body->graphicsLoaded = ok;
        }
    }
    if (ok && loadGraphicsNow)
        body->loadAllAnimations(folder, firstWord(lines[4].c_str()).c_str());
    if (!ok) {
        // The destructor copes with a partly loaded body, so whatever the loaders had attached by
        // then goes with it.
        delete body;
        return nullptr;
    }
    body->updateSphere();
    return body;
}

// Copies in the order sectors, bones, graphics objects, animations, so the parts created later
// with this body find the earlier ones in place. The shortcuts are found again from the new lists,
// since copying the pointers would tie this body to the other's pose and bone.
Body::Body(const Body& other) : TRecycled() {
    sectorCount = other.sectorCount;
    physicsTrailingValue = other.physicsTrailingValue;
    for (const PhysicsSector* s : other.sectors)
        sectors.push_back(new PhysicsSector(*s));
    findMainPose();
    skeletonVersion = other.skeletonVersion;
    boneCount = other.boneCount;
    for (const Bone* b : other.bones)
        bones.push_back(new Bone(&other, this, *b));
    findSoleBone();
    collisionCount = other.collisionCount;
    folder = other.folder;
    name = other.name;
    graphicsCount = other.graphicsCount;
    for (const GraphicsObject* g : other.graphicsObjects)
        graphicsObjects.push_back(g->clone(this));
    nextGraphicsId = other.nextGraphicsId;
    radius = other.radius;
    animationCount = other.animationCount;
    for (const SkeletalAnimation* a : other.animations)
        animations.push_back(a->clone(this));
    // Set even if the other body has no graphics yet. loadGraphics on the copy then returns at
    // once, so graphics must be loaded into the prototype before it is copied.
    graphicsLoaded = true;
}

Body::~Body() {
    // Animations first: they detach themselves from bones that must still exist.
    removeAllAnimations();
    removeGraphicsConfig();
    collisionCount = 0;
    // Must come before removeSkeleton, because it walks the bones to take them off their sectors.
    removePhysicsConfig();
    removeSkeleton();
}

bool Body::loadSkeleton(const char* dir, const char* file) {
    File f;
    if (!openIn(f, dir, file))
        return false;
    const char* line = f.getLine();
    // An empty file is a valid skeleton without bones, unlike an empty physics or graphics
    // configuration, which fails.
    if (!line)
        return true;
    const std::string first = firstWord(line);
    if (first.size() >= 3 && LineTokens::sameNoCase(first.substr(0, 3).c_str(), "VER")) {
        const char* word = std::strstr(line, first.c_str());
        // Skips the three letters and one separator: for "VER 2" the text is longer than 4
        // characters and atoi reads the 2. A bare "VER" gives version 0. Without such a line the
        // version is 1 and the line already read is the bone count.
        skeletonVersion = std::strlen(word) > 4 ? std::atoi(word + 4) : 0;
        if (!(line = f.getLine()))
            return true;
    } else {
        skeletonVersion = 1;
    }
    const int slots = std::atoi(line);
    // Counts slots and not bones read, so getNumBones can exceed the size of the bone list when a
    // slot's line does not start with "bone".
    boneCount = slots > 0 ? slots : 0;
    std::vector<std::string> item;
    const bool read = readSlots(f, slots, "bone", [&] {
        // id, parent id, parent tag, pose, tag count
        if (!takeLines(f, item, 5))
            return false;
        // The defaults are the identity: no offset, a rotation of 1 0 0 0 and a scale of 1.
        float pose[10] = {0, 0, 0, 1, 0, 0, 0, 1, 1, 1};
        const int numbers = readFloats(item[3].c_str(), pose, 10);
        // The scale counts only when complete. A line with 7 numbers gets scale 1, and one with 8
        // or 9 has its partial scale replaced as well.
        if (numbers < 10)
            pose[7] = pose[8] = pose[9] = 1.0f;
        const int tagCount = std::atoi(item[4].c_str());
        std::vector<std::string> tagLines;
        // After the tag lines comes one closing line, which must exist even for the last bone. A
        // negative tag count reads as no tags.
        if (!takeLines(f, tagLines, tagCount > 0 ? tagCount : 0) || !f.getLine())
            return false;
        Bone* bone = new Bone(this, std::atoi(item[0].c_str()), std::atoi(item[1].c_str()),
                              std::atoi(item[2].c_str()), pose, pose + 3, pose + 7);
        for (int i = 0; i < (int)tagLines.size(); ++i) {
            // A tag's id is its position among the bone's tag lines. Numbers missing from the line
            // keep the identity pose.
            float t[7] = {0, 0, 0, 1, 0, 0, 0};
            readFloats(tagLines[i].c_str(), t, 7);
            bone->addTag(new Tag(i, bone, t, t + 3, tagLines[i].c_str()));
        }
        bones.push_back(bone);
        return true;
    });
    // Also runs after a failed read, because the bones read so far stay in the list and soleBone
    // has to agree with it.
    findSoleBone();
    return read;
}

bool Body::loadPhysicsConfig(const char* dir, const char* file) {
    File f;
    if (!openIn(f, dir, file))
        return false;
    const char* line = f.getLine();
    if (!line)
        return false;
    const int slots = std::atoi(line);
    sectorCount = slots > 0 ? slots : 0;
    std::vector<std::string> item;
    const bool ok = readSlots(f, slots, "physicsSector", [&] {
        // index, pose, bone count, bone ids, closing line
        if (!takeLines(f, item, 5))
            return false;
        const int index = std::atoi(item[0].c_str());
        TickPhysicsObject* pose = new TickPhysicsObject(item[1].c_str(), false);
        sectors.push_back(new PhysicsSector(index, pose));
        // Repeated for each sector, so mainPoseOnly turns false as soon as a second sector
        // arrives.
        findMainPose();
        const int count = std::atoi(item[2].c_str());
        LineTokens ids(item[3].c_str(), File::LINE_SIZE);
        const char* w;
        // Reads at most count ids and ends early when the line has fewer. Ids without a bone are
        // passed over, so the skeleton must be loaded first.
        for (int i = 0; i < count && (w = ids.next()); ++i)
            if (Bone* bone = getBone(std::atoi(w)))
                bone->setPhysicsSector(index, pose);
        return true;
    });
    // One more line with a number must follow the sectors, otherwise the whole configuration
    // fails.
    if (!ok || !(line = f.getLine()))
        return false;
    physicsTrailingValue = std::atoi(line);
    return true;
}

bool Body::loadCollisionConfig(const char*, const char*) {
    return true;
}

bool Body::loadGraphicsConfig(const char* dir, const char* file) {
    File f;
    if (!openIn(f, dir, file))
        return false;
    const char* line = f.getLine();
    if (!line)
        return false;
    const int slots = std::atoi(line);
    // Built apart and taken over only when the whole file reads.
    std::vector<GraphicsObject*> read;
    const bool ok = readSlots(f, slots, "graphicsSector", [&] {
        const char* idLine = f.getLine();
        if (!idLine)
            return false;
        const int id = std::atoi(idLine);
        // When create returns null the object is left out, but the slot still reads its closing
        // line and loading goes on.
        if (GraphicsObject* object = GraphicsObject::create(&f, this)) {
            object->setId(id);
            read.push_back(object);
        }
        // The closing line; a file cut short inside the object ends here too.
        return f.getLine() != nullptr;
    });
    if (!ok) {
        for (GraphicsObject* object : read)
            delete object;
        return false;
    }
    graphicsObjects.insert(graphicsObjects.end(), read.begin(), read.end());
    graphicsCount = (int)graphicsObjects.size();
    // Ids for objects added later start at the slot count: after 4 slots the next is 4. They stay
    // distinct from the file's own ids only while those lie below that count.
    nextGraphicsId = slots;
    return true;
}

bool Body::loadAnimation(const char* dir, const char* animationName) {
    SkeletalAnimation* a = SkeletalAnimation::create(this, dir, animationName);
    if (!a)
        return false;
    animations.push_back(a);
    animationCount = (int)animations.size();
    return true;
}

bool Body::loadAllAnimations(const char* dir, const char*) {
    // Tests the body's own name, with case, and loads no animations when it contains "morph".
    if (std::strstr(name, "morph"))
        return true;
    char pattern[PATH_CHARS];
    std::snprintf(pattern, sizeof pattern, "%s/*.anim", dir);
    std::vector<FileEntry> entries;
    FileServer::instance().listFiles(pattern, entries);
    for (const FileEntry& e : entries) {
        const char* ext = File::getFileExt(e.name);
        // The extension is checked again on each entry, and a folder whose name ends in .anim is
        // passed over too.
        if (e.isFolder() || !ext || !LineTokens::sameNoCase(ext, "anim"))
            continue;
        // ext points behind the dot, so ext - 1 is the dot itself: "walk.anim" yields "walk", to
        // which create adds the extension again. An animation that fails to load is skipped
        // without stopping the others.
        const std::string base(e.name, ext - 1 - e.name);
        loadAnimation(dir, base.c_str());
    }
    return true;
}

bool Body::loadGraphics() {
    if (graphicsLoaded)
        return true;
    std::string base = name.c_str();
    // Only the last extension is cut, so "tank.body" leads to "tank.graph".
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.erase(dot);
    // The result is not passed on: without a readable file the body simply has no objects from it,
    // yet counts as loaded and is not tried again.
    loadGraphicsConfig(folder, (base + ".graph").c_str());
    loadAllAnimations(folder, "");
    graphicsLoaded = true;
    updateSphere();
    return true;
}

// Takes the object over: removeGraphicsConfig deletes it with the rest. The radius stays as it was
// until updateSphere is called.
int Body::addGraphicsObject(GraphicsObject* object) {
    const int id = nextGraphicsId++;
    object->setId(id);
    graphicsObjects.push_back(object);
    ++graphicsCount;
    return id;
}

// Takes the object out of the list without deleting it, so from then on it belongs to the caller.
// Later objects move down one position, while their ids stay the same.
void Body::removeGraphicsObject(int id) {
    for (size_t i = 0; i < graphicsObjects.size(); ++i) {
        if (graphicsObjects[i]->getId() == id) {
            graphicsObjects.erase(graphicsObjects.begin() + i);
            --graphicsCount;
            return;
        }
    }
}

void Body::removeSkeleton() {
    for (Bone* b : bones)
        delete b;
    bones.clear();
    soleBone = nullptr;
    boneCount = 0;
}

void Body::removePhysicsConfig() {
    // Bones let go of their sectors before these are deleted, so none keeps a pointer to a pose
    // that is gone.
    for (Bone* b : bones)
        b->leavePhysicsSector();
    for (PhysicsSector* s : sectors)
        delete s;
    sectors.clear();
    // Both shortcuts are cleared with the list, because advance would otherwise step a deleted
    // pose.
    mainPose = nullptr;
    mainPoseOnly = false;
    sectorCount = 0;
}

void Body::removeCollisionConfig() {
    collisionCount = 0;
}

void Body::removeGraphicsConfig() {
    for (GraphicsObject* g : graphicsObjects)
        delete g;
    graphicsObjects.clear();
    graphicsCount = 0;
}

void Body::removeAllAnimations() {
    if (animationCount == 0)
        return;
    for (SkeletalAnimation* a : animations)
        delete a;
    animations.clear();
    animationCount = 0;
}

void Body::move() {
    // Clocks move before the bones, so that the bones pose with this tick's animation time.
    for (SkeletalAnimation* a : animations)
        a->update();
    if (soleBone)
        soleBone->move();
    else
        for (Bone* b : bones)
            b->move();
}

void Body::advance() {
    // Goes straight to the pose and leaves out PhysicsSector::advance. The two paths agree only as
    // long as that method does no more than advance its pose.
    if (mainPoseOnly)
        mainPose->advance();
    else
        for (PhysicsSector* s : sectors)
            s->advance();
    if (soleBone)
        soleBone->advance();
    else
        for (Bone* b : bones)
            b->advance();
}

Bone* Body::getBone(int id) const {
    // With duplicate ids the first bone in file order wins.
    for (Bone* b : bones)
        if (b->getId() == id)
            return b;
    return nullptr;
}

PhysicsSector* Body::getPhysicsSector(int index) const {
    for (PhysicsSector* s : sectors)
        if (s->getIndex() == index)
            return s;
    return nullptr;
}

TickPhysicsObject* Body::sectorPose(int index) const {
    const PhysicsSector* s = getPhysicsSector(index);
    return s ? s->getPose() : nullptr;
}

void Body::findMainPose() {
    const PhysicsSector* s = getPhysicsSector(0);
    mainPose = s ? s->getPose() : nullptr;
    // A single sector with an index other than 0 leaves mainPose null and this flag false, so
    // advance walks the list.
    mainPoseOnly = mainPose && sectors.size() == 1;
}

GraphicsObject* Body::getGraphicsObject(int position) const {
    return position >= 0 && position < (int)graphicsObjects.size() ? graphicsObjects[position] : nullptr;
}

SkeletalAnimation* Body::getSkelAnim(int position) const {
    return position >= 0 && position < (int)animations.size() ? animations[position] : nullptr;
}

int Body::getSkelAnimId(const char* animationName) const {
    // Compares without case and returns a position in the list, which follows the order in which
    // the files were listed, so it is no lasting id.
    for (int i = 0; i < (int)animations.size(); ++i)
        if (LineTokens::sameNoCase(animations[i]->getName(), animationName))
            return i;
    return -1;
}

void Body::stopAllAnimations() {
    for (SkeletalAnimation* a : animations)
        a->stop(true, false);
}

void Body::updateSphere() {
    if (graphicsObjects.empty()) {
        radius = 1.0f;
        return;
    }
    // Only the first object's lower corner counts. A corner of (-3, -4, 0) has length 5 and gives
    // a radius of about 3.57.
    const float* m = graphicsObjects[0]->getBounds()->min;
    radius = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) / 1.4f;
}
