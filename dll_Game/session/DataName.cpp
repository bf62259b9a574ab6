/*
 * Leaves the whole decision on a name to the file server's file name check.
 */
#include "session/DataName.h"

#include "foundation/FileServer.h"

bool isDataGivenName(const char* name) {
    return FileServer::isSafeFileName(name);
}
