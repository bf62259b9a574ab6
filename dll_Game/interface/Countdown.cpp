/*
 * Keeps one countdown running from polled game events. A message for the local party fixes the end
 * as a tick, each update turns the ticks still to go back into whole seconds, and a new text goes
 * to Lua when that number changes. At zero the order processor gets the stored action id, and then
 * the display is taken down. There is a single set of fields, so a later message replaces a
 * countdown that is still running.
 */
#include "interface/Countdown.h"

#include "foundation/FormattedLine.h"
#include "foundation/IntConvert.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "interface/MGuiInfoCollector.h"
#include "interface/MUiOrderProcessor.h"
#include "script/Type.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <cstdio>
#include <vector>

namespace {

Framework* fw() {
    return Framework::framework;
}

// The name of a text value of the script language's text enumeration.
const char* textName(int value) {
    Type* texts = Type::getType(Type::TEXT);
    // Null covers both a text type that is not registered and a value without an element; the
    // caller handles the two alike.
    if (!texts)
        return nullptr;
    for (int i = 0; i < texts->elements.getSize(); ++i)
        if (texts->elements[i].value == value)
            return texts->elements[i].name;
    return nullptr;
}

} // namespace

Countdown* Countdown::Instance() {
    static Countdown countdown;
    return &countdown;
}

Countdown::Countdown() {
    // Registration is tried once, at the first Instance() call, so the framework and its messenger
    // have to exist by then.
    if (fw() && fw()->messenger)
        fw()->messenger->registerListener(EVENT_ID);
}

std::string Countdown::timeText(int seconds) {
    if (seconds < 0)
        seconds = 0;
    // Minutes are not wrapped into hours: 6000 seconds give "100:00".
    const int minutes = seconds / 60, rest = seconds % 60;
    char text[32];
    std::snprintf(text, sizeof text, "%s%d:%s%d", minutes < 10 ? "0" : "", minutes, rest < 10 ? "0" : "",
                  rest);
    return text;
}

void Countdown::processMessages() {
    Messenger* m = fw() ? fw()->messenger : nullptr;
    if (!m)
        return;
    const int n = m->pollEvent(EVENT_ID);
    // The messages are copied before any is handled, so the loop below does not depend on the
    // messenger's collection while it posts events.
    std::vector<Message> polled;
    const Collection<Message*>& results = m->getEventCollection();
    for (int k = 0; k < n && k < results.getSize(); ++k)
        polled.push_back(*results[k]);
    const int local = MsGUI::MGuiInfoCollector::Instance()->GetActivePlayerID();
    for (const Message& e : polled) {
        const Message::Parameter* w = e.parameters;
        if (w[1].getInt() != local)
            continue;
        const int seconds = w[2].getInt();
        const int now = fw()->getTickCount();
        active = true;
        secondsLeft = seconds;
        startTick = now;
        // A script's seconds may be any number: the tick saturates.
        const float length = fw()->getTickLength();
        // With a tick length of 0.05, 10 seconds end 200 ticks from now.
        endTick = IntConvert::toInt(length > 0.0f ? (double)seconds / length + now : (double)now);
        actionId = w[0].getInt();
        const char* name = textName(w[3].getInt());
        // Without a name the id is -1: no text is posted, but the countdown still runs and reports
        // its end.
        textId = name ? FormattedLine::get(name) : -1;
        refreshText();
        show();
    }
}

void Countdown::update() {
    if (!active)
        return;
    // The end tick may be saturated, so the difference is taken in double, where it cannot
    // overflow.
    const double left = ((double)endTick - fw()->getTickCount()) * fw()->getTickLength();
    const int seconds = IntConvert::toInt(left);
    if (seconds != secondsLeft) {
        secondsLeft = seconds;
        refreshText();
    }
    if (seconds <= 0) {
        active = false;
        MUiOrderProcessor::Instance()->NotifyDone(EVENT_ID, MUiOrderProcessor::UIORD_SUCCESS, actionId);
        stop();
    }
}

void Countdown::refreshText() {
    if (!active || textId < 0)
        return;
    const std::string time = timeText(secondsLeft);
    // The insert holds a bare pointer into the string, which therefore has to live until print
    // returns.
    const InsertedText insert = {'t', time.c_str()};
    char text[FormattedLine::TEXT_CHARS + 64];
    FormattedLine::print(text, sizeof text, textId, &insert, 1);
    gEventReactor.postEvent("countdown_update", EventData(LuaScript::EscapeString(text)));
}

void Countdown::show() {
    gEventReactor.postEvent("countdown_show", EventData(1.0));
}

void Countdown::stop() {
    gEventReactor.postEvent("countdown_show");
    active = false;
    textId = -1;
}
