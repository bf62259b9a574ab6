#pragma once

// Kinds of game search.
// 0 and 1 search the internet or the local network, 2 stops; 3 and 4 look
// for games in migration on the internet or the local network.
enum sfg_type {
    SFG_INTERNET = 0,
    SFG_LAN = 1,
    SFG_NONE = 2,
    SFG_MIGRATION_INTERNET = 3,
    SFG_MIGRATION_LAN = 4
};

// Result of the online operations: 0 is success.
typedef int inetres_t;

enum {
    IRES_OK = 0,
    // Failure without a specific code.
    IRES_UNSPECIFIED = 1,
    // The service is temporarily unavailable.
    IRES_NO_BACKEND = 2,
    IRES_EMAIL_FORMAT_ERROR = 3,
    IRES_EMAIL_NOT_FOUND = 4,
    IRES_NOT_IMPLEMENTED = 5,
    // Not connected, or the chat connection failed.
    IRES_NOT_CONNECTED = 6,
    IRES_CHAT_LISTUSERS_ERROR = 7,
    // Wrong password, also the failed login of a profile.
    IRES_WRONG_PASSWORD = 8,
    IRES_LOCAL_MAC_NOT_FOUND = 10,
    IRES_REMOTE_MAC_NOT_FOUND = 11,
    IRES_PATCH_CHECK_PROBLEM = 12,
    // The user cancelled a blocking operation.
    IRES_CANCELED = 13,
    // A blocking operation was started while another one runs.
    IRES_NO_RECURSION = 14,
    IRES_EMAIL_EXISTS = 15,
    IRES_SERVER_ERROR = 16,
    IRES_NETWORK_ERROR = 22,
    IRES_NO_BACKEND_PERMANENT = 23,
    IRES_NO_MEMORY = 24,
    IRES_BAD_PARAMETER = 25,
    // The hosting report failed to start.
    IRES_QR2INIT = 27,
    // No acceptable chat nick, or the chat refused the nick.
    IRES_CHAT_NICK = 29,
    IRES_TIMEOUT = 31,
    // 0x10000 + code: an account-service error without a mapping.
    IRES_ACCOUNT_ERROR_BASE = 0x10000,
    // 0x20000 + code: a failed HTTP transfer.
    IRES_HTTP_ERROR_BASE = 0x20000,
    // The code of a user-requested account disconnect.
    IRES_ACCOUNT_USER_DISCONNECT = 0x10007,
};

// The name of a result ("IRES_OK"), null for a value without one.
const char* inetresName(inetres_t result);
