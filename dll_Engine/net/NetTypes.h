#pragma once

// Kinds of game search.
enum sfg_type { SFG_INTERNET = 0, SFG_LAN = 1 };

// Result of the online operations: 0 is success.
typedef int inetres_t;

enum {
    IRES_OK = 0,
    // Failure without a specific code.
    IRES_UNSPECIFIED = 1,
    // The service is temporarily unavailable.
    IRES_NO_BACKEND = 2,
};
