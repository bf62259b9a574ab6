#pragma once

// The one rule for names that come from world data (a downloaded world's
// folder, party, faction and background names, description files) and
// become parts of paths: a single name that stays inside its folder.
bool isDataGivenName(const char* name);
