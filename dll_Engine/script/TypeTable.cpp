// The fixed table of script types and its start-up.
#include "script/Type.h"

#include "drivers/ISystem.h"
#include "framework/ObjectFactory.h"
#include "platform/MessageBox.h"
#include "script/values/EntityTypes.h"
#include "script/values/FileReferenceTypes.h"
#include "script/values/InlineEnumTypes.h"
#include "script/values/TBool.h"
#include "script/values/TFloat.h"
#include "script/values/TInt.h"
#include "script/values/TPlayingSound.h"
#include "script/values/TPoint.h"
#include "script/values/TRealm.h"
#include "script/values/TString.h"
#include "script/values/TVoid.h"

#include <cstdio>
#include <string>

namespace {

// Creates the table of script types and gives each its fixed identity. Type::init walks the rows
// by id, takes the object from createEngineType for engine ids or from the ObjectFactory by class
// name for the game's, then stamps it with the row's name and parent and builds its inline
// enumeration. A second pass works out isWord once every parent is in place. A row's position is
// its id, so rows, the cases of createEngineType and Type::Id must stay in step. Game classes have
// to be registered before init runs.
struct TypeRow {
    // Stored without the leading "T": init looks for "ShipOrder" as class "TShipOrder". The copy
    // in Type::name holds at most 49 characters.
    const char* name;
    // Id of the parent row, or -1 for none. Chains can be several steps long:
    // WeaponTargetingEntity leads to 47 (Weapon), 45 (ShipAttribute), 6 (Resource) and 0 (Word).
    // Inserting a row would make these numbers point at the wrong types.
    int parent;
    // The inline enumeration, or null.
    const char* enumeration;
};

// Index = type id. The engine fixes every id, name and parent; saved games,
// sequences and order values depend on them.
const TypeRow ROWS[Type::COUNT] = {
    {"Word", -1, nullptr},
    {"Enum", 0, nullptr},
    {"String", -1, nullptr},
    {"Point", -1, nullptr},
    {"Void", 0, nullptr},
    {"Reference", 0, nullptr},
    {"Resource", 0, nullptr},
    {"Int", 0, nullptr},
    {"Float", 0, nullptr},
    {"Bool", 0, nullptr},
    {"Entity", -1, nullptr},
    {"PlayingSound", -1, nullptr},
    {"Camera", 10, nullptr},
    {"Region", 10, nullptr},
    {"Light", 10, nullptr},
    {"Prototype", 5, nullptr},
    {"Action", 5, nullptr},
    {"Background", 5, nullptr},
    {"Sequence", 5, nullptr},
    {"Set", 5, nullptr},
    {"SetBlueprint", 5, nullptr},
    {"Realm", 6, nullptr},
    {"SkeletalAnimation", 5, nullptr},
    {"MeshAnimation", 5, nullptr},
    {"Picture", 5, nullptr},
    {"Text", 5, nullptr},
    {"Trajectory", 5, nullptr},
    {"LinearDirection", 1, "{ FORWARD _ BACKWARD }"},
    {"PlanarDirection", 1, "{ UP _ DOWN _ LEFT _ RIGHT }"},
    {"TravelPosition", 1,
     "{ ABSOLUTE_LOCATION _ KEEP_RELATIVE_TO_ENTITY _ KEEP_RELATIVE_TO_ENTITY_POSITION _ "
     "START_AT_EACH_TRAVELER }"},
    {"TravelOrientation", 1,
     "{ LINEAR_INTERPOLATION _ SMOOTH_INTERPOLATION _ LOOK_AT_TARGET _ LOOK_DOWN_TRACK }"},
    {"LuaScript", 5, nullptr},
    {"ShipOrder", -1, nullptr},
    {"Objective", 7, nullptr},
    {"Gene", -1, nullptr},
    {"Ship", 10, nullptr},
    {"Character", 10, nullptr},
    {"EntityType", 1,
     "{ GAME = 0x00ffffff _ ENGINE = 0xff000000 _ SEQUENCE = 0x01000000 _ COMPUTER_AI = 0x02000000 _ LIGHT = "
     "0x04000000 _ CAMERA = 0x08000000 _ EFFECT = 0x10000000 _ TRAJECTORY = 0x20000000 _ SHIP = 0x00000001 _ "
     "EXPLOSION = 0x00000002 _ GHOST = 0x00000004 _ STARTPOS = 0x00000008 _ CARRIER = 0x000000f0 _ "
     "PROJECTILE = 0x00000010 _ BEAM = 0x00000020 _ DAMAGE = 0x00000100 _ SOLID = 0x00000200 _ REGION = "
     "0x00000400 _ QUAKER = 0x00000800 _ CHARACTER = 0x00001000 _ PROP = 0x00002000 _ JUMPGATE = 0x00004000 "
     "_ MORPHER = 0x00008000 }"},
    {"ShipSubsystem", 1,
     "{ PILOT = 1 _ LIFESUPPORT = 2 _ SWAT = 4 _ SPECIAL_ABILITIES = 8 _ ORDERS = 16 _ ALL = 0xFFFF }"},
    {"GeneLocation", 1, "{ ENTITY _ GENE_POOL _ SELL_BASKET _ HEAL_SHIP}"},
    {"ShipCategory", 1, "{ STATION _ MOTHERSHIP _ WORKER _ LABORATORY _ FIGHTER }"},
    {"OrderDoneStatus", 1, "{ SUCCESS _ FAILED _ POSTPONED _ TIMEDOUT _ INTERRUPTED }"},
    {"Party", 5, nullptr},
    {"PartyColor", 6, nullptr},
    {"EffectDefinition", 5, nullptr},
    {"ShipAttribute", 6, nullptr},
    {"Ability", 45, nullptr},
    {"Weapon", 45, nullptr},
    {"WeaponTargetingEntity", 47, nullptr},
    {"WeaponTargetingLocation", 47, nullptr},
    {"WeaponTargetless", 47, nullptr},
    {"WeaponAutofireCapable", 47, nullptr},
    {"Modifier", 45, nullptr},
    {"WeaponCategory", 1, "{ FIREPOWER _ ARTILLERY _ CRIPPLER _ BOOSTER _ FORCE }"},
    {"SoundCategory", 1,
     "{ MUSIC = 0x00000001 _ ANNOUNCEMENT = 0x00000002 _ SPEECH = 0x00000004 _ UNIT_RESPONSE = 0x00000008 _ "
     "SIMULATION = 0x00000010 _ USER_INTERFACE = 0x00000020 _ ALL = 0xffffffff }"},
    {"UIElement", 1,
     "{ BATTLEVIEW _ BATTLEVIEW_HUD _ BATTLEVIEW_CAMERA _ BATTLEVIEW_CAMERA_PAN _ LABORATORY _ DIPLOMACY _ "
     "DIPLOMACY_ANSWER_BUTTONS _ STARMAP _ STARMAP_HYPERJUMP _ LOADING_SCREEN _ COUNTDOWN }"},
    {"PlayerInteraction", 1,
     "{ ENTER_BATTLEVIEW _ ENTER_LABORATORY _ ENTER_DIPLOMACY _ ENTER_STARMAP _ DIPLOMACY_POSITIVE_ANSWER _ "
     "DIPLOMACY_NEGATIVE_ANSWER _ OPEN_PRODUCTION_PANEL _ LIST_DIPLOMATS _ UNLIST_DIPLOMATS }"},
    {"MorphDirection", 1, "{ FORWARD _ BACKWARDS }"},
    {"Sound", 5, nullptr},
    {"Effect", -1, nullptr},
    {"MouseSelectionStyle", 1, "{ CLICK_2D _ CLICK_3D _ BOX }"},
    {"SelectionKeyOperation", 1, "{ CALL _ STORE _ ADD }"},
    {"CameraFocusStyle", 1,
     "{ DOUBLE_CLICK_2D _ DOUBLE_CLICK_3D _ FOCUS_KEY _ SELECTION_KEY _ CTRL_CLICK_2D _ CTRL_CLICK_3D _ "
     "CTRL_BOX _ CTRL_TAB }"},
    {"CameraDefocusStyle", 1, "{ CAMERA_PAN _ TARGET_LOST }"},
    {"CameraMovementMode", 1, "{ PAN _ ROTATE _ ZOOM }"},
    {"SelectionOwnership", 1, "{ OWN _ ALIEN _ NOBODYS }"},
    {"MouseSelectionOperation", 1, "{ SELECT _ DESELECT _ ADD _ REMOVE }"},
    {"PartyRelation", 1, "{ HOSTILE _ NEUTRAL _ FRIENDLY }"},
    {"GridMode", 1, "{ INVISIBLE _ PINS_ONLY _ PINS_AND_GRID }"},
    {"UpgradeType", 1,
     "{ UPG_NONE=0 _ UPG_LAB_HARVEST=1 _ UPG_LAB_PRODUCE_HEAVY=2 _ UPG_MOTHER_PRODUCE_MEDIUM=4 }"},
    {"Material", 1, "{ ORGANID=1 _ METAL=2 _ STONE=3 _ ICE=4 _ HEAD=5 }"},
    {"TradeAction", 1, "{ QUIT _ AWAY _ RESUME _ RESET _ CONFIRM }"},
    {"DiplomaticAnswerStyle", 1, "{ EMOTION _ YES_NO }"},
    {"MapLocation", 5, nullptr},
    {"MapLocationStatus", 1, "{ HIDDEN _ UNAVAILABLE _ AVAILABLE _ OBJECTIVE }"},
    {"ShipUpgrade", 1, "{ UPG_ALL=255 _ UPG_HARVEST=1 _ UPG_PRODUCE_MEDIUM=2 _ UPG_PRODUCE_HEAVY=4 }"},
    {"ShipProduce", 1,
     "{ PRODUCE_ALL=255 _ PRODUCE_LABORATORY=1 _ PRODUCE_RESERVOIR=2 _ PRODUCE_BUILDER=4 _ PRODUCE_LIGHT=8 _ "
     "PRODUCE_MEDIUM=16 _ PRODUCE_HEAVY=32 }"},
    {"DefendStyle", 1, "{ STILL _ MOVING }"},
    {"CollectResourcesStyle", 1, "{ NO _ YES }"},
    {"ProduceUnitsStyle", 1,
     "{ NO _ EXACT_TYPES_AND_QUANTITY _ EXACT_TYPES_PROPORTIONALLY _ NO_CONSTRAINTS }"},
    {"UpgradeFleetStyle", 1, "{ NO _ KEEP_INITIAL _ NO_CONSTRAINTS }"},
    {"SalvageRemainsStyle", 1, "{ NO _ YES }"},
    {"ExpandStyle", 1, "{ NO _ YES }"},
    {"HelpAlliesStyle", 1, "{ NO _ YES }"},
    {"HelpPartyStyle", 1, "{ NO _ YES }"},
    {"HealFleetStyle", 1, "{ NO _ YES }"},
    {"GeneticEngineerStyle", 1, "{ NO _ YES_FAIR _ YES_STEAL }"},
    {"LimitStrengthStyle", 1, "{ PARTY _ PARTY_AND_ALLIES _ ENEMIES_OF_PARTY }"},
    {"Policy", 1,
     "{ COLLECT_RESOURCES _ PRODUCE_UNITS _ UPGRADE_FLEET _ SALVAGE_REMAINS _ EXPAND _ HELP_ALLIES _ "
     "HELP_PLAYER _ LIMIT_RELATIVE_STRENGTH _ HEAL_FLEET _ GENETIC_ENGINEER }"},
    {"UseDefaultStrategicAreasStyle", 1, "{ NO _ YES }"},
    {"UseResourcesOutsideAreasStyle", 1, "{ NO _ YES }"},
};

// Returns a new object that init puts into the table. The case numbers are type ids: swapping two
// would give each object the other's name and parent, because init stamps those from the row
// without looking at the class.
Type* createEngineType(int id) {
    switch (id) {
    case 0:
        return new TWord;
    case 1:
        return new TEnum;
    // String has no parent, and neither have Point, Entity and PlayingSound below, so isWord stays
    // false for them.
    case 2:
        return new TString;
    case 3:
        return new TPoint;
    case 4:
        return new TVoid;
    case 5:
        return new TReference;
    case 6:
        return new TResource;
    case 7:
        return new TInt;
    case 8:
        return new TFloat;
    case 9:
        return new TBool;
    case 10:
        return new TEntity;
    case 11:
        return new TPlayingSound;
    // Camera, Region and Light have Entity (10) as parent. Entity has none, so they are not words
    // either.
    case 12:
        return new TCamera;
    case 13:
        return new TRegion;
    case 14:
        return new TLight;
    case 15:
        return new TPrototype;
    case 16:
        return new TAction;
    case 17:
        return new TBackground;
    case 18:
        return new TSequence;
    case 19:
        return new TSet;
    case 20:
        return new TSetBlueprint;
    // Realm sits among children of Reference, but its parent is Resource (6).
    // Type::initEnumerations therefore marks its elements present without a file.
    case 21:
        return new TRealm;
    case 22:
        return new TSkeletalAnimation;
    case 23:
        return new TMeshAnimation;
    case 24:
        return new TPicture;
    case 25:
        return new TText;
    case 26:
        return new TTrajectory;
    // Ids 27 to 30 have Enum as parent. Their elements come from the row's text right after
    // creation, and the general rebuild passes over them.
    case 27:
        return new TLinearDirection;
    case 28:
        return new TPlanarDirection;
    case 29:
        return new TTravelPosition;
    case 30:
        return new TTravelOrientation;
    // The last engine id. Another engine type would need its own case and row, and FIRST_GAME_TYPE
    // and all game ids would move with it.
    case 31:
        return new TLuaScript;
    // Not reached from init, which asks here for ids below FIRST_GAME_TYPE, and each of those has
    // a case.
    default:
        return nullptr;
    }
}

} // namespace

// On success every slot from 0 to COUNT - 1 holds a type.
bool Type::init() {
    // A repeated call starts from an empty state instead of overwriting the pointers of an earlier
    // table.
    shutdown();
    for (int id = 0; id < COUNT; ++id) {
        const TypeRow& row = ROWS[id];
        Type* t = nullptr;
        if (id < FIRST_GAME_TYPE) {
            // The result is used without a null check, so every id below FIRST_GAME_TYPE needs a
            // case that returns an object.
            t = createEngineType(id);
        } else {
            std::string className = std::string("T") + row.name;
            // The cast is not checked at run time: the class registered under this name must
            // derive from Type.
            t = static_cast<Type*>(ObjectFactory::instance()->create(className.c_str(), nullptr));
            if (!t) {
                // A missing class would leave a hole that every script using
                // the type falls into: refuse the start-up instead.
                std::string text = "Cannot create the script type " + std::string(row.name) + ": class \"" +
                                   className + "\" is not registered";
                ISystem::showMsgBox(text.c_str(), "Error", MB_OK | MB_ICONERROR);
                // Types with lower ids are already in the table at this point; leaving them would
                // give callers a half-filled one.
                shutdown();
                return false;
            }
        }
        // Entered before its enumeration is built, so getType(id) already finds it during
        // initEnumeration.
        types[id] = t;
        std::snprintf(t->name, sizeof t->name, "%s", row.name);
        t->id = id;
        t->parentId = row.parent;
        // Provisional; the loop at the end sets the real value.
        t->isWord = false;
        // This and the next two lines overwrite whatever the constructor put there. A class that
        // wants a folder, an extern table or dense ids has to set them after this point, for
        // example in initEnumeration.
        t->externTable = nullptr;
        t->folder[0] = 0;
        t->denseIds = false;
        // Rows without text start with no elements from here; theirs are built when
        // Type::initEnumerations runs.
        if (row.enumeration)
            t->initEnumeration(row.enumeration);
    }
    // Runs after the first loop because inheritsFrom needs the whole parent chain. No slot is null
    // here, as a failed creation has already returned.
    for (Type* t : types) {
        Type* parent = getType(t->parentId);
        // Word itself counts, and a parent of -1 gives null and so false. LinearDirection passes
        // by way of 1 (Enum) to 0 and is a word; Camera stops at 10 (Entity) and is not.
        t->isWord = t->id == WORD || (parent && parent->inheritsFrom(WORD));
    }
    return true;
}
