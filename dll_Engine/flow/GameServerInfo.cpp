/*
 * Turns texts reported by a host into numbers, with a saturating decimal parser and a lookup of
 * game mode names.
 */
#include "flow/GameServerInfo.h"

#include <climits>

int GameFlow::GameServerInfo::parseInt(const char* text) {
    if (!text)
        return 0;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Checking after each digit keeps value within long long; "-99999999999" stops at
        // 2147483648 and returns INT_MIN.
        if (value > INT_MAX) {
            value = INT_MAX + (negative ? 1LL : 0LL);
            break;
        }
    }
    return negative ? int(-value) : int(value);
}

int GameFlow::GameServerInfo::parseGameMode(const char* text) {
    // The index is returned as the code, so the order must match the header's enum.
    static const char* const MODES[] = {"openwaiting",  "closedwaiting",     "closedplaying",
                                        "closedreplay", "closedsoundreplay", "migration"};
    for (int i = 0; text && i < int(sizeof MODES / sizeof MODES[0]); ++i)
        if (std::strcmp(text, MODES[i]) == 0)
            return i;
    return OTHER;
}
