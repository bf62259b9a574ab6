#pragma once

// Kinds of game search.
enum sfg_type { SFG_INTERNET = 0, SFG_LAN = 1 };

// Result of the online operations: 0 is success.
typedef int inetres_t;
