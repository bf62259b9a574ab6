/*
 * Lists sound files from the data folder first and then, once a world folder is set, from the
 * world, without sorting them afterwards.
 */
#include "scriptlib/types/TSound.h"

#include "framework/Framework.h"

#include <string>

void TSound::initEnumeration(const char*) {
    beginFileEnumeration("sounds", "resources/sounds");
    scanFolders("../data/resources/sounds", "", "ogg", true, EnumElement::DATA);
    const std::string world = Framework::framework ? Framework::framework->worldFolder : "";
    if (!world.empty())
        scanFolders((world + "/resources/sounds").c_str(), "", "ogg", true, EnumElement::WORLD);
}
