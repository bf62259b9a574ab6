/*
 * Fills the element lists of the reference types that stand for files, scanning the shared data
 * folder, the current world's folder or both. beginFileEnumeration has to run first: it sets up
 * the list and the folder, and the scan then adds what it finds to that list. The text argument is
 * ignored throughout, as nothing inline is parsed here.
 */
#include "script/values/FileReferenceTypes.h"

#include "framework/Framework.h"
#include "script/FolderListing.h"

#include <string>
#include <vector>

namespace {

// The test for a null framework lets an enumeration be started before a Framework exists.
std::string world() {
    return Framework::framework ? Framework::framework->worldFolder : "";
}

} // namespace

void TSequence::initEnumeration(const char*) {
    beginFileEnumeration("sequences", "sequences");
    scanFolders((world() + "/sequences").c_str(), "", "seq", true, EnumElement::WORLD);
}

void TSet::initEnumeration(const char*) {
    beginFileEnumeration("sets", "sets");
    scanFolders((world() + "/sets").c_str(), "", "set", true, EnumElement::WORLD);
}

// Blueprints lie in the same folder as sets; only the extension "blp" and the separate list name
// keep the two types apart.
void TSetBlueprint::initEnumeration(const char*) {
    beginFileEnumeration("blueprints", "sets");
    scanFolders((world() + "/sets").c_str(), "", "blp", true, EnumElement::WORLD);
}

// Sorting has to come last, because it can only order elements that both scans have already added.
void TPrototype::initEnumeration(const char*) {
    beginFileEnumeration("prototypes", "objects/entities");
    scanFolders("../data/objects/entities", "", "ent", true, EnumElement::DATA);
    scanFolders((world() + "/objects/entities").c_str(), "", "ent", true, EnumElement::WORLD);
    sortByExistence();
}

void TSkeletalAnimation::initEnumeration(const char*) {
    beginFileEnumeration("skelanims", "resources/bodies");
    scanFolders("../data/resources/bodies", "", "anim", true, EnumElement::DATA);
}

void TMeshAnimation::initEnumeration(const char*) {
    beginFileEnumeration("meshanims", "resources/bodies");
    scanFolders("../data/resources/bodies", "", "manim", true, EnumElement::DATA);
}

void TPicture::initEnumeration(const char*) {
    beginFileEnumeration("pictures", "resources/textures/interface/pictures");
    // The path is built from the folder member, so this line depends on the call above having set
    // it.
    scanFolders((std::string("../data/") + folder).c_str(), "", "dds", true, EnumElement::DATA);
}

void TText::initEnumeration(const char*) {
    beginFileEnumeration("texts", "texts");
    scanFolders("../data/texts", "", "txt", true, EnumElement::DATA);
    scanFolders((world() + "/texts").c_str(), "", "txt", true, EnumElement::WORLD);
}

void TLuaScript::initEnumeration(const char*) {
    beginFileEnumeration("script", "script");
    scanFolders("../data/script", "", "lua", true, EnumElement::DATA);
    scanFolders((world() + "/script").c_str(), "", "lua", true, EnumElement::WORLD);
}

void TTrajectory::initEnumeration(const char*) {
    beginFileEnumeration("trajectories", "trajectories");
    scanFolders((world() + "/trajectories").c_str(), "", "trj", true, EnumElement::WORLD);
}

void TBackground::initEnumeration(const char*) {
    beginFileEnumeration("backgrounds", "resources/bodies/backgrounds");
    // A background is a folder, not a file with an extension, so this loop takes the place of
    // scanFolders. Plain files in the listing are passed over.
    for (const FileEntry& entry : listFolderSorted("../data/resources/bodies/backgrounds/*"))
        if (entry.isFolder())
            addElementToEnumeration(-1, entry.name, EnumElement::DATA, "");
}
