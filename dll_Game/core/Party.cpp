/*
 * Reads and writes a party as text, one named value per line in a fixed order. load takes the
 * lines through Reader, which checks numbers against their range, and looks ahead with peekWord at
 * the two places where a file may leave something out: the ordinal line and the section from blood
 * to the genes. save puts out the same order through Writer, optionally with a comment behind the
 * values. A field added to one must be added to the other at the same place.
 */
#include "core/Party.h"

#include "foundation/File.h"
#include "foundation/LineTokens.h"
#include "foundation/NamedValueLine.h"
#include "flow/PlayerProfile.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The comments the writer puts behind each line.
const char* const C_TYPE = "// 0 = SHOWN, 1 = HIDDEN";
const char* const C_NAME = "// a string containing fleet name";
const char* const C_IMAGE = "// a string containing Party image name";
const char* const C_DIPLOMAT = "// appears in diplomat list?";
const char* const C_SLOT = "// 0 = CHANGABLE, 1 = OPEN, 2 = CLOSED, 3 = COMPUTER  used if party is SHOWN";
const char* const C_REQUIRED =
    "// is this party required (as human or computer)?     used if party is SHOWN and "
    "(slot CHANGABLE or OPEN)";
const char* const C_ORDINAL = "// for sorting displayed slots                        used if party is SHOWN";
const char* const C_AI =
    "// 0 = PASSIVE, 1 = STRATEGIST, 2 = TRADER, 3 = USER_DEFINED      used if party HIDDEN or slotStatus != "
    "CLOSED";
const char* const C_STARTPOS_C = "// 0 = NONE, 1 = RANDOM, 2 = FIXED                    slot OPEN or "
                                 "CHANGABLE => constraint RANDOM or FIXED";
const char* const C_STARTPOS =
    "// 0..numStartPositions                               used if constraint == FIXED";
const char* const C_FACTION_C =
    "// 0 = NONE, 1 = SELECTABLE, 2 = FIXED                startPos NONE => constraint "
    "NONE; party HIDDEN => constraint FIXED";
const char* const C_FACTION =
    "// -1..numFactions (-1 = random)                      used if constraint == FIXED";
const char* const C_COLOR_C =
    "// 0 = SELECTABLE, 1 = FIXED, 2 = AUTO                party HIDDEN => constraint FIXED or AUTO";
const char* const C_COLOR =
    "// 0..paletteSize-1                                   used if constraint == FIXED; "
    "used always in editor";
const char* const C_TEAM_C =
    "// 0 = SELECTABLE, 1 = FIXED, 2 = UNIQUE              party HIDDEN => constraint FIXED or UNIQUE";
const char* const C_TEAM =
    "// 0..MAX_PARTIES-1                                   used if constraint FIXED_SPENT or FIXED_FREE";
const char* const C_ATTITUDE =
    "// 0 = HOSTILE, 1 = NEUTRAL,  attitude towards parties in other teams (FRIENDLY towards allied parties)";
const char* const C_IMPROVABLE = "// PASSIVE AI without a station => attitude should be fixed hostile";
const char* const C_DEGRADABLE = "// declares war if attacked?";

// The first word of the next line, which stays to be read; empty at the end.
std::string peekWord(File* file) {
    const char* line = file->getLine();
    if (!line)
        return std::string();
    LineTokens tokens(line, int(std::strlen(line)));
    const char* first = tokens.next();
    // The word is copied before the line is handed back, so the result does not depend on the
    // file's line buffer.
    std::string word = first ? first : "";
    file->ungetLine();
    // A line of blanks reads as no word, yet it is a line.
    return word.empty() ? std::string(" ") : word;
}

// The reader of one party file: each field takes the next line.
struct Reader {
    File* file;
    bool show;

    bool integer(const char* name, int32_t& out, int64_t low, int64_t high) {
        return readInt(*file, name, out, low, high, show);
    }
    bool yesNo(const char* name, bool& out) { return loadBool(file->getLine(), name, out, show); }
};

// Writes one named-value line; the comment only when asked for.
struct Writer {
    File* file;
    bool withComments;
    // One buffer serves all lines, so each method formats its line and puts it out before the next
    // one starts.
    char line[File::LINE_SIZE];

    // A null comment means none, either because comments are off or because the field has none, as
    // with blood and maintenance.
    const char* note(const char* comment) const { return withComments ? comment : nullptr; }
    void integer(const char* name, int32_t v, const char* comment) {
        saveInt(line, name, v, note(comment));
        file->putLine(line);
    }
    void yesNo(const char* name, bool v, const char* comment) {
        saveBool(line, name, v, note(comment));
        file->putLine(line);
    }
    void text(const char* name, const char* v, const char* comment) {
        saveString(line, name, v, note(comment));
        file->putLine(line);
    }
};

} // namespace

// A new party differs from one after setDefault: its slot is closed rather than changeable, start
// position, faction and team are 0 rather than -1, the attitude is 1 rather than 0, and blood and
// maintenance are 0 rather than 1000 and 14.
Party::Party()
    : type(UNUSED), hasDisplayName(false), displayName{}, displayImage{}, isDiplomat(false),
      description(DESCRIPTION_WIDTH), slotConstraint(CLOSED), required(false), ordinal(0), aiType(0),
      startPosConstraint(1), startPos(0), factionConstraint(0), faction(0), colorConstraint(0), color(0),
      teamConstraint(0), team(0), attitude(1), attitudeImprovable(true), attitudeDegradable(true), blood(0),
      maintenance(0) {
    // Cut to 15 characters and the terminator if the name is longer.
    std::snprintf(displayImage, sizeof displayImage, "%s", PlayerProfile::defaultTraderImage());
}

void Party::setDefault() {
    type = UNUSED;
    hasDisplayName = false;
    displayName[0] = 0;
    std::snprintf(displayImage, sizeof displayImage, "%s", PlayerProfile::defaultTraderImage());
    isDiplomat = true;
    description.init();
    startPos = -1;
    faction = -1;
    // A team number counts only with TEAM_FIXED. For the TEAM_UNIQUE set below, load gives the
    // same -1.
    team = -1;
    slotConstraint = CHANGABLE;
    required = false;
    ordinal = 0;
    aiType = 1;
    startPosConstraint = 1;
    factionConstraint = 1;
    colorConstraint = 0;
    color = 0;
    teamConstraint = TEAM_UNIQUE;
    attitude = 0;
    attitudeImprovable = true;
    attitudeDegradable = true;
    blood = 1000;
    maintenance = 14;
    genePool.clear();
    blueprints.clear();
}

// Stops at the first required line that fails. The fields before it are overwritten by then, so
// after false the party is a mix of new and old values.
bool Party::load(File* file, bool show) {
    if (!file)
        return false;
    Reader r{file, show};
    if (!r.integer("type", type, SHOWN, UNUSED))
        return false;
    if (!loadString(file->getLine(), "displayName", displayName, show))
        return false;
    // Derived from the name and not stored in the file; an empty name means none.
    hasDisplayName = displayName[0] != 0;
    if (!r.yesNo("isDiplomat", isDiplomat) ||
        !r.integer("slotConstraint", slotConstraint, CHANGABLE, COMPUTER) || !r.yesNo("required", required))
        return false;
    // Set first, so that a file without the line does not keep the ordinal of an earlier load. If
    // the line is there, its number must lie in 0..255.
    ordinal = 0;
    if (peekWord(file) == "ordinal" && !r.integer("ordinal", ordinal, 0, MAX_INDEX))
        return false;
    // Indices may be -1 where the comments say "none" or "random".
    if (!r.integer("aiType", aiType, 0, 3) || !r.integer("startPosConstraint", startPosConstraint, 0, 2) ||
        !r.integer("startPos", startPos, -1, MAX_INDEX) ||
        !r.integer("factionConstraint", factionConstraint, 0, 2) ||
        !r.integer("faction", faction, -1, MAX_FACTION) ||
        !r.integer("colorConstraint", colorConstraint, 0, 2) || !r.integer("color", color, 0, MAX_COLOR) ||
        !r.integer("teamConstraint", teamConstraint, TEAM_SELECTABLE, TEAM_UNIQUE) ||
        !r.integer("team", team, -1, MAX_INDEX))
        return false;
    // The team line has to be there and in range in any case, but its number is kept only for a
    // fixed team: with teamConstraint 2, a team of 5 becomes -1.
    if (teamConstraint != TEAM_FIXED)
        team = -1;
    if (!r.integer("attitude", attitude, 0, 1) || !r.yesNo("attitudeImprovable", attitudeImprovable) ||
        !r.yesNo("attitudeDegradable", attitudeDegradable))
        return false;
    // The blood section is there when a line follows that is not the image.
    std::string next = peekWord(file);
    // At the end of the file or at displayImage the section is skipped, and blood, maintenance,
    // blueprints and genes keep what the party held before. Any other word, and a blank line too,
    // means that the section has to be there whole, or the load fails.
    if (!next.empty() && next != "displayImage") {
        if (!r.integer("blood", blood, 0, MAX_BLOOD) ||
            !r.integer("maintenance", maintenance, 0, MAX_MAINTENANCE) || !blueprints.load(file) ||
            !genePool.load(file))
            return false;
    }
    // The image is optional: the result is not looked at and messages are off, so a file that ends
    // here still loads.
    loadString(file->getLine(), "displayImage", displayImage, false);
    return true;
}

// Writes the ordinal and the blood section every time, though load can do without them. Numbers
// are not checked against load's ranges, so a value outside them is written but refused when the
// file is read again.
void Party::save(File* file, bool c) const {
    Writer w{file, c, {}};
    w.integer("type", type, C_TYPE);
    w.text("displayName", displayName, C_NAME);
    w.yesNo("isDiplomat", isDiplomat, C_DIPLOMAT);
    w.integer("slotConstraint", slotConstraint, C_SLOT);
    w.yesNo("required", required, C_REQUIRED);
    w.integer("ordinal", ordinal, C_ORDINAL);
    w.integer("aiType", aiType, C_AI);
    w.integer("startPosConstraint", startPosConstraint, C_STARTPOS_C);
    w.integer("startPos", startPos, C_STARTPOS);
    w.integer("factionConstraint", factionConstraint, C_FACTION_C);
    w.integer("faction", faction, C_FACTION);
    w.integer("colorConstraint", colorConstraint, C_COLOR_C);
    w.integer("color", color, C_COLOR);
    w.integer("teamConstraint", teamConstraint, C_TEAM_C);
    w.integer("team", team, C_TEAM);
    w.integer("attitude", attitude, C_ATTITUDE);
    w.yesNo("attitudeImprovable", attitudeImprovable, C_IMPROVABLE);
    w.yesNo("attitudeDegradable", attitudeDegradable, C_DEGRADABLE);
    w.integer("blood", blood, nullptr);
    w.integer("maintenance", maintenance, nullptr);
    // Blueprints go before the gene pool because load reads them in this order.
    blueprints.save(file, 0);
    genePool.save(file, 0);
    // Has to come after the blood section: if it stood ahead of blood, load would take the file
    // for one without that section and leave blood, maintenance and both gene sets unread.
    w.text("displayImage", displayImage, C_IMAGE);
}
