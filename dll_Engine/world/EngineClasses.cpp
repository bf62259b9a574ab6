#include "world/EngineClasses.h"

void registerEngineClasses() {}
void unregisterEngineClasses() {}
