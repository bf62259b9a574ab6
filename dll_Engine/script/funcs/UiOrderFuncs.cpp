// Interface orders: announcements, videos and the interface requests scripts post.
#include "script/funcs/FuncRow.h"

#include "script/Func.h"
#include "script/events/EventRow.h"

#include <cstring>
#include <string>

namespace {

const FuncRow ROWS[] = {
    {152, "WaitGameToBeInitialized", 2, "VVoid", nullptr, "VInt state;", nullptr},
    {153, "PlayAVI", 2, "VVoid", "VString aviname;", "VInt state;", nullptr},
    {154, "AnnounceToParty", 2, "VVoid", "VString message; VParty party;", "VInt announcementId;", nullptr},
    {155, "AnnounceToAlliesOfParty", 2, "VVoid", "VString message; VParty party;", "VInt announcementId;",
     nullptr},
    {156, "AnnounceToAll", 2, "VVoid", "VString message;", "VInt announcementId;", nullptr},
    {157, "SayToParty", 2, "VVoid", "VString character; VText message; VParty party;", "VInt announcementId;",
     nullptr},
    {158, "SayToAlliesOfParty", 2, "VVoid", "VString character; VText message; VParty party;",
     "VInt announcementId;", nullptr},
    {159, "SayToAll", 2, "VVoid", "VString character; VText message;", "VInt announcementId;", nullptr},
};

} // namespace

void addUiOrderFuncs(FuncRowSink& sink) {
    sink.add(Func::UI_ORDER, ROWS, int(sizeof ROWS / sizeof ROWS[0]));
    // One order per interface request, 407 + k posting event 31 + k. The
    // request id is the posting action's own, so it is no parameter; the
    // orders that carry one wait for the interface's completion.
    static const char REQUEST_ID[] = "VInt requestId;";
    for (int k = 0; k < 25; ++k) {
        const EventRow* event = eventRow(31 + k);
        const char* params = event->data ? event->data : "";
        bool request = std::strncmp(params, REQUEST_ID, sizeof REQUEST_ID - 1) == 0;
        if (request)
            params += sizeof REQUEST_ID - 1;
        FuncRow row{407 + k,
                    event->name,
                    request ? Func::LATENT : Func::INSTANT,
                    "VVoid",
                    params,
                    nullptr,
                    sink.keep(std::string("to %: ") + event->description)};
        sink.add(Func::UI_ORDER, row);
    }
}
