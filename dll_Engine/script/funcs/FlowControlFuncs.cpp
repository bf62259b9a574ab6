// Flow control: waits, branches, jumps, spawning order and sequence control.
#include "script/funcs/FuncRow.h"

#include "script/Func.h"

namespace {

// WaitUntil, WheneverBecomesTrue and While take their condition as late, because it is tested
// again while the action goes on; a While on a count below 5 sees each new count. If and IfElse
// decide once and take a plain VBool. A lone ";" is an empty list: WaitSync, of kind 2, has it for
// its locals, where ForceSync, of kind 1, has null.
const FuncRow ROWS[] = {
    {0, "WaitUntil", 2, "VVoid", "late(VBool, condition, ;);", ";", nullptr},
    {1, "WheneverBecomesTrue", 2, "VVoid", "late(VBool, condition, ;);", "VBool satisfied;", nullptr},
    {2, "Tact", 2, "VVoid", "VFloat period; VInt numLoops;", "VInt prevTriggerTime; VInt count;", nullptr},
    {3, "While", 1, "VVoid", "late(VBool, condition, ;);", nullptr, nullptr},
    {4, "If", 1, "VVoid", "VBool condition;", nullptr, nullptr},
    {5, "IfElse", 1, "VVoid", "VBool condition;", nullptr, nullptr},
    {6, "Jump", 1, "VVoid", "VAction destinationAction;", nullptr, nullptr},
    {7, "StopAction", 1, "VVoid", "VAction targetAction;", nullptr, nullptr},
    {8, "Delay", 2, "VVoid", "VFloat duration;", "VInt timeLeft;", nullptr},
    {21, "WaitAction", 2, "VVoid", "VAction anotherAction;", ";", nullptr},
    {22, "PlaySequence", 2, "VVoid", "VSequence sequence;", "VEntity sequenceHandle;", nullptr},
    {23, "EndSequence", 1, "VVoid", ";", nullptr, nullptr},
    {24, "EndScope", 1, "VVoid", ";", nullptr, nullptr},
    {28, "ForceSync", 1, "VVoid", ";", nullptr, nullptr},
    {29, "WaitSync", 2, "VVoid", ";", ";", nullptr},
    {118, "ExclusiveBegin", 2, "VVoid", ";", ";", nullptr},
    {119, "ExclusiveTry", 1, "VVoid", ";", nullptr, nullptr},
    {120, "ExclusiveEnd", 1, "VVoid", ";", nullptr, nullptr},
};

} // namespace

void addFlowControlFuncs(FuncRowSink& sink) {
    // ROWS must stay an array for this division to give its 18 rows; a pointer would not.
    sink.add(Func::FLOW_CONTROL, ROWS, int(sizeof ROWS / sizeof ROWS[0]));
}
