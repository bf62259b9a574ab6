/*
 * Writes a catalogue of modifier, effect and weapon files, loads it, and gives tests short calls
 * for asking a modifier whether it applies and for reading what a ship was sent. The base
 * constructor has already set up the world and the parties, so this one adds files, then tables,
 * then texts. A test places ships with watched(), runs the base's ticks, and reads the outcome
 * from the recorder script or from the ship's message list.
 */
#pragma once

// The nineteen later modifier classes over files the test writes (with Fog
// for the damage order and "ironwill" and "stabilizer" under classes of
// their own), weapons named as the classes look them up, and a behaviour
// script on each ship that records the requests it is handed.
#include "ModifierFixture.h"
#include "ModifierRequests.h"

#include "flow/luafunctions/LuaFunctions.h"

#include <string>
#include <vector>

class CatalogueFixture : public ModifierFixture {
protected:
    CatalogueFixture() {
        // File name, class name, and the lines modifier() appends to its common head of category
        // 1, weightFactor 2 and lifetime 2. An empty third string leaves just that head. Rows may
        // share a class: ironwill and stabilizer are both Speed, told apart by file name.
        const char* const files[][3] = {
            {"breeder", "Breeder", "eatBlood 2\nbreederHP 30\n"},
            {"freezer", "Freezer", "freeze 4\neatBlood 2\n"},
            {"parasites", "Parasites", "damage 3\ncycleLength 1\n"},
            {"punisher", "Punisher",
             "movingDamage 4\nfiringDamage 6\nbaseDamage 2\ncycleLength 1\nsizeFactor 2\nfrequencyFactor "
             "3\n"},
            {"soften", "Soften", "damageAmount 4\nbleedingTime 1\n"},
            {"return", "Return",
             "damageTaken 40\ndamageReturned 50\nreactFreq 9\nreactSpeed 1 2\nreactLifetime 3 4\n"},
            {"hybernate", "Hybernate", "damagePercent 50\n"},
            {"embrace", "Embrace", "HP 40\n"},
            {"sacrifice", "Sacrifice", ""},
            {"obey", "Obey", ""},
            {"forbidden", "Forbidden", "amount 1\ntreshold 2\n"},
            {"petrifier", "Petrifier", "armorIncrease 30\n"},
            {"exchange", "Exchange", "activationTime 1\n"},
            {"intruder", "Intruder", ""},
            {"mirrorimage", "MirrorImage", "drainRate 10\n"},
            {"reconstruct", "Reconstruct", ""},
            {"genetherapy", "GeneTherapy", ""},
            {"placenta", "Placenta", ""},
            {"purify", "Purify", ""},
            {"fog", "Fog", "efficiency 50\nperceptionEffect 10\n"},
            {"ironwill", "Speed", "speedBoostAbs 1\nspeedBoostPercent 0\n"},
            {"stabilizer", "Speed", "speedBoostAbs 1\nspeedBoostPercent 0\n"},
        };
        for (const auto& f : files)
            modifier(f[0], f[1], f[2]);
        // One entry per event, so running() can tell by event bit which of them a state has
        // started.
        for (const char* name : {"breeder", "forbidden", "freezer", "obey", "sacrifice", "placenta"})
            effects(name, {"birth", "death", "destroy_target", "berserk"});
        writeArsenal();
        for (const char* w : {"breeder", "return", "freezer", "forbidden"})
            write(std::string("data/objects/weapons/") + w + ".wpn", weaponFile("laser", w, {}));
        // Comes after the last write, since the tables are built from these files; index() and
        // definition() depend on it.
        loadTables();
        // Each text becomes its own id, so a test can compare a refusal reason with the id instead
        // of with wording: TXT_GAME_TARGET_IS_DEAD reads back as that same string.
        for (const char* id : TEXTS)
            luafunctions::setGlobalText(id, id);
        // Kept out of TEXTS because it must be a format with two floating-point slots, price
        // before blood: 120 and 30 give "price 120, blood 30".
        luafunctions::setGlobalText("TXT_GAME_PRICE_FOR_THAT_IS", "price %.0f, blood %.0f");
    }
    // The texts are not members of the fixture, so they are blanked by hand here.
    ~CatalogueFixture() override {
        for (const char* id : TEXTS)
            luafunctions::setGlobalText(id, "");
        luafunctions::setGlobalText("TXT_GAME_PRICE_FOR_THAT_IS", "");
    }

    // A ship with a recording behaviour script.
    Ship* watched(int party, float x, float hp = 100.0f) {
        Ship* s = ship(party, x, 0.0f, hp);
        RequestRecorder::on(s->getEntity());
        return s;
    }
    // The cast is unchecked, so the ship must come from watched() or have had
    // RequestRecorder::on() called for it.
    static RequestRecorder* script(Ship* s) {
        return static_cast<RequestRecorder*>(s->getEntity()->getAIScript());
    }
    // A null caster is passed on as an empty Handle, which lets a test ask the question without an
    // owner; handle() itself would dereference it.
    int score(const char* name, Handle target, Ship* caster, char* reason) {
        return definition(name)->canApply(target, index(name), caster ? handle(caster) : Handle(), reason);
    }
    // The damage messages the ship got in the tick before the last one
    // (delay 0) or for this one (delay 1).
    std::vector<Message*> hits(Ship* s, int delay) { return due(s, Modifier::MSG_TAKE_DAMAGE, delay - 1); }
    // due() in the order the messages were sent (the list keeps the newest
    // of a tick first).
    std::vector<Message*> sent(Ship* s, int type) {
        // The vector holds pointers into the entity's own message list, not copies. For messages A
        // then B of one tick, due() gives B, A and the reversed copy A, B.
        std::vector<Message*> out = due(s, type);
        return std::vector<Message*>(out.rbegin(), out.rend());
    }
    // The order messages of this tick: their template order and first parameter word.
    std::vector<std::pair<int, int>> orders(Ship* s) {
        std::vector<std::pair<int, int>> out;
        // Going through sent() keeps the pairs in sending order, so a test can write its expected
        // list as a sequence.
        for (Message* m : sent(s, Modifier::MSG_ORDER))
            out.push_back({m->parameters[1].getInt(), m->parameters[2].getInt()});
        return out;
    }

    // Constructor and destructor both walk this array, so an id added here is set and blanked
    // without further changes.
    static constexpr const char* TEXTS[] = {"TXT_GAME_NO_TARGET",
                                            "TXT_GAME_NO_OWNER",
                                            "TXT_GAME_TARGET_IS_NOT_SHIP",
                                            "TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY",
                                            "TXT_GAME_TARGET_IS_DEAD",
                                            "TXT_GAME_TARGET_IS_ALIVE",
                                            "TXT_GAME_TARGET_IS_NOT_ORGANIC",
                                            "TXT_GAME_TARGET_IS_MOTHERSHIP",
                                            "TXT_GAME_TARGET_IS_STATION",
                                            "TXT_GAME_OWNER_IS_STATION",
                                            "TXT_GAME_TARGET_IS_UPGRADED_LABORATORY",
                                            "TXT_GAME_TARGET_IS_NOT_GROWNUP",
                                            "TXT_GAME_TARGET_IS_CARGO",
                                            "TXT_GAME_TARGET_IS_DECAYED_BEYOND_REPR",
                                            "TXT_GAME_TARGET_IS_NOT_A_FRIENDLY_UNIT",
                                            "TXT_GAME_TARGET_IS_IMAGE",
                                            "TXT_GAME_IMAGE_CANNOT_CREATE_ANOTHOR",
                                            "TXT_GAME_CANNOT_MIRROR_MOTHERSHIP",
                                            "TXT_GAME_CANNOT_MIRROR_STATION",
                                            "TXT_GAME_IS_MADE_OF_ICE",
                                            "TXT_GAME_IS_MADE_OF_STONE",
                                            "TXT_GAME_SHIP_HAS_MAXIMUM_HEALTH",
                                            "TXT_GAME_SHIP_HAS_NO_GENES",
                                            "TXT_GAME_YOU_DONT_HAVE_ENOUGH_BLOOD",
                                            "TXT_GAME_TARGET_IS_ALREADY_CLONING",
                                            "TXT_GAME_TARGET_CANNOT_CLONE",
                                            "TXT_GAME_MAINTENANCE_LIMIT_EXCEEDED",
                                            "TXT_GAME_TARGET_ALREADY_HAS_BREEDER",
                                            "TXT_GAME_TARGET_ALREADY_HAS_GENETHERAPY",
                                            "TXT_GAME_TARGET_ALREADY_HAS_PUNISHER",
                                            "TXT_GAME_TARGET_ALREADY_HAS_SACRIFICE"};
};
