/*
 * Turns weapon and modifier text files into table entries. Each reader takes a short header line
 * by line, then hands the same open file to the weapon or modifier definition loader for
 * everything that follows. The header is read by position, so the order of the calls is the file
 * format. Only the first line is put back when its keyword is missing; a later line with another
 * keyword is used up and its field keeps its default. Icons and fonts come from managers that may
 * be absent, and then stay empty or null.
 */
#include "core/AttributeFiles.h"

#include "drivers/ISystem.h"
#include "platform/MessageBox.h"
#include "core/CreateByClass.h"
#include "core/Modifier.h"
#include "foundation/CfgVar.h"
#include "foundation/Config.h"
#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "graphics/FontManager.h"
#include "graphics/ITextureManager.h"
#include "script/Type.h"
#include "core/NameText.h"
#include "foundation/TextCut.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const MODIFIER_CAPTION = "Error loading modifier";

// Tokenizes the line from its start on each call, so a caller that wants the next word makes its
// own LineTokens and skips the keyword again.
bool firstTokenIs(const char* line, const char* keyword) {
    LineTokens tokens(line, File::LINE_SIZE);
    return LineTokens::sameNoCase(tokens.next(), keyword);
}

// The text after the keyword's first separator, as "name" and "tooltip"
// lines give it.
const char* afterKeyword(const char* line, bool skipBlanks) {
    // Steps over one separator only; further blanks stay in the text unless skipBlanks is set. A
    // line with nothing after its keyword gives an empty string, because the terminator is never
    // passed. The result points into line and is valid no longer than it.
    while (*line == ' ' || *line == '\t')
        ++line;
    while (*line && !LineTokens::isSeparator(*line))
        ++line;
    if (*line)
        ++line;
    if (skipBlanks)
        while (*line == ' ' || *line == '\t')
            ++line;
    return line;
}

// "icon <local|global> <file.ext>": the icon under root's icon folder.
void readIcon(const char* line, const char* kindFolder, ResourceHandle<ITexture>& icon) {
    LineTokens tokens(line, File::LINE_SIZE);
    if (!LineTokens::sameNoCase(tokens.next(), "icon"))
        return;
    // A word other than local or global leaves the icon as it was.
    const char* rootWord = tokens.next();
    std::string root;
    if (LineTokens::sameNoCase(rootWord, "local"))
        root = Framework::framework ? Framework::framework->worldFolder : "";
    else if (LineTokens::sameNoCase(rootWord, "global"))
        root = "../data";
    else
        return;
    const char* file = tokens.next();
    if (!file)
        return;
    std::string name = file;
    std::string extension;
    // Cuts at the first dot and drops everything from a second one: "beam.tga.old" becomes name
    // "beam" and extension "tga".
    std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
        extension = name.substr(dot + 1);
        name.erase(dot);
        std::size_t second = extension.find('.');
        if (second != std::string::npos)
            extension.erase(second);
    }
    // For example, "icon global beam.tga" with the folder "weapons" loads
    // "../data/resources/textures/interface/icons/weapons/beam.tga".
    std::string path =
        root + "/resources/textures/interface/icons/" + kindFolder + "/" + name + "." + extension;
    icon = AttributeFiles::loadIcon(path.c_str());
}

// The raw tooltip text of a "tooltip" line, formatted into the buffer.
void readTooltip(const char* line, char* raw, std::size_t rawSize, TextBuffer& tooltip) {
    if (!firstTokenIs(line, "tooltip"))
        return;
    // The tooltip is formatted from this copy, so text cut to rawSize is cut in both forms. Blanks
    // after the first separator are kept.
    TextCut::copy(raw, rawSize, afterKeyword(line, false));
    // Without a game flow the font size is left alone and formatTooltip supplies the line size if
    // the buffer has none.
    if (Framework::framework && Framework::framework->gameFlow) {
        tooltip.setFontSize(1.0f);
        tooltip.setLineSize(1024);
    }
    AttributeFiles::formatTooltip(tooltip, raw);
}

void report(const char* format, const char* text) {
    char message[600];
    std::snprintf(message, sizeof message, format, text ? text : "");
    ISystem::showMsgBox(message, MODIFIER_CAPTION, MB_OK | MB_ICONERROR);
}

} // namespace

namespace AttributeFiles {

ResourceHandle<ITexture> loadIcon(const char* path) {
    if (!ITextureManager::manager)
        return ResourceHandle<ITexture>();
    return ITextureManager::manager->load(path, true, true);
}

void formatTooltip(TextBuffer& tooltip, const char* text) {
    const Font* font = nullptr;
    CfgVar* fontName = Framework::framework && Framework::framework->config
                           ? Framework::framework->config->get("tooltipFont")
                           : nullptr;
    // The font stays null without a framework, a config, the variable or a font manager, and the
    // text is then formatted with that null font.
    if (fontName && FontManager::manager)
        font = FontManager::manager->getResource(FontManager::manager->create(fontName->getString()));
    // a buffer without a width would put every word on a line of its own
    if (tooltip.getLineSize() <= 0)
        tooltip.setLineSize(1024);
    tooltip.fromFormattedString(text ? text : "", font);
}

// Keeps the fire effect's name aside while the rest of the file is read, and resolves it to a
// number last.
bool readWeapon(Attribute::WeaponInfo& info, const char* path) {
    File file(path, File::READ, File::TEXT);
    std::string fireEffect;
    const char* line = file.getLine(false);
    if (line && firstTokenIs(line, "fireEffect")) {
        LineTokens tokens(line, File::LINE_SIZE);
        tokens.next();
        const char* name = tokens.next();
        fireEffect = name ? name : "";
    } else if (line) {
        // without its fire effect the weapon never fires; the line is read as the next one
        file.ungetLine();
    }
    if ((line = file.getLine(false)))
        readIcon(line, "weapons", info.icons[0]);
    if ((line = file.getLine(false)) && firstTokenIs(line, "name"))
        TextCut::copy(info.displayName, sizeof info.displayName, afterKeyword(line, true));
    if ((line = file.getLine(false)))
        readTooltip(line, info.rawTooltip, sizeof info.rawTooltip, info.tooltip);
    // Reading goes on from the line after the tooltip, so the four header reads must come first.
    info.definition.load(&file, Weapon::DEFINITION_MODE);
    info.fireEffect = -1;
    Type* effects = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    if (!fireEffect.empty() && effects) {
        // Elements are looked up with their folder: "fireEffect beam" searches for "weapon/beam".
        // The element's value is stored, not its index, and -1 remains when nothing is found.
        std::string element = "weapon/" + fireEffect;
        int index = effects->elements.findIndex(element.c_str(), true);
        if (index >= 0)
            info.fireEffect = effects->elements[index].value;
    }
    return true;
}

// A missing or unknown class is reported at once, but the header is still read, so the entry has
// its name, icon and tooltip even when the result is false.
bool readModifier(Attribute::ModifierInfo& info, const char* path) {
    File file(path, File::READ, File::TEXT);
    const char* line = file.getLine(false);
    if (line && firstTokenIs(line, "class")) {
        LineTokens tokens(line, File::LINE_SIZE);
        tokens.next();
        TextCut::copy(info.className, sizeof info.className, tokens.next());
        info.modifier = static_cast<Modifier*>(createByClass(info.className, Modifier::BASE_CLASS, nullptr));
        if (!info.modifier)
            report("Cannot load modifier %s", info.className);
    } else {
        report("Missing class name in file: %s", path);
        if (line)
            file.ungetLine();
    }
    if ((line = file.getLine(false)) && firstTokenIs(line, "displayName")) {
        LineTokens tokens(line, File::LINE_SIZE);
        tokens.next();
        TextCut::copy(info.displayName, sizeof info.displayName, tokens.next());
    }
    if ((line = file.getLine(false)))
        readIcon(line, "modifiers", info.icons[0]);
    if ((line = file.getLine(false)))
        readTooltip(line, info.rawTooltip, sizeof info.rawTooltip, info.tooltip);
    // The name is made from the file name; no line in the file sets it.
    TextCut::copy(info.name, sizeof info.name, NameText::beautify(NameText::baseName(path).c_str()).c_str());
    // The null test must come first, since the definition is read by the modifier object itself.
    if (!info.modifier || !info.modifier->loadDefinition(&file, LOAD_VALUES))
        return false;
    info.modifier->levelAndModify(-1);
    return true;
}

} // namespace AttributeFiles
