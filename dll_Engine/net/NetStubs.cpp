/*
 * Defines Session's static members; the network log starts out null.
 */
#include "net/Session.h"

int Session::TickDelay = 1;
int Session::DELAY_IN_TURNS = 4;
NetLog* Session::netLog = nullptr;
