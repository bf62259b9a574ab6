// Building a type's enumeration from ".ids" files, folder scans and explicit
// additions, and rebuilding the world's enumerations.
#include "script/Type.h"

#include "foundation/File.h"
#include "platform/FileEntry.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "script/ExternTable.h"
#include "script/FolderListing.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns the names a script may use for a type into numbered elements. Ids come first from ".ids"
// text, then folder scans mark the listed names that have a file as present and append new names
// under a free id, so a listed id outlives a rescan; saving writes ids and names back. Dense
// tables are padded with placeholders so that an id can serve as an index, while the others keep
// found elements ahead of merely listed ones. Type::initEnumerations runs this for many types at
// once and may then load their extern tables, which are keyed by element index.
const char* worldFolder() {
    return Framework::framework ? Framework::framework->worldFolder : "";
}

// A null root selects the world folder and a null name becomes empty text, as std::string must not
// be built from null. Root "../data" and name "abc" give "../data/ids/abc.ids".
std::string idsPath(const char* idsName, const char* root) {
    return std::string(root ? root : worldFolder()) + "/ids/" + (idsName ? idsName : "") + ".ids";
}

// An element name is written back into a ".ids" line and must read back
// the same: not empty, and no line ends or other control characters (a
// lone carriage return would be taken off or end the line); tabs read back.
bool readsBack(const char* name) {
    if (!name || !*name)
        return false;
    // Bytes are compared as unsigned: with a signed char, a byte from 0x80 up would be negative,
    // count as below 0x20 and refuse every accented or UTF-8 name.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        if ((*p < 0x20 && *p != '\t') || *p == 0x7f)
            return false;
    return true;
}

// Reports and returns; the caller itself must skip the line or leave.
void error(const std::string& text) {
    ISystem::showMsgBox(text.c_str(), "ERROR", MB_OK);
}

// A folder tree deeper than this is a loop of links, not data.
const int MAX_SCAN_DEPTH = 32;

// Recurses with prefix holding the path below the starting folder. A file "small/a.tga" there
// becomes "small/a" with keepPrefix and "a" without it; in the second case equal base names from
// different subfolders meet in one element.
void scan(Type& type, const std::string& folder, const std::string& prefix, const char* extension,
          bool keepPrefix, EnumElement::Layer layer, int depth) {
    // Only inside the game: before the world folder is set a world's folder
    // names one at the filesystem's root, which is neither read nor made.
    if (!FileServer::isInsideGameFolders(folder.c_str()))
        return;
    FileServer& server = FileServer::instance();
    if (!server.filePathExists(folder.c_str()))
        ISystem::createDirectory(folder.c_str());
    // New names take free ids in the order they are met, so the listing's order decides their
    // numbers; an unsorted listing could number the same files differently.
    for (const FileEntry& entry : listFolderSorted((folder + "/*").c_str())) {
        if (entry.isFolder()) {
            if (depth < MAX_SCAN_DEPTH)
                scan(type, folder + "/" + entry.name, prefix.empty() ? entry.name : prefix + "/" + entry.name,
                     extension, keepPrefix, layer, depth + 1);
            continue;
        }
        const char* ext = File::getFileExt(entry.name);
        if (!ext || !LineTokens::sameNoCase(ext, extension))
            continue;
        // ext points just behind the dot. For "ship.tga" it is at index 5, so 5 - 1 = 4 characters
        // are kept: "ship".
        std::string base(entry.name, std::size_t(ext - 1 - entry.name));
        std::string elementName = !prefix.empty() && keepPrefix ? prefix + "/" + base : base;
        // The value -1 keeps the id of a listed name and picks a free one for a new name. The
        // extension goes in as the file spells it, since the comparison above ignores case and
        // file names are later rebuilt from it.
        type.addElementToEnumeration(-1, elementName.c_str(), layer, ext);
    }
}

} // namespace

// Must run before the folder scan, so that scanned files find their listed ids instead of drawing
// new ones. The clear is needed because loadEnumTable appends.
void Type::beginFileEnumeration(const char* idsName, const char* elementFolder) {
    elements.clear();
    loadEnumTable(idsName, nullptr);
    std::snprintf(folder, sizeof folder, "%s", elementFolder);
}

// Splits into two lists and refills the table, which keeps the order inside each group. Positions
// change while values stay, so this suits tables searched by value, not dense ones, where the
// position stands for the id.
void Type::sortByExistence() {
    std::vector<EnumElement> present;
    std::vector<EnumElement> others;
    for (int i = 0; i < elements.getSize(); ++i)
        (elements[i].state == EnumElement::PRESENT ? present : others).push_back(elements[i]);
    elements.clear();
    for (const EnumElement& e : present)
        elements.add(e);
    for (const EnumElement& e : others)
        elements.add(e);
}

// Each line is an id, one separator and a name that may itself contain spaces. A missing file
// leaves the table as it was, without a message; a refused line is reported and reading goes on.
void Type::loadEnumTable(const char* idsName, const char* root) {
    std::string path = idsPath(idsName, root);
    // Before a world folder is set the path would lead out of the game.
    if (!FileServer::isInsideGameFolders(path.c_str()) || !File::exists(path.c_str()))
        return;
    File file;
    if (!file.open(path.c_str(), File::READ, File::TEXT)) {
        error(std::string(name) + ": Could not load enum table");
        return;
    }
    while (const char* line = file.getLine()) {
        const char* p = line;
        while (*p && LineTokens::isSeparator(*p))
            ++p;
        const char* end = p;
        while (*end && !LineTokens::isSeparator(*end))
            ++end;
        if (end == p)
            continue;
        // Clamping matters where long is wider than int: 3000000000 becomes INT32_MAX instead of
        // wrapping to a negative id. Text without leading digits reads as 0.
        const long number = std::strtol(std::string(p, end).c_str(), nullptr, 10);
        const int value = number < INT32_MIN ? INT32_MIN : number > INT32_MAX ? INT32_MAX : int(number);
        // The name is the rest of the line after the one separator.
        const char* elementName = *end ? end + 1 : end;
        if (!*elementName)
            continue;
        if (!readsBack(elementName)) {
            error(path + "(" + std::to_string(file.getLineNumber()) + "): enumeration name refused");
            continue;
        }
        if (denseIds) {
            // A dense table grows to its largest id: bound what a file may ask.
            if (value < 0 || value > MAX_DENSE_ID) {
                error(path + "(" + std::to_string(file.getLineNumber()) + "): enumeration id " +
                      std::to_string(value) + " is outside 0.." + std::to_string(int(MAX_DENSE_ID)));
                continue;
            }
            // With 3 elements and value 6, placeholders 3, 4 and 5 are added, so the new element
            // lands at index 6.
            while (elements.getSize() < value)
                elements.addPlaceholder(elements.getSize());
        }
        EnumElement e;
        e.setName(elementName);
        e.value = value;
        // Known by name but not yet found on disk: addElementToEnumeration later fills in the
        // layer and sets PRESENT.
        e.layer = EnumElement::NONE;
        e.state = EnumElement::LISTED;
        // An id listed after a larger one fills its placeholder, so that the
        // element of value v stays at index v.
        if (denseIds && value < elements.getSize() && elements[value].isPlaceholder())
            elements[value] = e;
        else
            elements.add(e);
    }
}

void Type::saveEnumTable(const char* idsName, const char* root) {
    std::string path = idsPath(idsName, root);
    if (!FileServer::isInsideGameFolders(path.c_str()))
        return;
    File file;
    if (!file.open(path.c_str(), File::WRITE, File::TEXT)) {
        error(std::string(name) + ": Could not create enum table file");
        return;
    }
    // Layer, state and extension are not written, as a scan finds them again. Placeholders are
    // left out because loading recreates them from the gaps between ids.
    for (int i = 0; i < elements.getSize(); ++i)
        if (!elements[i].isPlaceholder())
            file.printf("%d %s\n", elements[i].value, elements[i].name);
}

void Type::scanFolders(const char* folderPath, const char* prefix, const char* extension, bool keepPrefix,
                       EnumElement::Layer layer) {
    scan(*this, folderPath ? folderPath : "", prefix ? prefix : "", extension ? extension : "", keepPrefix,
         layer, 0);
}

// Looks for the name first, ignoring case. A match keeps its id and is marked present; otherwise a
// new element is made, with a free id when value is -1.
void Type::addElementToEnumeration(int value, const char* elementName, EnumElement::Layer layer,
                                   const char* extension) {
    if (!elementName)
        return;
    if (!readsBack(elementName)) {
        error(std::string(name) + ": enumeration name refused");
        return;
    }
    // Index of the first element not present, which is where the found group ends in a table that
    // is not dense.
    int firstAbsent = -1;
    for (int i = 0; i < elements.getSize(); ++i) {
        EnumElement& e = elements[i];
        if (denseIds && e.isPlaceholder())
            continue;
        if (firstAbsent < 0 && e.state != EnumElement::PRESENT)
            firstAbsent = i;
        // A listed prototype also matches by its name without the path, so "a/b" in the table is
        // found by "b".
        bool match = LineTokens::sameNoCase(e.name, elementName) ||
                     (id == PROTOTYPE && LineTokens::sameNoCase(withoutPath(e.name), elementName));
        if (!match)
            continue;
        // The first find sets the layer and a find in a different layer makes it BOTH. A differing
        // explicit id is reported when the layer is the same; the element keeps its old id.
        if (e.layer == EnumElement::NONE) {
            e.layer = layer;
        } else if (e.layer != layer) {
            e.layer = EnumElement::BOTH;
        } else if (value != -1 && value != e.value) {
            error("Name conflict in enumeration\nCould not add element");
        }
        e.state = EnumElement::PRESENT;
        if (extension)
            e.setExtension(extension);
        if (!denseIds && firstAbsent >= 0 && firstAbsent < i) {
            // Present elements stay ahead of the listed ones, in found order.
            EnumElement moved = e;
            // The copy comes first because remove(i) takes away what e refers to. firstAbsent lies
            // before i, so removal does not shift it: with A present and B, C listed, finding C
            // gives A, C, B.
            elements.remove(i);
            elements.insert(firstAbsent, moved);
        }
        return;
    }
    if (value == -1)
        value = findFreeIdInEnumeration();
    EnumElement added;
    added.setName(elementName);
    added.value = value;
    added.layer = layer;
    added.state = EnumElement::PRESENT;
    added.setExtension(extension);
    if (denseIds) {
        if (value < 0 || value > MAX_DENSE_ID) {
            error(std::string(name) + ": enumeration id " + std::to_string(value) + " is outside 0.." +
                  std::to_string(int(MAX_DENSE_ID)));
            return;
        }
        while (elements.getSize() < value)
            elements.addPlaceholder(elements.getSize());
        // After padding the table holds at least value elements. An equal size means the slot is
        // new; a larger one means it exists, as a placeholder or as an element that is now
        // replaced.
        if (elements.getSize() == value)
            elements.add(added);
        else
            elements[value] = added;
    } else if (firstAbsent >= 0) {
        elements.insert(firstAbsent, added);
    } else {
        elements.add(added);
    }
}

void Type::removeElementFromEnumeration(int value) {
    for (int i = 0; i < elements.getSize(); ++i) {
        if (elements[i].value != value)
            continue;
        // Taking a dense element out would shift all later ones off their ids, so its slot becomes
        // a placeholder, and the id counts as free again.
        if (denseIds)
            elements[i].state = EnumElement::PLACEHOLDER;
        else
            elements.remove(i);
        return;
    }
}

// Value, state and position stay, so anything that refers to the element by id still finds it. An
// unknown old name changes nothing.
void Type::renameEnumElement(const char* oldName, const char* newName) {
    int i = elements.findIndex(oldName, true);
    if (i >= 0)
        elements[i].setName(newName);
}

int Type::findFreeIdInEnumeration() const {
    if (!denseIds) {
        // Starting at -1 gives an empty table the id 0. Gaps are not reused here: ids 0, 1 and 5
        // give 6.
        int largest = -1;
        for (int i = 0; i < elements.getSize(); ++i)
            if (elements[i].value > largest)
                largest = elements[i].value;
        if (largest < INT32_MAX)
            return largest + 1;
    }
    // Dense, or the largest id is taken: the first free value from 0; some
    // value up to the element count always is.
    std::vector<bool> held(std::size_t(elements.getSize()) + 1, false);
    for (int i = 0; i < elements.getSize(); ++i) {
        const int v = elements[i].value;
        if (!elements[i].isPlaceholder() && v >= 0 && v < int(held.size()))
            held[std::size_t(v)] = true;
    }
    // Ends within the vector: n elements can mark at most n of its n + 1 slots. Values 0, 1 and 3
    // make four slots, and slot 2 is the answer.
    int v = 0;
    while (held[std::size_t(v)])
        ++v;
    return v;
}

// A bad index yields empty text, and a path that does not fit is cut. DATA ignores root; every
// other layer, BOTH included, uses root or the world folder.
void Type::getEnumElementFileName(int index, char* out, int outSize, EnumElement::Layer layer,
                                  const char* root) const {
    if (outSize <= 0)
        return;
    out[0] = 0;
    if (index < 0 || index >= elements.getSize())
        return;
    const char* base = layer != EnumElement::DATA ? (root ? root : worldFolder()) : "../data";
    std::snprintf(out, std::size_t(outSize), "%s/%s/%s.%s", base, folder, elements[index].name,
                  elements[index].extension);
}

bool Type::initEnumerations(bool loadExtern, int count, const int* ids) {
    std::vector<Type*> listed;
    if (count > 0 && ids) {
        for (int i = 0; i < count; ++i)
            if (Type* t = getType(ids[i]))
                listed.push_back(t);
    } else {
        // The inline enumerations are never rebuilt.
        for (Type* t : types) {
            if (!t || t->id == ENUM)
                continue;
            // Skips the types below ENUM: their elements come from the text Type::init passes
            // once, whereas the rebuild below passes null.
            Type* parent = getType(t->parentId);
            if (parent && parent->inheritsFrom(ENUM))
                continue;
            listed.push_back(t);
        }
    }
    for (Type* t : listed) {
        t->initEnumeration(nullptr);
        // Resources have no files: every listed element counts as present.
        if (t->inheritsFrom(RESOURCE))
            for (int i = 0; i < t->elements.getSize(); ++i)
                if (!t->elements[i].isPlaceholder())
                    t->elements[i].state = EnumElement::PRESENT;
    }
    // A separate pass, so that all listed enumerations are rebuilt before the first object loads.
    if (loadExtern) {
        for (Type* t : listed) {
            if (!t->externTable)
                continue;
            // Objects are loaded under the element's index, which a rebuild may have given to
            // another element, so the old ones go first. Reordering the elements later would break
            // the same link.
            t->externTable->clear();
            for (int i = 0; i < t->elements.getSize(); ++i)
                if (t->elements[i].state == EnumElement::PRESENT)
                    t->externTable->load(i, t->elements[i].layer);
        }
    }
    return true;
}
