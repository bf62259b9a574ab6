#pragma once

struct EngineHooks;

// Makes the event reactor the console's sink: each console line is the event
// "console_output" with the level and the text, a clear is "console_clear".
void installConsoleSink(EngineHooks& hooks);
