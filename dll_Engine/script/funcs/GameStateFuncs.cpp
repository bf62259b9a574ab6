// Game state: music, map locations, saves and the player commands scripts post.
#include "script/funcs/FuncRow.h"

#include "script/Func.h"
#include "script/events/EventRow.h"

namespace {

// Rows of kind 0 return a value, those of kinds 1 and 2 are VVoid. Only kind 2 has a locals text,
// even if it is the empty ";" of UnlockWorld. The order of the rows carries no id, so each one
// states its own.
const FuncRow ROWS[] = {
    {26, "Log", 1, "VVoid", "VString text;", nullptr, nullptr},
    {27, "CachePrototypes", 1, "VVoid", "collection(VPrototype, 1) prototypes;", nullptr, nullptr},
    {30, "GameOver", 1, "VVoid", ";", nullptr, nullptr},
    {93, "GameTime", 0, "VFloat", ";", nullptr, nullptr},
    {109, "AutoSaveGame", 1, "VVoid", "VString name;", nullptr, nullptr},
    {110, "SetBackground", 1, "VVoid", "VBackground background;", nullptr, nullptr},
    {111, "ExecuteLuaScript", 1, "VVoid", "VLuaScript luaScript;", nullptr, nullptr},
    {112, "FlushMemory", 1, "VVoid", ";", nullptr, nullptr},
    {115, "FadeInMusic", 2, "VVoid", "VSound sound; VFloat targetVolume; VFloat fadeDuration; VBool loop;",
     "VFloat currentFade;", nullptr},
    {116, "FadeOutMusic", 2, "VVoid", "VFloat fadeDuration;", "VFloat currentFade;", nullptr},
    {117, "MusicVolume", 2, "VVoid", "VFloat volume; VFloat fadeDuration;", "VFloat time; VFloat step;",
     nullptr},
    {122, "UnlockWorld", 2, "VVoid", "VString worldName;", ";", nullptr},
    {126, "SetMapLocationState", 1, "VVoid",
     "VMapLocation location; VMapLocationStatus status; VText description;", nullptr, nullptr},
    {127, "SetMapLocationStatus", 1, "VVoid", "VMapLocation location; VMapLocationStatus status;", nullptr,
     nullptr},
    {128, "SetMapLocationDescription", 1, "VVoid", "VMapLocation location; VText description;", nullptr,
     nullptr},
    {129, "SetCurrentMapLocation", 1, "VVoid", "VMapLocation newLocation;", nullptr, nullptr},
    {180, "IsMapLocationCurrent", 0, "VBool", "VMapLocation location;", nullptr, nullptr},
    {181, "CurrentMapLocation", 0, "VMapLocation", ";", nullptr, nullptr},
    {182, "PreviousMapLocation", 0, "VMapLocation", ";", nullptr, nullptr},
    {183, "Skipping", 0, "VBool", ";", nullptr, nullptr},
    {184, "CurrentObjective", 0, "VString", ";", nullptr, nullptr},
};

} // namespace

// Adds 46 rows in all: the 21 written above, then 25 derived from the event table.
void addGameStateFuncs(FuncRowSink& sink) {
    sink.add(Func::GAME_STATE, ROWS, int(sizeof ROWS / sizeof ROWS[0]));
    // One posting function per player command, 432 + k posting event 56 + k;
    // latent, since the post goes out on the next tick.
    for (int k = 0; k < 25; ++k) {
        // k runs from 0 to 24, so events 56 to 80 become functions 432 to 456. Each of those
        // events needs a row, since eventRow answers null for an unknown id and the result is read
        // at once.
        const EventRow* event = eventRow(56 + k);
        // The event's data text serves as the parameter list, so changing it in the event table
        // also changes what scripts pass here.
        FuncRow row{432 + k, event->name, Func::LATENT, "VVoid", event->data, nullptr, nullptr};
        // The sink copies the row, but its name and data still point at the event table's texts.
        sink.add(Func::GAME_STATE, row);
    }
}
