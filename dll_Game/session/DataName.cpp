#include "session/DataName.h"

#include "foundation/SafeName.h"

bool isDataGivenName(const char* name) {
    return isSafeName(name);
}
