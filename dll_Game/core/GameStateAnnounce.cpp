/*
 * Delivers on-screen messages to the local player: a text meant for them is logged to the console,
 * stored in a slot with an id and a speed, and posted as an event for the display. Ordinary texts
 * go through postAnnouncement into an array, newest first, while a character's spoken text has one
 * slot of its own. Both draw ids from the same counter, so getAnnouncement and announceFinnished
 * can take either kind.
 */
#include "foundation/Config.h"
#include "foundation/Console.h"
#include "foundation/FileServer.h"
#include "foundation/FormattedLine.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "sound/SoundManager.h"
#include "graphics/ITextureManager.h"
#include "script/Action.h"
#include "core/GameState.h"
#include "core/GlobalTexts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// "announceSpeed" is read on the first announcement and kept for the process.
float announceSpeed() {
    // Negative means not read yet. The fallback of 20 is kept like a configured value, so a first
    // call made without a framework settles the speed too.
    static float speed = -1.0f;
    if (speed < 0.0f) {
        CfgVar* v = Framework::framework ? Framework::framework->config->get("announceSpeed") : nullptr;
        speed = v ? v->getFloat() : 0.0f;
        // Written as a negation so that a NaN also falls back, along with zero and negative
        // values.
        if (!(speed > 0.0f))
            speed = 20.0f;
    }
    return speed;
}

// The effective length of a text: at least three seconds' worth.
float effectiveLength(const char* text) {
    const float speed = announceSpeed();
    const float n = float(std::strlen(text));
    // At speed 20 the minimum is 60: a text of 45 characters counts as 60 and lasts 3 seconds, one
    // of 100 lasts 5.
    return n >= 3.0f * speed ? n : std::floor(3.0f * speed);
}

bool editMode() {
    return Framework::framework && Framework::framework->getEditMode();
}

bool isNamedCharacter(const char* character) {
    return character && *character && *character != '-';
}

} // namespace

// The id counter is left running, so ids handed out earlier are not reused for new texts.
void GameState::initAnnouncements() {
    for (Announcement& a : announcements)
        a.reset();
    animatedAnnouncement.reset();
    Action::numErrors = 0;
}

int GameState::postAnnouncement(const char* text, int party, const char* iconName) {
    // Outside edit mode a text for another party stops here, before it is logged or takes an id;
    // party -1 addresses everyone.
    if (!editMode() && party != activePlayer && party != -1)
        return -1;
    Console::output(3, text);
    // Runs from the end so that each slot is copied before it is overwritten. The oldest text
    // drops out and its id is no longer found.
    for (int i = NUM_ANNOUNCEMENTS - 1; i > 0; --i)
        announcements[i] = announcements[i - 1];
    Announcement& a = announcements[0];
    a.reset();
    a.id = nextAnnouncementId++;
    std::snprintf(a.text, sizeof a.text, "%s", text ? text : "");
    a.progress = 0.0f;
    // Measured on the stored copy, so a text cut to fit gets the duration of what is shown.
    const float length = effectiveLength(a.text);
    // Progress per second: a length of 100 at speed 20 gives 0.2, which reaches 1 after the 5
    // seconds posted as duration.
    a.speed = announceSpeed() / length;
    const double duration = double(length / announceSpeed());
    if (iconName)
        gEventReactor.postEvent("show_announce", EventData(a.text), EventData(duration), EventData(a.id),
                                EventData(iconName));
    else
        gEventReactor.postEvent("show_announce", EventData(a.text), EventData(duration), EventData(a.id));
    return a.id;
}

int GameState::announce(const char* text, int party) {
    return postAnnouncement(text, party, nullptr);
}

int GameState::announce(const char* text, int party, ResourceHandle<ITexture> icon) {
    const char* name = nullptr;
    // The event carries the texture's name, not its handle. If none can be found, the text is
    // posted without an icon.
    if (!icon.isNull() && ITextureManager::manager)
        if (ITexture* t = ITextureManager::manager->getResource(icon))
            name = t->getName();
    return postAnnouncement(text, party, name);
}

void GameState::formatAnnouncement(char* out, int message, InsertedText* inserts) {
    // The inserts are read up to one with a null text, and never more than
    // the template has places for.
    const int index = globalTextTemplate(message);
    const FormattedLine* line = FormattedLine::get(index);
    const int places = line ? line->placeholderCount : 0;
    int count = 0;
    while (inserts && count < places && inserts[count].text)
        ++count;
    FormattedLine::print(out, Announcement::TEXT_SIZE, index, inserts, count);
}

int GameState::announce(int message, InsertedText* inserts, int party) {
    char text[Announcement::TEXT_SIZE];
    formatAnnouncement(text, message, inserts);
    int id = announce(text, party);
    // Edit mode is not considered here: another party's text is then shown, but without its sound.
    if (party == activePlayer || party == -1) {
        int sound = globalTextSound(message);
        if (sound >= 0 && Framework::framework && Framework::framework->soundManager)
            Framework::framework->soundManager->play(sound);
    }
    return id;
}

int GameState::animatedAnnounce(const char* character, int message, InsertedText* inserts, int party) {
    // The name becomes part of a file path: one that is no plain name is
    // spoken as an ordinary announcement.
    if (!isNamedCharacter(character) || !FileServer::isSafeFileName(character))
        return announce(message, inserts, party);
    char text[Announcement::TEXT_SIZE];
    formatAnnouncement(text, message, inserts);
    // Repeated from postAnnouncement, which this path bypasses.
    if (!editMode() && party != activePlayer && party != -1)
        return -1;
    char line[Announcement::TEXT_SIZE + 128];
    std::snprintf(line, sizeof line, "%s: %s", character, text);
    Console::output(3, line);
    Announcement& a = animatedAnnouncement;
    a.reset();
    a.id = nextAnnouncementId++;
    std::snprintf(a.text, sizeof a.text, "%s", text);
    a.progress = 0.0f;
    const float length = effectiveLength(a.text);
    a.speed = announceSpeed() / length;
    char video[400];
    std::snprintf(video, sizeof video, "../data/resources/animated_textures/character_%s_speaks.wmv",
                  character);
    // The sound travels with the event instead of being played here as in announce.
    gEventReactor.postEvent("show_animated_announce", EventData(video), EventData(a.text),
                            EventData(globalTextSound(message)), EventData(double(length / announceSpeed())),
                            EventData(a.id));
    return a.id;
}

// The pointer leads into a reused slot: the next announcement moves another text there, so look it
// up again by id.
Announcement* GameState::getAnnouncement(int id) {
    for (Announcement& a : announcements)
        if (a.id == id && a.progress < 1.0f)
            return &a;
    if (animatedAnnouncement.id == id && animatedAnnouncement.progress < 1.0f)
        return &animatedAnnouncement;
    return nullptr;
}

void GameState::announceFinnished(int id) {
    if (Announcement* a = getAnnouncement(id)) {
        // With the id gone and progress full, a second call for the same id finds nothing and
        // changes nothing.
        a->id = -1;
        a->progress = 1.0f;
    }
}

void GameState::updateAnnouncements() {
    Action::numErrors = 0;
}
