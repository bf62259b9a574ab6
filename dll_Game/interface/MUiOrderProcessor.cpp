/*
 * Carries the trigger scripts' interface requests to the Lua screens and their answers back.
 * ProcessUiOrders polls one event id after another, skips requests addressed to another player and
 * posts the rest to the event reactor under the names the screens know. A request that a script
 * waits for has an id in parameter 0, which travels with the posted event; the screen returns it
 * in "UIORD_DONE", and OnUiOrderDone passes it to NotifyDone, which raises the event the script
 * waits for. Loading screens are the exception, as the pass answers them itself.
 */
#include "interface/MUiOrderProcessor.h"

#include "foundation/FileServer.h"
#include "foundation/IntConvert.h"
#include "framework/Framework.h"
#include "lua/EventData.h"
#include "lua/EventReactor.h"
#include "lua/LuaScript.h"
#include "sound/SoundManager.h"
#include "gui/MCursor.h"
#include "interface/MGuiInfoCollector.h"
#include "net/ClientSession.h"
#include "script/EnumTable.h"
#include "script/Type.h"
#include "interface/Countdown.h"
#include "world/Message.h"
#include "world/Messenger.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Null before the framework exists; poll then yields no events and NotifyDone does nothing.
Messenger* messenger() {
    return Framework::framework ? Framework::framework->messenger : nullptr;
}

// The polled events of one id, copied: posting may not disturb the result.
std::vector<Message> poll(int id) {
    std::vector<Message> out;
    Messenger* m = messenger();
    if (!m)
        return out;
    const int n = m->pollEvent(id);
    const Collection<Message*>& results = m->getEventCollection();
    // Bounded by the returned count and by the collection's size, so a mismatch between them
    // cannot read past the end.
    for (int k = 0; k < n && k < results.getSize(); ++k)
        out.push_back(*results[k]);
    return out;
}

void mute(bool on) {
    if (Framework::framework && Framework::framework->soundManager)
        Framework::framework->soundManager->muteCategories(MUiOrderProcessor::MUTED_CATEGORIES, on);
}

// The screen event of a UI element 0 to 9.
const char* const ELEMENT_EVENTS[] = {"SHOW_BATTLEVIEW",
                                      "SHOW_HUD",
                                      "ENABLE_INGAME_CAMERA",
                                      "ENABLE_INGAME_CAMERA_PAN",
                                      "SHOW_LABORATORY",
                                      "SHOW_DIPLOMACY_ROOM",
                                      "SHOW_DIPLOMACY_ANSWER_BUTTONS",
                                      "SHOW_STAR_MAP",
                                      "ENABLE_STARMAP_HYPERJUMP",
                                      "SHOW_LOADING_SCREEN"};

// The name of the element of that value, or null.
const char* elementName(int typeId, int value, const char** folder) {
    // The folder is written only when the element is found, so callers start it at null and test
    // the name first.
    Type* type = Type::getType(typeId);
    if (!type)
        return nullptr;
    const int i = type->elements.findIndex(value, false);
    if (i < 0)
        return nullptr;
    *folder = type->folder;
    return type->elements[i].name;
}

// Folders of the script types are authored; they may hold sub-folders but
// never climb out.
bool safeFolder(const char* folder) {
    return folder && !std::strstr(folder, "..") && folder[0] != '/' && !std::strchr(folder, ':');
}

} // namespace

MUiOrderProcessor* MUiOrderProcessor::Instance() {
    // Never deleted, so the pointer handed to the reactor as user data stays valid for the whole
    // run.
    static MUiOrderProcessor* processor = new MUiOrderProcessor();
    return processor;
}

MUiOrderProcessor::MUiOrderProcessor() {
    registerHandler();
}

void MUiOrderProcessor::registerHandler() {
    // Removing the handler first lets this run repeatedly without a second entry, which would
    // report each finished request twice.
    gEventReactor.unregisterHandler("UIORD_DONE", &MUiOrderProcessor::OnUiOrderDone);
    gEventReactor.registerHandler("UIORD_DONE", &MUiOrderProcessor::OnUiOrderDone, this);
}

void MUiOrderProcessor::RegisterLuaConstants() {
    static const struct {
        const char* name;
        int value;
    } constants[] = {{"UIORD_SUCCESS", UIORD_SUCCESS},
                     {"UIORD_FAILED", UIORD_FAILED},
                     {"UIORD_INTERRUPTED", UIORD_INTERRUPTED},
                     {"UIORD_FadeScreen", FADE_SCREEN},
                     {"UIORD_ShowCredits", SHOW_CREDITS},
                     {"UIORD_SHOWWIDESCREEN", SHOW_WIDE_SCREEN},
                     {"UIORD_HIDEWIDESCREEN", HIDE_WIDE_SCREEN},
                     {"UIORD_ACTIVATEUIELEMENTWITHFADE", ACTIVATE_WITH_FADE},
                     {"UIORD_DEACTIVATEUIELEMENTWITHFADE", DEACTIVATE_WITH_FADE}};
    // The globals need a Lua state, but the handler is registered again even without one.
    if (GlobalScript.GetState())
        for (const auto& c : constants) {
            GlobalScript.PushNumber(c.value);
            GlobalScript.SetGlobal(c.name);
        }
    registerHandler();
}

void MUiOrderProcessor::NotifyDone(int code, int result, int requestId) {
    Messenger* m = messenger();
    // A request id of -1 means that no script waits for the answer.
    if (requestId == -1 || !m || !m->hasListeners(ORDER_DONE_EVENT))
        return;
    // Only the first three values carry the answer; the remaining slots are filled with -1.
    const int32_t data[] = {code, result, requestId, -1, -1, -1, -1};
    // The waiting trigger script runs on every machine.
    m->generateEvent(ORDER_DONE_EVENT, data, true);
}

bool MUiOrderProcessor::sharedRequest(int code) {
    // These are the codes ProcessUiOrders serves without comparing a player id, so every machine's
    // screen answers them. Fades and loading screens go to one player, whose own machine must
    // report. A new request served for everybody belongs in this list, or each machine would send
    // its own report.
    return code == SHOW_CREDITS || code == SHOW_WIDE_SCREEN || code == HIDE_WIDE_SCREEN ||
           code == ACTIVATE_WITH_FADE || code == DEACTIVATE_WITH_FADE;
}

bool MUiOrderProcessor::reportsSharedRequests() {
    const ClientSession* session = Framework::framework ? Framework::framework->session : nullptr;
    // Without a session there is no other machine to report, so this one does.
    return !session || session->isHosting();
}

void MUiOrderProcessor::OnUiOrderDone(const std::vector<EventData>& args, void* user) {
    // The reactor hands over all seven; the unused ones are empty.
    std::size_t given = 0;
    // Counts the leading filled arguments; a gap ends the count, so code, result and request id
    // must all be present.
    while (given < args.size() && args[given].getType() != EventData::NONE)
        ++given;
    if (given < 3)
        return;
    int v[3];
    // An argument that is not a number counts as 0. The call (42, 0, 17) thus reports the credits
    // of request 17 as a success, on the host or without a session; a client drops it because 42
    // is shared.
    for (int k = 0; k < 3; ++k)
        // A screen may pass any number: it saturates.
        v[k] = args[k].getType() == EventData::NUMBER ? IntConvert::toInt(double(args[k])) : 0;
    // Every machine plays these; one report reaches them all.
    if (sharedRequest(v[0]) && !reportsSharedRequests())
        return;
    MUiOrderProcessor* self = user ? static_cast<MUiOrderProcessor*>(user) : Instance();
    self->NotifyDone(v[0], v[1], v[2]);
}

// Looks up both values in their script enumerations and builds the paths from the element names
// and the folders of the types. Both buffers must hold size characters, and they stay unwritten
// when the result is false.
bool MUiOrderProcessor::LoadingScreenPaths(int picture, int text, char* picturePath, char* textPath,
                                           unsigned size) {
    const char* pictureFolder = nullptr;
    const char* textFolder = nullptr;
    const char* pictureName = elementName(Type::PICTURE, picture, &pictureFolder);
    const char* textName = elementName(Type::TEXT, text, &textFolder);
    const char* world = Framework::framework ? Framework::framework->worldName : "";
    // The names may come from a downloaded world.
    if (!pictureName || !textName || !FileServer::isSafeFileName(pictureName) ||
        !FileServer::isSafeFileName(textName) || !FileServer::isSafeFileName(world) ||
        !safeFolder(pictureFolder) || !safeFolder(textFolder))
        return false;
    // A folder "gui/maps" and a name "intro" give "../data/gui/maps/intro.dds". The text is looked
    // up under the current world instead.
    std::snprintf(picturePath, size, "../data/%s/%s.dds", pictureFolder, pictureName);
    std::snprintf(textPath, size, "../worlds/%s/%s/%s.txt", world, textFolder, textName);
    return true;
}

void MUiOrderProcessor::ProcessUiOrders() {
    // Read once, so that the whole pass compares its requests with the same player.
    const int local = MsGUI::MGuiInfoCollector::Instance()->GetActivePlayerID();
    for (const Message& e : poll(DIPLOMACY_ANSWER_BUTTONS)) {
        if (e.parameters[0].getInt() != local)
            continue;
        // The answer buttons need a pointer, so the cursor is freed and shown before they appear.
        if (::globalCursor) {
            ::globalCursor->SetCursorMoving(1);
            ::globalCursor->ShowCursor(1);
        }
        gEventReactor.postEvent("SHOW_DIPLOMACY_ANSWER_BUTTONS", EventData(1));
    }
    for (const Message& e : poll(ACTIVATE_UI_ELEMENT)) {
        const int element = e.parameters[1].getInt();
        if (e.parameters[0].getInt() != local)
            continue;
        // The countdown's value 10 has no entry in ELEMENT_EVENTS, so it must be taken out before
        // the range test that protects the index.
        if (element == COUNTDOWN_ELEMENT) {
            Countdown::Instance()->show();
            continue;
        }
        if (element < 0 || element > LOADING_SCREEN_ELEMENT)
            continue;
        // Opening the diplomacy room mutes the categories, and only activating the battle view
        // lifts that here; deactivating the room leaves them muted.
        if (element == BATTLEVIEW)
            mute(false);
        else if (element == DIPLOMACY)
            mute(true);
        if (element == BATTLEVIEW_HUD)
            gEventReactor.postEvent(ELEMENT_EVENTS[element], EventData(1), EventData(1));
        else
            gEventReactor.postEvent(ELEMENT_EVENTS[element], EventData(1));
    }
    for (const Message& e : poll(DEACTIVATE_UI_ELEMENT)) {
        const int element = e.parameters[1].getInt();
        if (e.parameters[0].getInt() != local)
            continue;
        // Hiding uses the same event name as showing, but without arguments, and that is how the
        // screens tell the two apart.
        if (element == COUNTDOWN_ELEMENT)
            Countdown::Instance()->stop();
        else if (element >= 0 && element <= LOADING_SCREEN_ELEMENT)
            gEventReactor.postEvent(ELEMENT_EVENTS[element]);
    }
    // Not compared with the local player: the credits run on every machine, with the request id as
    // the only argument.
    for (const Message& e : poll(SHOW_CREDITS))
        gEventReactor.postEvent("ESHOW_CREDITS", EventData(e.parameters[0].getInt()));
    for (const Message& e : poll(FADE_SCREEN)) {
        if (e.parameters[1].getInt() != local)
            continue;
        float lightness = e.parameters[2].getFloat();
        // A NaN fails both tests and is taken as black.
        lightness = lightness > 1.0f ? 1.0f : lightness >= 0.0f ? lightness : 0.0f;
        // The request id goes first here, while the wide screen and element fade events carry it
        // last. The screens read arguments by position, so the order must be kept.
        gEventReactor.postEvent("UIORD_FadeScreen", EventData(e.parameters[0].getInt()),
                                EventData(double(e.parameters[3].getFloat())), EventData(double(lightness)));
    }
    for (const Message& e : poll(SET_OBJECTIVE)) {
        char text[257];
        // The text lies as raw bytes from parameter 1 onward. A text that fills all 256 bytes has
        // no terminator, hence the extra byte set to 0 below.
        std::memcpy(text, &e.parameters[1], 256);
        text[256] = 0;
        if (text[0])
            gEventReactor.postEvent("show_sticky_note", EventData(1), EventData(text));
        else
            gEventReactor.postEvent("show_sticky_note");
    }
    for (const Message& e : poll(LOADING_SCREEN)) {
        if (e.parameters[1].getInt() != local)
            continue;
        char picture[MAX_PATH_CHARS + 1];
        char text[MAX_PATH_CHARS + 1];
        const int requestId = e.parameters[0].getInt();
        if (!LoadingScreenPaths(e.parameters[2].getInt(), e.parameters[3].getInt(), picture, text,
                                sizeof picture)) {
            // Answered at once, so that a script waiting on a request with unusable values is not
            // left hanging.
            NotifyDone(LOADING_SCREEN, UIORD_FAILED, requestId);
            continue;
        }
        gEventReactor.postEvent("UIORD_LoadingScreen", EventData(picture), EventData(text));
        // Success means that the event was posted, not that the screen has finished.
        NotifyDone(LOADING_SCREEN, UIORD_SUCCESS, requestId);
    }
    for (const Message& e : poll(SHOW_WIDE_SCREEN)) {
        const Message::Parameter* w = e.parameters;
        // Parameters 2 to 4 pass as numbers, parameter 5 is reduced to 1 or 0, and the request id
        // comes last for the screen to send back.
        gEventReactor.postEvent("UIORD_ShowWideScreen", EventData(double(w[2].getFloat())),
                                EventData(double(w[3].getFloat())), EventData(double(w[4].getFloat())),
                                EventData(w[5].getInt() ? 1 : 0), EventData(w[0].getInt()));
    }
    for (const Message& e : poll(HIDE_WIDE_SCREEN))
        gEventReactor.postEvent("UIORD_HideWideScreen", EventData(double(e.parameters[2].getFloat())),
                                EventData(e.parameters[0].getInt()));
    // Activations are posted before deactivations, so when one tick holds both, the deactivation
    // is the later event.
    for (int code : {int(ACTIVATE_WITH_FADE), int(DEACTIVATE_WITH_FADE)})
        for (const Message& e : poll(code)) {
            // Only the HUD has fade events; requests for other elements are passed over.
            if (e.parameters[2].getInt() != BATTLEVIEW_HUD)
                continue;
            gEventReactor.postEvent(code == ACTIVATE_WITH_FADE ? "UIORD_ActivateUIElementWithFade"
                                                               : "UIORD_DeactivateUIElementWithFade",
                                    EventData(double(e.parameters[3].getFloat())),
                                    EventData(e.parameters[0].getInt()));
        }
    // Comes after the element requests, so a countdown shown or stopped in this pass is updated in
    // its new state.
    Countdown::Instance()->processMessages();
    Countdown::Instance()->update();
}
