/*
 * Holds the single observer block, built with null hooks on first use.
 */
#include "core/MatchObserver.h"

MatchObserver& matchObserver() {
    static MatchObserver observer;
    return observer;
}
