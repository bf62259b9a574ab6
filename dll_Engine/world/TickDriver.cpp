/*
 * Drives the closing steps of a tick through the framework: tick flushes, advances and then
 * counts. Each part that is absent is skipped by itself. update is not part of tick, so the caller
 * runs it separately.
 */
#include "world/TickDriver.h"

#include "framework/Framework.h"
#include "world/Messenger.h"
#include "world/World.h"

void (*TickDriver::advanceEngineState)() = nullptr;

void TickDriver::update(double budget) {
    if (Framework::framework && Framework::framework->world)
        Framework::framework->world->update(budget);
}

void TickDriver::flush(Interface* ui) {
    if (Framework::framework && Framework::framework->world)
        Framework::framework->world->flush();
    if (ui)
        ui->flush();
}

void TickDriver::advance(Interface* ui) {
    Framework* fw = Framework::framework;
    if (!fw)
        return;
    // What the tick shows, where someone watches: after the tick's phases
    // (and its checksum), before the states move on.
    if (fw->world && fw->presentation)
        fw->world->present();
    if (fw->world)
        fw->world->advance();
    // The hook starts as null, and until one is installed this step is left out.
    if (fw->engineState && advanceEngineState)
        advanceEngineState();
    if (ui)
        ui->advance();
    if (fw->messenger)
        fw->messenger->advance();
}

void TickDriver::tick(Interface* ui) {
    flush(ui);
    advance(ui);
    // Counted last, so the flush and advance steps still see the old number.
    if (Framework::framework)
        ++Framework::framework->tickCount;
}
