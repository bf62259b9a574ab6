#pragma once

#include <cstdint>
#include <string>

class StateFields;
struct ModifierState;
class Field;
class FiredWeaponEffect;

// A modifier's state: its run, timers, work words and the effects it fired.
void modifierStateFields(StateFields& v, ModifierState& m);
// Fields as their last levelling left them, each with its kind, which a
// load must find the same. Blocks alike under one share key (a weapon's
// slot) cost the digest one hash.
void levelledFields(StateFields& v, Field* fields, int count, int32_t shareKey = -1);
// What one fired entry started, which stopping it ends; read, it is in use.
void firedRecordFields(StateFields& v, FiredWeaponEffect& f);

// What a later tick reads beyond what the save's other files place again,
// kept exactly in the save's "exact_state.txt" (written after the others,
// read once they are loaded): the random generator and, for every entity,
// its poses (previous, current and next, every sector), and what each party
// sees of it. The same field lists give the per-tick digest of the
// checksum and the dump that names a difference.
class ExactState {
public:
    static bool save(const char* dir);
    // A folder without the file, or with one of an older version, loads
    // without it (true, with a log line); a damaged file is the load error.
    static bool load(const char* dir);
    // Without loading anything: why the folder's file would be the load
    // error (cut or changed, of a later build), or "" when it loads or is
    // passed over.
    static std::string check(const char* dir);
    // Before the load makes its first skin: the skins it makes take keys
    // above every saved one, so that no made skin shares the key a loaded
    // one is given back (the tree keeps one skin a key); load then hands
    // out the saved match's next key again.
    static void beginLoad();
    // Makes again, with their ids, the entities the save kept that no set
    // places (the quakers of effects), before the load admits the new ones;
    // load then gives them their state.
    static void makeEntities(const char* dir);
    // Every record in the order a save writes them; the checksums of the
    // ticks played so far only with history (the save, not the per-tick
    // digest).
    static void walk(StateFields& fields, bool history = false);
    static uint64_t digest();
    static std::string dump();
    // The per-tick checksum of that tick keeps the dump of the moment it
    // computes (-1: none), for a person to compare two runs there.
    static int dumpTick;
    static std::string dumped;
};
