// Cinematics: speech, animation, looks and moods.
#include "script/funcs/FuncRow.h"

#include "script/Func.h"

namespace {

// Rows of kind 2 carry a locals text and rows of kind 1 pass null there: Say keeps five values,
// from startTick to playingSound, and SetMood none. Ids are spread over the category tables, so
// some gaps here are filled elsewhere, such as 115 to 117 in game state and 118 to 120 in flow
// control.
const FuncRow ROWS[] = {
    {17, "StopSkeletalAnimation", 1, "VVoid", "collection(VEntity, 1) group;", nullptr, nullptr},
    {18, "MeshAnimation", 2, "VVoid", "VMeshAnimation animation; collection(VEntity, 1) group;",
     "collection(VInt, 1) animIds;", nullptr},
    {108, "WaitDiplomaticAnswer", 2, "VVoid", "VDiplomaticAnswerStyle buttonStyle;", "VInt state;", nullptr},
    {113, "Say", 2, "VVoid", "VCharacter speaker; VText speech;",
     "VInt startTick; VInt endTick; VBool hasWav; VInt protoSound; VPlayingSound playingSound;", nullptr},
    {114, "SkeletalAnimation", 2, "VVoid", "VSkeletalAnimation animation; collection(VEntity, 1) group;",
     "collection(VEntity, 1) animated; collection(VInt, 1) animIds;", nullptr},
    {121, "Morph", 2, "VVoid", "VCharacter speaker; VMorphDirection direction;",
     "VInt startTick; VCharacter morpherEnt;", nullptr},
    {123, "LookAtEntity", 1, "VVoid", "VCharacter watcher; VEntity target;", nullptr, nullptr},
    {124, "LookAtLocation", 1, "VVoid", "VCharacter watcher; VPoint location;", nullptr, nullptr},
    {125, "SetMood", 1, "VVoid", "VCharacter character; VMeshAnimation mood;", nullptr, nullptr},
};

} // namespace

void addCinematicFuncs(FuncRowSink& sink) {
    // The count, 9 here, comes from the array itself and follows when a row is added.
    sink.add(Func::CINEMATIC, ROWS, int(sizeof ROWS / sizeof ROWS[0]));
}
