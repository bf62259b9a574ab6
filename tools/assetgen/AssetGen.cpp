/*
 * Runs each asset writer in turn on one shared Output, then writes a list of the files it
 * recorded.
 */
#include "AssetGen.h"

#include "BattleArt.h"
#include "Bodies.h"
#include "EffectArt.h"
#include "Fonts.h"
#include "GuiSkins.h"
#include "Interface.h"
#include "Sounds.h"
#include "Textures.h"

#include <string>

bool generateAssets(Output& out) {
    textures::writeAll(out);
    interfaceart::writeAll(out);
    battleart::writeAll(out);
    guiskins::writeAll(out);
    bodies::writeAll(out);
    effectart::writeAll(out);
    sounds::writeAll(out);
    // Held until the end, so a font failure still leaves the list written.
    bool fontsOk = fonts::writeAll(out);
    // The list of what was made: the build's check compares these files.
    std::string list;
    // Read before the list is written, so the list does not name itself.
    for (const std::string& f : out.written())
        list += f + "\n";
    out.write("data/generated.txt", list);
    return fontsOk && out.ok();
}
