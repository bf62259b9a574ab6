/*
 * Calls the binder of each handler category in turn.
 */
#include "script/builtins/Builtins.h"

void bindEngineFuncs() {
    bindExpressions();
    bindCollections();
    bindFlowControl();
    bindEventPosting();
    bindWaits();
    bindInterfaceOrders();
    bindEntityActions();
}
