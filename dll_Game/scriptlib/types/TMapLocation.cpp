/*
 * Lists map locations by scanning one folder of the current world, with no shared data folder
 * beside it.
 */
#include "scriptlib/types/TMapLocation.h"

#include "framework/Framework.h"

#include <string>

void TMapLocation::initEnumeration(const char*) {
    beginFileEnumeration("maplocations", "locations");
    const std::string world = Framework::framework ? Framework::framework->worldFolder : "";
    scanFolders((world + "/locations").c_str(), "", "ml", true, EnumElement::WORLD);
}
