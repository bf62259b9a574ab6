#pragma once

// The script functions the engine itself carries out.
//
// Each category file binds its handlers into the function table by name
// (after Func::init, before the game module binds its own): expressions and
// collections write their result and nothing else; instant and latent
// statements read their arguments from the interpreter's stack and hand
// control on with the steps of BuiltinSteps.h. Whatever the engine leaves
// unbound keeps failing with the table's "has no handler" message.

void bindEngineFuncs();

void bindExpressions();
void bindCollections();
void bindFlowControl();
void bindEventPosting();
void bindWaits();
void bindInterfaceOrders();
void bindEntityActions();
