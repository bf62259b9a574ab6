#pragma once

#include <vector>

class EventData;

// Turns the trigger scripts' interface requests (events 31 to 55) into named
// events for the Lua screens, once a tick, and reports the latent ones done
// as the event "OrderDone". It keeps no state: each tick it sees only the
// requests polled in that tick.
class MUiOrderProcessor {
public:
    // The results of "OrderDone" the screens answer with.
    enum { UIORD_SUCCESS = 0, UIORD_FAILED = 1, UIORD_INTERRUPTED = 4 };
    // Request codes, each the id of the event it answers.
    enum {
        ACTIVATE_UI_ELEMENT = 31,
        DEACTIVATE_UI_ELEMENT = 32,
        SET_OBJECTIVE = 38,
        FADE_SCREEN = 41,
        SHOW_CREDITS = 42,
        SHOW_WIDE_SCREEN = 43,
        HIDE_WIDE_SCREEN = 44,
        ACTIVATE_WITH_FADE = 45,
        DEACTIVATE_WITH_FADE = 46,
        LOADING_SCREEN = 47,
        COUNTDOWN = 48,
        DIPLOMACY_ANSWER_BUTTONS = 49
    };
    enum { ORDER_DONE_EVENT = 7 };
    // The UI elements of the scripts.
    enum {
        BATTLEVIEW = 0,
        BATTLEVIEW_HUD = 1,
        LOADING_SCREEN_ELEMENT = 9,
        COUNTDOWN_ELEMENT = 10,
        DIPLOMACY = 5
    };
    // Announcements, unit responses and simulation sounds.
    enum { MUTED_CATEGORIES = 26 };
    // The longest path a loading screen request posts.
    enum { MAX_PATH_CHARS = 511 };

    // The one processor, created on first use and kept; the first creation
    // registers the "UIORD_DONE" handler.
    static MUiOrderProcessor* Instance();
    MUiOrderProcessor(const MUiOrderProcessor&) = delete;
    MUiOrderProcessor& operator=(const MUiOrderProcessor&) = delete;

    // Publishes the result and request codes as Lua globals, and registers
    // the handler again (the reactor may have been emptied since).
    void RegisterLuaConstants();

    // One pass over the requests of this tick.
    void ProcessUiOrders();
    // Event 7 to every machine; nothing for request -1 or without listeners.
    void NotifyDone(int code, int result, int requestId);
    // The "UIORD_DONE"(code, result, requestId) handler.
    static void OnUiOrderDone(const std::vector<EventData>& args, void* user);

    // The picture and text paths of a loading screen request; false when a
    // value is not in its enumeration or a name is not a safe file name.
    static bool LoadingScreenPaths(int picture, int text, char* picturePath, char* textPath, unsigned size);

private:
    MUiOrderProcessor();
    void registerHandler();
    // Whether this machine reports a request that every machine serves:
    // in a network game only the host does.
    static bool reportsSharedRequests();
    static bool sharedRequest(int code);
};
