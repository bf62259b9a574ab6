/*
 * Keeps registry-like keys and values in one text file per hive. An operation takes the hive's
 * lock, parses the whole file into a map and works on that copy; a change is written to a new file
 * that is renamed over the old one. Nothing is cached between calls, so a change must hold its
 * lock from load to save, or it could undo what another process wrote in between. Lookups use
 * normalised lower-case paths, while the first spelling goes back to the file.
 */
#include "platform/RegistryStore.h"

#include "platform/FileSystem.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

struct Entry {
    std::string name;
    RegistryStore::Value value;
};

// An empty name marks an entry that operator[] has just made; parse and createKey rely on that to
// recognise a new key.
struct Key {
    std::string name;          // as first written
    std::vector<Entry> values; // in the order written
};

using Hive = std::map<std::string, Key>; // by lower-case key path

std::string lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        c = (char)tolower((unsigned char)c);
    return out;
}

// The key's value of that name (compared without regard to case), or null.
Entry* findValue(Key& key, const std::string& name) {
    // The result points into key.values, so adding or erasing a value makes it invalid.
    std::string n = lower(name);
    for (Entry& e : key.values)
        if (lower(e.name) == n)
            return &e;
    return nullptr;
}

// Key paths use '\'; a '/' from data means the same, and no empty parts.
std::string normalKey(const char* key) {
    // "/Control Panel//Mouse/" becomes "Control Panel\Mouse"; null gives the empty path.
    std::string out;
    for (const char* c = key ? key : ""; *c; ++c) {
        if ((unsigned char)*c < 0x20)
            continue; // a line end would break the hive file
        char ch = *c == '/' ? '\\' : *c;
        if (ch == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += ch;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

std::string hivePath(HKEY hive) {
    return RegistryStore::folder() + (hive == HKEY_LOCAL_MACHINE ? "/HKLM.reg" : "/HKCU.reg");
}

// Keeps each entry on one line, which parse needs because it splits at line ends before it looks
// at quotes. unquote reverses it.
std::string escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reads a quoted text at s[i] (i at the opening quote); false when malformed.
bool unquote(const std::string& s, size_t& i, std::string& out) {
    if (i >= s.size() || s[i] != '"')
        return false;
    out.clear();
    for (++i; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            // Leaves i just past the closing quote, where parse expects the '='.
            ++i;
            return true;
        }
        if (c == '\\' && i + 1 < s.size()) {
            char n = s[++i];
            // An unlisted escape yields the character itself, which is how an escaped quote or
            // backslash is read back.
            out += n == 'n' ? '\n' : n == 'r' ? '\r' : n == 't' ? '\t' : n;
        } else {
            out += c;
        }
    }
    return false;
}

// A broken or foreign line is skipped, never trusted.
Hive parse(FILE* f) {
    Hive hive;
    Key* current = nullptr;
    std::string line;
    int c;
    auto handle = [&](const std::string& l) {
        if (l.size() >= 2 && l[0] == '[' && l.back() == ']') {
            std::string name = normalKey(l.substr(1, l.size() - 2).c_str());
            // Sections whose names differ only in case merge into one key under the first
            // spelling.
            Key& k = hive[lower(name)];
            if (k.name.empty())
                k.name = name;
            current = &k;
            return;
        }
        size_t i = 0;
        Entry e;
        if (!current || !unquote(l, i, e.name) || i >= l.size() || l[i] != '=')
            return;
        std::string rest = l.substr(i + 1);
        if (rest.compare(0, 3, "sz:") == 0) {
            size_t j = 3;
            if (!unquote(rest, j, e.value.text))
                return;
            e.value.type = RegistryStore::TEXT;
        } else if (rest.compare(0, 6, "dword:") == 0) {
            char* end = nullptr;
            unsigned long v = strtoul(rest.c_str() + 6, &end, 16);
            // No digits, trailing characters or more than 32 bits drop the entry, so dword:1g is
            // skipped whole rather than read as 1.
            if (end == rest.c_str() + 6 || *end || v > 0xFFFFFFFFul)
                return;
            e.value.type = RegistryStore::NUMBER;
            e.value.number = (uint32_t)v;
        } else {
            return;
        }
        // The last of several equal names wins but keeps the first one's place, so names stay
        // unique within a key.
        if (Entry* old = findValue(*current, e.name))
            *old = e;
        else
            current->values.push_back(e);
    };
    while ((c = fgetc(f)) != EOF) {
        if (c == '\n') {
            handle(line);
            line.clear();
        } else if (c != '\r') {
            line += (char)c;
        }
    }
    // A last line without a line end still counts.
    if (!line.empty())
        handle(line);
    return hive;
}

// Holds the hive's lock file for the lifetime of the object.
class HiveLock {
public:
    // The lock is on a file of its own because save replaces the hive file: a lock on the replaced
    // file would not hold back a process that opens the new one. Readers share it, a writer waits
    // for everyone. Only a writer creates the folder, as a reader without one simply finds an
    // empty hive.
    HiveLock(HKEY hive, bool exclusive) {
        std::string dir = RegistryStore::folder();
        if (exclusive)
            platform::createDirectories(dir.c_str());
        fd = open((hivePath(hive) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            flock(fd, exclusive ? LOCK_EX : LOCK_SH);
    }
    ~HiveLock() {
        if (fd >= 0) {
            flock(fd, LOCK_UN);
            close(fd);
        }
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int fd = -1;
};

// A hive with no file yet reads as empty, so a first run needs no setup.
Hive load(HKEY hive) {
    FILE* f = fopen(hivePath(hive).c_str(), "rb");
    if (!f)
        return Hive();
    Hive h = parse(f);
    fclose(f);
    return h;
}

bool save(HKEY hive, const Hive& h) {
    std::string path = hivePath(hive);
    // Written beside the old file so that rename stays within one filesystem and swaps it in one
    // step; a reader gets the old hive or the new one, never half of each.
    std::string tmp = path + ".new";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    for (const auto& [lowerName, key] : h) {
        fprintf(f, "[%s]\n", key.name.c_str());
        for (const Entry& e : key.values) {
            if (e.value.type == RegistryStore::TEXT)
                fprintf(f, "\"%s\"=sz:\"%s\"\n", escape(e.name).c_str(), escape(e.value.text).c_str());
            else
                fprintf(f, "\"%s\"=dword:%08x\n", escape(e.name).c_str(), (unsigned)e.value.number);
        }
    }
    // The data must be on disk before the rename, or a crash could leave the hive's name on an
    // incomplete file.
    bool ok = fflush(f) == 0 && fsync(fileno(f)) == 0;
    // fclose stands first so that the file is closed even when ok is already false.
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

// Does not create the key: under an unknown one it fails and writes nothing, so createKey comes
// first. The whole Value is replaced, so a number can take the place of a text.
bool setValue(HKEY hive, const char* key, const char* name, const RegistryStore::Value& v) {
    HiveLock lock(hive, true);
    Hive h = load(hive);
    auto it = h.find(lower(normalKey(key)));
    if (it == h.end())
        return false;
    std::string n = name ? name : "";
    if (Entry* e = findValue(it->second, n))
        e->value = v;
    else
        it->second.values.push_back(Entry{n, v});
    return save(hive, h);
}

} // namespace

std::string RegistryStore::folder() {
    const char* xdg = getenv("XDG_CONFIG_HOME");
    // A relative path is ignored, as the XDG convention asks, and the home folder is used.
    if (xdg && *xdg == '/')
        return std::string(xdg) + "/vextral";
    const char* home = getenv("HOME");
    if (!home || !*home) {
        const passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : "/tmp";
    }
    return std::string(home) + "/.config/vextral";
}

bool RegistryStore::keyExists(HKEY hive, const char* key) {
    HiveLock lock(hive, false);
    Hive h = load(hive);
    return h.count(lower(normalKey(key))) != 0;
}

bool RegistryStore::createKey(HKEY hive, const char* key) {
    std::string k = normalKey(key);
    if (k.empty())
        return true; // the hive's root always exists
    HiveLock lock(hive, true);
    Hive h = load(hive);
    bool added = false;
    // Every parent exists too, as in the registry.
    for (size_t i = 0; i <= k.size(); ++i) {
        if (i == k.size() || k[i] == '\\') {
            // For "A\B\C" this takes "A", "A\B" and "A\B\C" in turn; the end of the text closes
            // the last part.
            std::string part = k.substr(0, i);
            Key& entry = h[lower(part)];
            if (entry.name.empty()) {
                entry.name = part;
                added = true;
            }
        }
    }
    // The file is rewritten only when some part of the path was new.
    return !added || save(hive, h);
}

bool RegistryStore::getValue(HKEY hive, const char* key, const char* name, Value& out) {
    out = Value();
    HiveLock lock(hive, false);
    Hive h = load(hive);
    auto it = h.find(lower(normalKey(key)));
    if (it == h.end())
        return false;
    const Entry* e = findValue(it->second, name ? name : "");
    if (!e)
        return false;
    out = e->value;
    return true;
}

bool RegistryStore::setText(HKEY hive, const char* key, const char* name, const char* text) {
    Value v;
    v.type = TEXT;
    v.text = text ? text : "";
    return setValue(hive, key, name, v);
}

bool RegistryStore::setNumber(HKEY hive, const char* key, const char* name, uint32_t number) {
    Value v;
    v.type = NUMBER;
    v.number = number;
    return setValue(hive, key, name, v);
}

bool RegistryStore::deleteValue(HKEY hive, const char* key, const char* name) {
    HiveLock lock(hive, true);
    Hive h = load(hive);
    auto it = h.find(lower(normalKey(key)));
    if (it == h.end())
        return false;
    std::vector<Entry>& values = it->second.values;
    Entry* e = findValue(it->second, name ? name : "");
    if (!e)
        return false;
    // The pointer's distance from the start of the storage is the index to erase. The other values
    // keep their order, and a key left without values stays.
    values.erase(values.begin() + (e - values.data()));
    return save(hive, h);
}
