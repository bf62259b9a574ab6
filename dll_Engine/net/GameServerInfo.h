#pragma once

// One game server of a search. Least form.
struct GameServerInfo {
    char name[64] = {};
};
