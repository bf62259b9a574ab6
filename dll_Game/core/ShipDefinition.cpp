/*
 * Fills a Ship from its line-based definition text. loadDefinition walks the lines in a fixed
 * order through DefinitionLines, which remembers the current line and whether the input has ended,
 * so long runs of reads can be checked once at the end of a block. Early sections feed later ones:
 * the technology and category choose the panels and material constants, and the panels share one
 * running count. A product list may ask the world for other prototypes, so the names being defined
 * are kept on a shared stack that breaks cycles. Bad names are mostly reported and skipped, while
 * a missing line makes the load return false.
 */
#include "core/Ship.h"

#include "drivers/ISystem.h"
#include "foundation/File.h"
#include "foundation/FileServer.h"
#include "foundation/LineTokens.h"
#include "framework/Framework.h"
#include "sound/SoundManager.h"
#include "platform/MessageBox.h"
#include "script/Type.h"
#include "core/AttributeFiles.h"
#include "core/DNA.h"
#include "foundation/TextCut.h"
#include "core/Order.h"
#include "world/Entity.h"
#include "world/World.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The position here is the index into tagEffects, so the order must match the tag effect
// numbering. The binding search in loadDefinition starts at 1, which leaves entry 0 unreachable
// from a definition.
const char* const Ship::eventNames[Ship::NUM_TAG_EFFECTS] = {
    "",     "jet", "receiveHealing", "giveHealing", "docking",    "permanentDocking",
    "open", "die", "explode",        "producing",   "decoration", "decompose",
};

namespace {

const char* const READ_CAPTION = "Error reading ship definition";

// The format may hold at most two %s, one for each of a and b; with a single %s the second
// argument is ignored. Null arguments print as empty text, and a message longer than the buffer is
// cut rather than overrun.
void show(const char* caption, const char* format, const char* a, const char* b = "") {
    char message[700];
    std::snprintf(message, sizeof message, format, a ? a : "", b ? b : "");
    ISystem::showMsgBox(message, caption, MB_OK | MB_ICONERROR);
}

// The positional lines of a definition: every line read is checked, and
// the first missing one fails the ship with a message naming the file.
class DefinitionLines {
public:
    // The file is borrowed: this class neither closes nor deletes it.
    explicit DefinitionLines(File* file) : file(file) {}

    // The next line, or null when the file has ended (reported once).
    const char* next() {
        // After the first failure the file is not asked again, so later reads return at once and
        // the user sees one message instead of one per field.
        const char* l = failed ? nullptr : file->getLine(false);
        if (!l) {
            if (!failed) {
                char message[600];
                std::snprintf(message, sizeof message, "Ship definition %s ends early (after line %d)",
                              file->getName(), file->getLineNumber());
                ISystem::showMsgBox(message, READ_CAPTION, MB_OK | MB_ICONERROR);
            }
            failed = true;
            return nullptr;
        }
        // The line is copied, so token() and text() work on this object's own string. Pointers
        // from next() or text().c_str() hold until the next successful read; after a failure the
        // last good line stays in place.
        line = l;
        return line.c_str();
    }
    // Counts from 0 and splits the current line afresh on each call. For the pair "jet 3",
    // token(0) is "jet", token(1) is "3" and token(2) is empty, so a caller can't tell a missing
    // token from an empty one.
    std::string token(int n) const {
        LineTokens tokens(line.c_str(), File::LINE_SIZE);
        const char* t = tokens.next();
        for (int i = 0; i < n && t; ++i)
            t = tokens.next();
        return t ? t : "";
    }
    // Text without a leading number gives 0, the same as a missing line, so callers need ok() to
    // tell the two apart. Trailing text is ignored: "120 hp" gives 120.
    int number() { return next() ? std::atoi(line.c_str()) : 0; }
    float real() { return next() ? float(std::atof(line.c_str())) : 0.0f; }
    // Steps back the file alone; line still holds the returned text until the next read.
    void unget() { file->ungetLine(); }
    // "name level" pairs after a count line; fn gets the name and level text.
    template <class F> void pairs(const char* what, F fn) {
        // A failed or negative count runs no rounds. A rejected pair has already used up its line,
        // so the following pairs stay aligned. If the lines run out midway the loop just stops,
        // which is why each caller checks ok() afterwards.
        int count = number();
        for (int i = 0; i < count && next(); ++i) {
            std::string name = token(0), level = token(1);
            if (level.empty() || !fn(name.c_str(), level.c_str()))
                report((std::string("unknown or incomplete ") + what).c_str(), name.c_str());
        }
    }
    // Reports without setting failed, so loading carries on after the message.
    void report(const char* what, const char* name) {
        char message[700];
        std::snprintf(message, sizeof message, "%s, line %d: %s \"%s\"; it is skipped", file->getName(),
                      file->getLineNumber(), what, name);
        ISystem::showMsgBox(message, READ_CAPTION, MB_OK | MB_ICONERROR);
    }
    bool ok() const { return !failed; }
    const std::string& text() const { return line; }

private:
    File* file;
    std::string line;
    bool failed = false;
};

bool gameFlowExists() {
    return Framework::framework && Framework::framework->gameFlow;
}

// A missing picture gives an empty handle, which lets optional icon layers be absent without a
// message from here.
ResourceHandle<ITexture> iconIfExists(const std::string& path) {
    if (!FileServer::instance().filePathExists(path.c_str()))
        return ResourceHandle<ITexture>();
    return AttributeFiles::loadIcon(path.c_str());
}

void readIcons(Ship& ship, const std::string& a, const std::string& b) {
    // The second token is an alternative name used with a game flow. A line such as "hull // note"
    // has "//" as its second token, which starts a remark and not a name, so "hull" is used.
    std::string name = b.empty() || b == "//" ? a : b;
    if (gameFlowExists()) {
        const std::string folder = "../data/resources/textures/gui/ship_icons/";
        // The name comes from data, so it is checked before it becomes part of a path. A refused
        // name and a missing picture both fall back to the default icon.
        if (FileServer::isSafeFileName(name.c_str()) &&
            FileServer::instance().filePathExists((folder + name + ".dds").c_str()))
            ship.icons.main = AttributeFiles::loadIcon((folder + name + ".dds").c_str());
        else
            ship.icons.main = AttributeFiles::loadIcon((folder + "default.dds").c_str());
        return;
    }
    if (!FileServer::isSafeFileName(a.c_str()))
        return;
    const std::string folder = "../data/resources/textures/interface/icons/ships/" + a;
    // A single picture wins over the layered set. Without one, the fill, outline and glow pictures
    // are looked up separately, and any of them may be missing.
    if (FileServer::instance().filePathExists((folder + ".dds").c_str())) {
        ship.icons.main = AttributeFiles::loadIcon((folder + ".dds").c_str());
        return;
    }
    ship.icons.main = iconIfExists(folder + "_fill.dds");
    ship.icons.outline = iconIfExists(folder + "_outline.dds");
    ship.icons.glow = iconIfExists(folder + "_glow.dds");
}

// RESPONSES must follow the index order of responseSounds, as both are walked with the same i.
// Voice "drone" at index 0 asks for "unit_responses/drone_attack".
void readVoice(Ship& ship, const std::string& voice) {
    static const char* const RESPONSES[Ship::NUM_RESPONSE_SOUNDS] = {
        "attack", "move", "stop", "select", "produce", "healing", "consuming"};
    // Cleared before the checks below, so each early return leaves the ship with -1 in every slot
    // and not with sounds from an earlier load.
    for (int32_t& s : ship.responseSounds)
        s = -1;
    SoundManager* sounds = Framework::framework ? Framework::framework->soundManager : nullptr;
    // a voice names sound files: it follows the one rule for data-given names
    if (LineTokens::sameNoCase(voice.c_str(), "none") || !sounds ||
        !FileServer::isSafeFileName(voice.c_str()))
        return;
    for (int i = 0; i < Ship::NUM_RESPONSE_SOUNDS; ++i)
        ship.responseSounds[i] =
            sounds->getPrototype(("unit_responses/" + voice + "_" + RESPONSES[i]).c_str(), 8);
}

void resetRecord(Attribute& a) {
    a.baseLevel = 0;
    a.level = 0;
    a.present = 0;
    a.positive = 0;
    a.fixed = 0;
}

// A listed attribute counts as present even at level 0 or below, but positive needs a level above
// 0: level 0 gives present 1 and positive 0.
void fillRecord(Attribute& a, int level) {
    a.baseLevel = float(level);
    a.level = float(level);
    a.present = 1;
    a.positive = level > 0 ? 1 : 0;
    a.fixed = 1;
}

// The definite order of a button line; null (reported) for an unknown name.
const DefiniteOrder* buttonOrder(DefinitionLines& lines, int* index) {
    // The index is written even when the name is unknown; the returned pointer is what tells the
    // caller whether to use it.
    std::string name = lines.token(0);
    *index = Order::getDefiniteOrderIndex(name.c_str());
    const DefiniteOrder* order = Order::getDefiniteOrder(*index);
    if (!order)
        lines.report("unknown definite order", name.c_str());
    return order;
}

// The prototypes whose definitions are being read: a product list loads
// the prototypes it names, which may name those further up.
std::vector<std::string>& definitions() {
    // One list serves all nested loads, because a product lookup can re-enter loadDefinition
    // before the outer call has finished.
    static std::vector<std::string> names;
    return names;
}

// Keeps a name on the stack for one scope. The destructor pops it on every return path of
// loadDefinition; a name left behind would make later loads drop that product as still being
// defined. Since it removes the last entry, these objects must end in the reverse order of their
// creation.
struct Defining {
    explicit Defining(const char* name) { definitions().push_back(name ? name : ""); }
    ~Defining() { definitions().pop_back(); }
};

bool beingDefined(const std::string& name) {
    for (const std::string& n : definitions())
        if (LineTokens::sameNoCase(n.c_str(), name.c_str()))
            return true;
    return false;
}

} // namespace

// Returns false for a null file or when a required line is missing; fields read before that keep
// their new values. Skipped entries still give true. The DNA behind givenDna changes owner only if
// it is adopted below, in which case the caller's pointer becomes null; otherwise it stays with
// the caller.
bool Ship::loadDefinition(File* file, DNA** givenDna) {
    if (!file)
        return false;
    DefinitionLines lines(file);
    Entity* self = getEntity();
    const char* protoName = self ? self->getProtoName() : "";
    // Must stand before the product list is read, so that a product which names this ship in its
    // own list finds it on the stack.
    Defining defining(protoName);

    // 1, 2: the names
    if (!lines.next())
        return false;
    // Points into the current line, so the name has to be copied out before the next read.
    const char* shown = lines.text().c_str();
    while (*shown == ' ' || *shown == '\t')
        ++shown;
    TextCut::copy(displayName, sizeof displayName, shown);
    if (!lines.next())
        return false;
    if (gameFlowExists()) {
        description.setLineSize(1024);
        description.setFontSize(1.0f);
    }
    AttributeFiles::formatTooltip(description, lines.text().c_str());

    // 3, 4: the icons and their sub-rectangle
    if (!lines.next())
        return false;
    readIcons(*this, lines.token(0), lines.token(1));
    if (!lines.next())
        return false;
    // This line is optional. With "iconCoords 0 0 64 64", tokens 1 to 4 go to coords 0 to 3, and a
    // missing one becomes 0. Any other line is already the voice line, so it is put back for the
    // next read.
    if (LineTokens::sameNoCase(lines.token(0).c_str(), "iconCoords")) {
        for (int i = 0; i < 4; ++i)
            icons.coords[i] = float(std::atof(lines.token(i + 1).c_str()));
    } else {
        lines.unget();
    }

    // 5..16: voice, material, category and the economy
    if (!lines.next())
        return false;
    readVoice(*this, lines.token(0));
    technology = lines.number();
    // An unknown technology is corrected here because isOrganic, the product orders and the
    // material constants all depend on it.
    if (technology < ORGANID || technology > ICE) {
        show("Error loading entity!",
             "Technology for ship: \"%s\" is not defined!\nSetting technology to ORGANID", protoName);
        technology = ORGANID;
    }
    isOrganic = technology == ORGANID;
    if (!lines.next())
        return false;
    category = std::atoi(lines.token(0).c_str());
    // The weight class is an optional second token, as a word or a number. Without it weightClass
    // keeps its former value; an unrecognised word becomes 0 through atoi.
    std::string weight = lines.token(1);
    if (!weight.empty())
        weightClass = LineTokens::sameNoCase(weight.c_str(), "LIGHT")    ? LIGHT
                      : LineTokens::sameNoCase(weight.c_str(), "MEDIUM") ? MEDIUM
                      : LineTokens::sameNoCase(weight.c_str(), "HEAVY")  ? HEAVY
                                                                         : std::atoi(weight.c_str());
    baseHitPoints = lines.real();
    if (!isOrganic)
        maxHitPoints = baseHitPoints;
    maxGenes = lines.number();
    productionTime = lines.real();
    // No return on failure here: the reads that follow then yield 0, and the ok() check after the
    // block rejects the ship.
    if (lines.next())
        canHarvest = LineTokens::sameNoCase(lines.token(0).c_str(), "yes");
    baseBloodCapacity = lines.real();
    bloodTransferRate = lines.real();
    // The value is not used, but the line must be consumed to keep those after it in position.
    lines.number();
    weaponRange = 200.0f;
    maintenance = lines.number();
    steeringValue = lines.real();
    if (!lines.ok())
        return false;

    // 17: the order panels
    numOrderPanels = 0;
    int panels = lines.number();
    for (int p = 0; p < panels && lines.ok(); ++p) {
        if (!lines.next())
            return false;
        std::string panelName = lines.token(0);
        int buttons = lines.number();
        // A panel beyond the limit is still parsed, into scratch, so that its button lines are
        // consumed and the next section starts on the right line.
        bool kept = numOrderPanels < MAX_PANELS;
        if (!kept)
            lines.report("too many panels (at most 3):", panelName.c_str());
        OrderPanel scratch;
        OrderPanel& panel = kept ? orderPanels[numOrderPanels] : scratch;
        // Clears buttons left by an earlier load before new ones are counted in.
        panel = OrderPanel();
        TextCut::copy(panel.name, sizeof panel.name, panelName.c_str());
        // The first panel is the main one; those after it are sub panels.
        panel.isSubPanel = numOrderPanels > 0;
        for (int b = 0; b < buttons; ++b) {
            if (!lines.next())
                return false;
            int index = -1;
            const DefiniteOrder* order = buttonOrder(lines, &index);
            // the Invade button is not offered
            if (!order || order->templateOrder == 26)
                continue;
            // buttonCount grows only with accepted buttons, so skipped lines leave no gaps in the
            // panel.
            if (panel.buttonCount >= OrderPanel::MAX_BUTTONS) {
                lines.report("too many buttons (at most 12 in a panel):", order->name);
                continue;
            }
            OrderButton& button = panel.buttons[panel.buttonCount++];
            button = OrderButton();
            button.definiteOrder = index;
            button.ready = order->valid;
            button.weapon = order->weapon[0] ? Attribute::getWeaponIndex(order->weapon) : -1;
        }
        // Raised after the panel is filled, because the index and the sub panel test above use the
        // old count.
        if (kept)
            ++numOrderPanels;
    }
    if (!lines.ok())
        return false;

    // 18: the production list and its panel
    productCount = lines.number();
    if (!lines.ok())
        return false;
    if (productCount > 0) {
        // Without room the loop still runs on scratch: the product lines are consumed and missing
        // produce orders are still created.
        bool room = numOrderPanels < MAX_PANELS;
        if (!room)
            lines.report("too many panels (at most 3):", "production");
        OrderPanel scratch;
        OrderPanel& panel = room ? orderPanels[numOrderPanels] : scratch;
        panel = OrderPanel();
        TextCut::copy(panel.name, sizeof panel.name, "production");
        panel.isSubPanel = true;
        // Counts accepted products, while k counts lines; the two drift apart once a product is
        // dropped.
        int made = 0;
        for (int k = 0; k < productCount; ++k) {
            if (!lines.next())
                return false;
            std::string product = lines.token(0);
            Ship* productShip = this;
            // The ship's own name is on the stack too, so it must be told apart first; otherwise a
            // ship that makes itself would lose that product. If A makes B and B makes A, loading
            // A loads B, B finds A on the stack and drops it, and A still keeps B.
            if (!LineTokens::sameNoCase(product.c_str(), protoName) && beingDefined(product)) {
                // a product that is being defined further up (A makes B, B makes A) is not there yet
                productShip = nullptr;
            } else if (!LineTokens::sameNoCase(product.c_str(), protoName)) {
                World* world = Framework::framework ? Framework::framework->world : nullptr;
                Entity* proto = world ? world->getPrototype(product.c_str(), false) : nullptr;
                productShip = proto ? Ship::of(proto) : nullptr;
            }
            if (!productShip) {
                // the product is dropped; the ship loads on
                show(READ_CAPTION, "Production list for %s: cannot find prototype of %s.", protoName,
                     product.c_str());
                continue;
            }
            // One slot is held back for the "back" button added after the loop, so at most 11 of
            // the 12 are products.
            if (made >= OrderPanel::MAX_BUTTONS - 1) {
                lines.report("too many products (at most 11):", product.c_str());
                continue;
            }
            std::string orderName = "produce_" + product;
            // Orders are shared by name: a second producer of the same product finds the existing
            // order and keeps its icon and description.
            int index = Order::getDefiniteOrderIndex(orderName.c_str());
            if (index < 0) {
                // The values array takes non-const pointers, so the name is copied into a writable
                // buffer.
                char value[256] = {};
                TextCut::copy(value, sizeof value, product.c_str());
                void* values[] = {value};
                // 11 - k falls with the place in the list: 11 for the first line, 8 for the
                // fourth. Dropped products count as well.
                index = Order::createDefiniteOrder(orderName.c_str(), productShip->icons.main, 'p',
                                                   &productShip->description, 11 - k, DefiniteOrder::OTHER,
                                                   technology == STONE ? 31 : 24, values);
            }
            if (index < 0) {
                lines.report("the order table is full for the product", product.c_str());
                continue;
            }
            OrderButton& button = panel.buttons[made++];
            button = OrderButton();
            button.definiteOrder = index;
            button.ready = true;
        }
        OrderButton& back = panel.buttons[made++];
        back = OrderButton();
        back.definiteOrder = Order::getDefiniteOrderIndex("back");
        back.ready = true;
        panel.buttonCount = made;
        if (room)
            ++numOrderPanels;
    }

    // 19: the creation panel, a copy of the first with its Stop aborting the creation
    if (category != MOTHERSHIP && category != STATION) {
        // Ships other than motherships and stations get this panel, which also needs a free slot
        // after the order and production panels.
        if (numOrderPanels >= MAX_PANELS) {
            lines.report("too many panels (at most 3):", "creation");
        } else {
            OrderPanel& panel = orderPanels[numOrderPanels];
            panel = OrderPanel();
            TextCut::copy(panel.name, sizeof panel.name, "creation");
            panel.isSubPanel = false;
            // With no panel to copy, the creation panel stays empty but is still added.
            if (numOrderPanels > 0) {
                const OrderPanel& first = orderPanels[0];
                panel.buttonCount = first.buttonCount;
                for (int b = 0; b < first.buttonCount; ++b) {
                    panel.buttons[b] = first.buttons[b];
                    const DefiniteOrder* order = Order::getDefiniteOrder(first.buttons[b].definiteOrder);
                    if (order && order->templateOrder == 1) {
                        // The copied button is replaced as a whole, so nothing of the Stop
                        // button's settings carries over.
                        panel.buttons[b] = OrderButton();
                        panel.buttons[b].definiteOrder = Order::getDefiniteOrderIndex("abort_creation");
                        panel.buttons[b].ready = true;
                    }
                }
            }
            ++numOrderPanels;
        }
    }

    // 20..23: the two DNAs, abilities and weapons
    delete genes;
    // Sized by the maxGenes read above. The old DNA is deleted first, as the ship owns it and a
    // definition may be loaded again.
    genes = new DNA(maxGenes);
    delete inventory;
    inventory = new DNA(-1);
    // Reset first, so abilities absent from the list don't keep levels from an earlier load.
    for (Attribute& a : abilityRecords)
        resetRecord(a);
    lines.pairs("ability", [this](const char* name, const char* level) {
        int i = Attribute::getAbilityIndex(name);
        // The index is checked against the array before it is used; returning false makes pairs()
        // report the name and go on.
        if (i < 0 || i >= NUM_ABILITIES)
            return false;
        fillRecord(abilityRecords[i], std::atoi(level));
        setAbility(i, float(std::atoi(level)));
        return true;
    });
    if (!lines.ok())
        return false;
    for (Attribute& a : weaponRecords)
        resetRecord(a);
    lines.pairs("weapon", [this](const char* name, const char* level) {
        int i = Attribute::getWeaponIndex(name);
        if (i < 0 || i >= Attribute::MAX_WEAPONS)
            return false;
        fillRecord(weaponRecords[i], std::atoi(level));
        return true;
    });
    if (!lines.ok())
        return false;
    // The given DNA is adopted only if the new genes are empty. Clearing the caller's pointer
    // leaves the ship as the single owner, so it isn't deleted twice.
    if (genes->getSize() == 0 && givenDna && *givenDna) {
        delete genes;
        genes = *givenDna;
        *givenDna = nullptr;
    }

    // 24: built-in modifiers
    lines.pairs("modifier", [this, self](const char* name, const char* level) {
        int m = Attribute::getModifierIndex(name);
        if (m < 0)
            return false;
        // The level is read as a real number, so "0.5" stays 0.5, whereas ability and weapon
        // levels are cut to whole numbers. Without an entity the modifier gets a default handle
        // and player -1.
        Attribute::addModifier(this, self ? self->getHandle() : Handle(), self ? self->getPlayer() : -1, m,
                               float(std::atof(level)), 0);
        return true;
    });
    if (!lines.ok())
        return false;

    // 25: effects bound to the ship's events
    for (int32_t& e : tagEffects)
        e = -1;
    Type* effects = Type::getType(Attribute::EFFECT_DEFINITION_TYPE_ID);
    int bindings = lines.number();
    for (int i = 0; i < bindings && lines.next(); ++i) {
        std::string event = lines.token(0), effect = lines.token(1);
        // An event that matches no name is passed over without a message. If an event is listed
        // twice, the later line wins.
        for (int e = 1; e < NUM_TAG_EFFECTS; ++e) {
            if (!LineTokens::sameNoCase(event.c_str(), eventNames[e]))
                continue;
            std::string element = "ship/" + effect;
            // Effect names are looked up under "ship/", so "jet flame" binds the value of
            // "ship/flame" to index 1. A missing effect leaves -1.
            int index = effects && !effect.empty() ? effects->elements.findIndex(element.c_str(), true) : -1;
            tagEffects[e] = index >= 0 ? effects->elements[index].value : -1;
            break;
        }
    }
    if (!lines.ok())
        return false;

    // 26: the material constants
    materialFactor = technology == METAL || technology == ICE ? 0.5f : 0.0f;
    iceValue = technology == ICE ? 300.0f : 0.0f;
    // The pool needs both the material and the category: a METAL mothership gets capacity 1000 and
    // refill 20, while an ICE station gets 0 for both but keeps factor 0.5 and ice value 300.
    bool pooled = (technology == METAL || technology == ICE) && category == MOTHERSHIP;
    poolCapacity = pooled ? 1000.0f : 0.0f;
    poolRefill = pooled ? 20.0f : 0.0f;
    return true;
}
