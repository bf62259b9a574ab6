#include "core/TParty.h"

#include "framework/Framework.h"
#include "core/PartyTable.h"

#include <string>

void TParty::initEnumeration(const char*) {
    denseIds = true;
    beginFileEnumeration("parties", "parties");
    std::string world = Framework::framework ? Framework::framework->worldFolder : "";
    // Without a world there is no folder to scan (nor one to create).
    if (!world.empty())
        scanFolders((world + "/parties").c_str(), "", "party", true, EnumElement::WORLD);
    externTable = PartyTable::forEnumeration();
}
