/*
 * Turns the player's commands into messages for ships and events for trigger scripts, and narrows
 * picked targets to those a command may use. A button press enters through SetOrderState, which
 * either keeps a state for a command still waiting for its target or dispatches at once to
 * selection group 0. The dispatch methods pack their arguments into an OrderWords block and send
 * it through the framework's messenger, which is looked up at each use because it can be absent or
 * replaced. The target filters shrink the caller's group in place and, when asked, announce why
 * nothing was left. They run apart from the dispatch methods, which do not call them, so a caller
 * has to filter first.
 */
#include "interface/MGameOrderDispatcher.h"

#include "core/Solid.h"
#include "core/Weapon.h"
#include "framework/Framework.h"
#include "lua/EventReactor.h"
#include "sound/SoundManager.h"
#include "foundation/FormattedLine.h"
#include "view/PolarCamera.h"
#include "gui/MBaseControl.h"
#include "shipai/GroupFormation.h"
#include "interface/MGuiInfoCollector.h"
#include "net/Session.h"
#include "core/GameState.h"
#include "core/GlobalMessages.h"
#include "core/MatchFilters.h"
#include "core/Player.h"
#include "core/DNA.h"
#include "core/DefiniteOrder.h"
#include "core/EntityFilters.h"
#include "core/Gene.h"
#include "core/Order.h"
#include "core/Ship.h"
#include "world/Entity.h"
#include "world/EntityType.h"
#include "world/Group.h"
#include "world/Messenger.h"
#include "world/World.h"
#include "foundation/TextCut.h"

#include <cstdio>
#include <cstring>

namespace MsGUI {

namespace {

// A unit name fills a fixed field of 64 four-byte words, 256 bytes, so it may have at most 255
// characters before the closing zero.
constexpr int NAME_WORDS = 64;
constexpr int CHECK_BOX = 8;

Messenger* messenger() {
    Framework* fw = Framework::framework;
    return fw ? fw->messenger : nullptr;
}

Entity* resolve(const Handle& h) {
    Framework* fw = Framework::framework;
    if (!fw || !fw->world)
        return nullptr;
    // getEntity gets a copy, so whatever it does to its argument leaves the caller's handle as it
    // was.
    Handle copy = h;
    return fw->world->getEntity(copy);
}

// A null or empty group gives the dummy handle instead of failing. The orders with a target are
// still sent in that case, carrying the dummy as their target.
Handle firstOf(Group* group) {
    return group && !group->isEmpty() ? group->getMember(0) : Handle::dummy();
}

int localParty() {
    return MGuiInfoCollector::Instance()->GetActivePlayerID();
}

// The party's record; null outside the table or without a match.
const Player* partyOf(GameState* gs, int party) {
    return gs && party >= 0 && party < GameState::MAX_PARTIES ? &gs->players[party] : nullptr;
}

} // namespace

// ---- the words of an order ----

OrderWords::OrderWords(int templateOrder) {
    // Each order block opens with -1 and the template order; the arguments follow from the third
    // word on. Hold fire switched on, for example, starts -1, ORDER_HOLD_FIRE, 1.
    std::memset(words, 0, sizeof words);
    word(-1).word(templateOrder);
}

// Words beyond the message's capacity are dropped without a sign, so a chain of calls cannot write
// past the array, but an overlong order would go out cut short.
OrderWords& OrderWords::word(int32_t value) {
    if (n < Message::NUM_PARAMETERS)
        words[n++].setInt(value);
    return *this;
}

// A handle takes two words, index first and id second. The receiver depends on this order.
OrderWords& OrderWords::handle(const Handle& h) {
    return word(h.getIndex()).word(h.getId());
}

// Coordinates are stored with setFloat, not rounded to integers through word, so three words carry
// the exact position.
OrderWords& OrderWords::point(const MMath::MVector3& p) {
    for (float f : {p.x, p.y, p.z})
        if (n < Message::NUM_PARAMETERS)
            words[n++].setFloat(f);
    return *this;
}

// Adds the whole name field or nothing. On false the block is unchanged and lacks its name, so the
// callers must not send it. A text of 255 characters passes, one of 256 is refused.
bool OrderWords::name(const char* text) {
    if (!text || std::strlen(text) >= std::size_t(NAME_WORDS) * 4 || n + NAME_WORDS > Message::NUM_PARAMETERS)
        return false;
    // The field is zeroed first: the text gets its closing zero and the unused bytes are the same
    // for every sender of that name.
    char field[NAME_WORDS * 4] = {};
    std::memcpy(field, text, std::strlen(text));
    std::memcpy(&words[n], field, sizeof field);
    n += NAME_WORDS;
    return true;
}

// Appends zero words as the tail of the block; an order that needs a longer tail passes its own
// count.
OrderWords& OrderWords::end(int trailing) {
    for (int i = 0; i < trailing; ++i)
        word(0);
    return *this;
}

// ---- the dispatcher ----

const int MGameOrderDispatcher::LISTENED_EVENTS[NUM_LISTENED] = {31, 32, 45, 46, 41, 43, 44, 38, 47, 49, 42};

// Built on first use, and building it already registers the listeners. A first call made before
// the framework has a messenger leaves it without listeners until InitGameOrderDispatcher or
// registerListeners runs again.
MGameOrderDispatcher* MGameOrderDispatcher::Instance() {
    static MGameOrderDispatcher dispatcher;
    return &dispatcher;
}

MGameOrderDispatcher::MGameOrderDispatcher() {
    InitGameOrderDispatcher();
}

MGameOrderDispatcher::~MGameOrderDispatcher() {
    unregisterListeners();
}

void MGameOrderDispatcher::registerListeners() {
    Messenger* m = messenger();
    if (!m)
        return;
    // Each start of play listens once: a second start must not count twice.
    unregisterListeners();
    // unregisterListeners returns early when the messenger has been replaced and then keeps the
    // old pointer. Clearing it here drops that stale value before the new registration.
    listenedOn = nullptr;
    for (int id : LISTENED_EVENTS)
        m->registerListener(id);
    listenedOn = m;
}

// listenedOn is only compared, never followed, because the messenger it names may be gone already.
void MGameOrderDispatcher::unregisterListeners() {
    Messenger* m = messenger();
    // A messenger made since then never had them.
    if (!listenedOn || m != listenedOn)
        return;
    for (int id : LISTENED_EVENTS)
        m->unregisterListener(id);
    listenedOn = nullptr;
}

// Puts the order state back to its start: no pending order, no ally chosen (-1), no owner ship or
// weapon, no stacking. It can be run repeatedly, since registering first removes an earlier
// registration on the same messenger.
void MGameOrderDispatcher::InitGameOrderDispatcher() {
    orderState = 0;
    assistantID = -1;
    orderOwner = Handle::dummy();
    orderOwnerWeapon = -1;
    stackOrders = 0;
    orderOwnerUnitName.clear();
    registerListeners();
}

// Delay given to each order and party call sent from here: Session::TickDelay while a session
// exists, otherwise 1. Events raised with generateEvent do not use it.
int MGameOrderDispatcher::orderDelay() {
    Framework* fw = Framework::framework;
    return fw && fw->session ? Session::TickDelay : 1;
}

// The sender is the dummy handle, as the order comes from the player and not from an entity.
// Without a messenger the order is dropped silently.
void MGameOrderDispatcher::sendTo(const Handle& ship, const OrderWords& words, int kind) {
    if (Messenger* m = messenger())
        m->send(Handle::dummy(), ship, kind, orderDelay(), words.data(), words.count());
}

void MGameOrderDispatcher::sendToGroup(Group* group, const OrderWords& words, int kind) {
    Messenger* m = messenger();
    if (m && group)
        m->send(Handle::dummy(), group, kind, orderDelay(), words.data(), words.count());
}

// For orders that one ship carries out: the rest of the group hears nothing, and an empty group
// sends nothing.
void MGameOrderDispatcher::sendToFirst(Group* group, const OrderWords& words) {
    if (group && !group->isEmpty())
        sendTo(group->getMember(0), words, orderKind());
}

// The response number indexes the ship's own sound table, where an entry below 0 means it has no
// sound for that occasion. A handle that no longer resolves to a ship is silent too.
void MGameOrderDispatcher::playResponse(const Handle& h, int response) {
    Entity* e = resolve(h);
    Ship* s = e ? Ship::of(e) : nullptr;
    Framework* fw = Framework::framework;
    // A disabled ship keeps quiet; it still answers being selected.
    if (!s || !fw || !fw->soundManager || s->responseSounds[response] < 0 ||
        (s->disabled && response != RESPONSE_SELECT))
        return;
    fw->soundManager->playUnitResponse(s->responseSounds[response]);
}

void MGameOrderDispatcher::playResponseOfFirst(Group* group, int response) {
    if (group && !group->isEmpty())
        playResponse(group->getMember(0), response);
}

bool shipAcceptsOrder(Ship* ship, int templateOrder) {
    return ship && ship->acceptsOrder(templateOrder);
}

// Asks one ship. A handle that no longer resolves, or an entity that is no ship, counts as a
// refusal.
int MGameOrderDispatcher::AcceptsOrder(int templateOrder, const Handle& ship) {
    Entity* e = resolve(ship);
    return e && shipAcceptsOrder(Ship::of(e), templateOrder) ? 1 : 0;
}

// Maps a button to the order behind it by way of its bit: the first button gives 1, the third
// gives 4. The range ends at 31 buttons, so the largest shift is 30 and the result stays a
// positive int. A missing name or order answers 0.
int MGameOrderDispatcher::AcceptsOrderButton(int button, const Handle& ship) {
    if (button < ATTACK_ORDER_BUTTON || button >= ATTACK_ORDER_BUTTON + 31)
        return 0;
    const char* name = MGuiInfoCollector::Instance()->GetShipOrderName(1 << (button - ATTACK_ORDER_BUTTON));
    const DefiniteOrder* order = name ? Order::getDefiniteOrder(Order::getDefiniteOrderIndex(name)) : nullptr;
    return order ? AcceptsOrder(order->templateOrder, ship) : 0;
}

// ---- the dispatch table ----

void MGameOrderDispatcher::DispatchOrderSTOP(Group* group) {
    // Goes out as one message to the whole group without asking each ship, and the first member
    // answers for all.
    sendToGroup(group, OrderWords(ORDER_STOP).end(), orderKind());
    playResponseOfFirst(group, RESPONSE_STOP);
}

void MGameOrderDispatcher::DispatchOrderHOLD_FIRE(Group* group, int on) {
    sendToGroup(group, OrderWords(ORDER_HOLD_FIRE).word(on ? 1 : 0).end(), orderKind());
}

void MGameOrderDispatcher::DispatchOrderHOLD_POSITION(Group* group) {
    sendToGroup(group, OrderWords(ORDER_HOLD_POSITION).end(), orderKind());
}

void MGameOrderDispatcher::DispatchOrderABORT_PRODUCTION(Group* group) {
    sendToGroup(group, OrderWords(ORDER_ABORT_PRODUCTION).end(), orderKind());
}

void MGameOrderDispatcher::DispatchOrderSTORE(Group* group) {
    // The block is built once and reused for each ship. Ships that do not accept the order are
    // left out, so a mixed selection can be given it.
    const OrderWords words = OrderWords(ORDER_STORE).end();
    for (int i = 0; group && i < group->getSize(); ++i)
        if (AcceptsOrder(ORDER_STORE, group->getMember(i)))
            sendTo(group->getMember(i), words, orderKind());
}

// Sends to the accepting ships one by one and remembers the first of them, so the spoken answer
// comes from a ship that really heals. Switching healing off gives no answer.
void MGameOrderDispatcher::DispatchOrderHEAL(Group* group, int on) {
    const OrderWords words = OrderWords(ORDER_HEAL).word(on ? 1 : 0).end();
    Handle first = Handle::dummy();
    for (int i = 0; group && i < group->getSize(); ++i) {
        const Handle h = group->getMember(i);
        if (!AcceptsOrder(ORDER_HEAL, h))
            continue;
        sendTo(h, words, orderKind());
        // The dummy handle's id of -1 marks that no ship has accepted yet.
        if (first.getId() == -1)
            first = h;
    }
    if (on && first.getId() != -1)
        playResponse(first, RESPONSE_HEALING);
}

// type is the upgrade's number (SetOrderState passes 4, 2 or 1) and abort is 1 to cancel that
// upgrade instead of starting it.
void MGameOrderDispatcher::DispatchOrderUPGRADE(Group* group, int type, int abort) {
    sendToFirst(group, OrderWords(ORDER_UPGRADE).word(type).word(abort).end());
}

void MGameOrderDispatcher::DispatchOrderBUILT_IN_ABILITY_NO_TARGET(Group* group, int weapon) {
    sendToFirst(group, OrderWords(ORDER_BUILT_IN_ABILITY_NO_TARGET).word(weapon).end());
}

void MGameOrderDispatcher::DispatchOrderFIRE_SPECIAL_NO_TARGET(Group* group, int weapon) {
    sendToFirst(group, OrderWords(ORDER_FIRE_SPECIAL_NO_TARGET).word(weapon).end());
}

void MGameOrderDispatcher::DispatchOrderCREATE_UNIT(Group* group, const char* unitName) {
    // An unusable name stops the order here; a block without its name field would put the later
    // words in the wrong place.
    OrderWords words(ORDER_CREATE_UNIT);
    if (words.name(unitName))
        sendToFirst(group, words.end());
}

void MGameOrderDispatcher::DispatchOrderGUARD(Group* group, Group* target) {
    sendToGroup(group, OrderWords(ORDER_GUARD).handle(firstOf(target)).end(), orderKind());
}

void MGameOrderDispatcher::DispatchOrderFOLLOW(Group* group, Group* target) {
    // Two closing words here: -1, ORDER_FOLLOW, index, id, 0, 0.
    sendToGroup(group, OrderWords(ORDER_FOLLOW).handle(firstOf(target)).end(2), orderKind());
}

void MGameOrderDispatcher::DispatchOrderMOVE_TO_ENTITY(Group* group, Group* target) {
    sendToGroup(group, OrderWords(ORDER_MOVE_TO_ENTITY).handle(firstOf(target)).end(), orderKind());
}

void MGameOrderDispatcher::DispatchOrderATTACK(Group* group, Group* target) {
    sendToGroup(group, OrderWords(ORDER_ATTACK).handle(firstOf(target)).end(), orderKind());
    playResponseOfFirst(group, RESPONSE_ATTACK);
}

void MGameOrderDispatcher::DispatchOrderHARVEST(Group* group, Group* target) {
    // Sent to each member separately and without asking AcceptsOrder, unlike the store order.
    const OrderWords words = OrderWords(ORDER_HARVEST).handle(firstOf(target)).end();
    for (int i = 0; group && i < group->getSize(); ++i)
        sendTo(group->getMember(i), words, orderKind());
}

void MGameOrderDispatcher::DispatchOrderINVADE(Group* invader, Group* target) {
    sendToFirst(invader, OrderWords(ORDER_INVADE).handle(firstOf(target)).end());
}

void MGameOrderDispatcher::DispatchOrderBUILT_IN_ABILITY(Group* group, Group* target, int weapon) {
    // The weapon comes before the target's handle. The special-fire order uses the same layout.
    sendToFirst(group, OrderWords(ORDER_BUILT_IN_ABILITY).word(weapon).handle(firstOf(target)).end());
}

void MGameOrderDispatcher::DispatchOrderFIRE_SPECIAL_AT_ENTITY(Group* group, Group* target, int weapon) {
    sendToFirst(group, OrderWords(ORDER_FIRE_SPECIAL_AT_ENTITY).word(weapon).handle(firstOf(target)).end());
}

void MGameOrderDispatcher::DispatchOrderCREATE_UNIT_FROM_TARGET(Group* group, Group* target,
                                                                const char* unitName) {
    // The fixed width of the name keeps the words behind it in place: the name takes words 2 to
    // 65, the target's handle 66 and 67, and a 0 follows at 68.
    OrderWords words(ORDER_CREATE_UNIT_FROM_TARGET);
    if (words.name(unitName))
        sendToFirst(group, words.handle(firstOf(target)).word(0).end());
}

// Each ship gets its own destination: the formation lays out slots abreast around the point,
// facing along the line from the leader to it. A group without a leader gets no order.
void MGameOrderDispatcher::DispatchOrderMOVE(Group* group, const MMath::MVector3& destination) {
    if (!group)
        return;
    GroupFormation formation(*group);
    Ship* leader = formation.GetLeader();
    if (!leader)
        return;
    float at[3];
    leader->getEntity()->getPosition(at, 1);
    MMath::MVector3 direction = destination - MMath::MVector3(at);
    direction.Normalize();
    for (const GroupFormation::Slot& slot :
         formation.ComputeSlots(destination, direction, GroupFormation::LINE_ABREAST)) {
        const Handle h = slot.first->getEntity()->getHandle();
        // The move cursor is confirmed only when a ship has been sent an order, so a click that no
        // ship accepts does not look accepted.
        if (AcceptsOrder(ORDER_MOVE_TO_LOCATION, h)) {
            sendTo(h, OrderWords(ORDER_MOVE_TO_LOCATION).point(slot.second).end(), orderKind());
            MGuiInfoCollector::Instance()->ConfirmMove();
        }
    }
    playResponseOfFirst(group, RESPONSE_MOVE);
}

// Asks the ally in assistantID for help at the target, so that field must be set beforehand. The
// steps are: note the request, refresh the diplomat list, message the ally's controller, announce
// the call, raise the event for scripts, and leave the assist state.
void MGameOrderDispatcher::DispatchOrderASSIST(Group* target) {
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    Framework* fw = Framework::framework;
    // A request made earlier keeps its time.
    if (!gui->GetAssistance().count(assistantID)) {
        MGuiInfoCollector::Assistance record;
        record.requestTime = fw ? int(float(fw->getTickCount()) * fw->getTickLength()) : 0;
        gui->GetAssistance()[assistantID] = record;
    }
    gEventReactor.postEvent("UpdateDiplomatList", EventData(3.0));
    // Without a target only the request is noted. The order state is left alone, so the player can
    // still pick a place.
    if (!target || target->isEmpty())
        return;
    GameState* gs = GameState::current();
    const Player* ally = partyOf(gs, assistantID);
    const Handle at = target->getMember(0);
    if (ally)
        if (Messenger* m = messenger()) {
            // A help call, not an order: 0, the caller, the place.
            const Message::Parameter call[7] = {{0}, {localParty()}, {at.getIndex()}, {at.getId()}, {0}, {0},
                                                {0}};
            m->send(Handle::dummy(), ally->controller, MSG_ASSIST, orderDelay(), call, 7);
        }
    if (ally && gs) {
        Entity* e = resolve(at);
        Ship* ship = e ? Ship::of(e) : nullptr;
        Solid* solid = e && !ship ? Solid::of(e) : nullptr;
        // A zero key closes the insert list. The ship case fills the second entry, so the third
        // has to remain as the end mark.
        InsertedText inserts[3] = {{'p', ally->name}, {0, nullptr}, {0, nullptr}};
        GlobalMessageId message = GM_ALLY_ASSIST_NEAR_OBJECT;
        if (ship) {
            message = GM_ALLY_ASSIST_NEAR_SHIP;
            inserts[1] = {'s', ship->displayName};
        } else if (solid) {
            message = solid->isPlanet ? GM_ALLY_ASSIST_NEAR_PLANET : GM_ALLY_ASSIST_NEAR_ASTEROID;
        }
        gs->announce(gGlobalMessages[message], inserts, -1);
    }
    Messenger* m = messenger();
    if (m && m->hasListeners(EVENT_ASSIST)) {
        const int32_t data[] = {localParty(), assistantID, at.getIndex(), at.getId()};
        // Trigger scripts wait for it on every machine.
        m->generateEvent(EVENT_ASSIST, data, true);
    }
    // refreshOrderButton may write to its state argument, so it needs a variable even though the
    // result is not used.
    int state = 0;
    refreshOrderButton(state, 0);
    orderState = 0;
}

// The counterpart of the assist call, to one ally: a message to its controller, an announcement
// and an event. A party outside the table, or no match, does nothing.
void MGameOrderDispatcher::DispatchOrderDISMISS(int party) {
    GameState* gs = GameState::current();
    const Player* ally = partyOf(gs, party);
    if (!ally)
        return;
    if (Messenger* m = messenger()) {
        const Message::Parameter words[5] = {{0}, {localParty()}, {0}, {0}, {0}};
        m->send(Handle::dummy(), ally->controller, MSG_DISMISS, orderDelay(), words, 5);
    }
    InsertedText inserts[2] = {{'p', ally->name}, {0, nullptr}};
    // A found ally implies a match, so gs needs no test of its own here.
    gs->announce(gGlobalMessages[GM_ALLY_DISMISS], inserts, -1);
    Messenger* m = messenger();
    if (m && m->hasListeners(EVENT_DISMISS)) {
        const int32_t data[] = {localParty(), party};
        // Trigger scripts wait for it on every machine.
        m->generateEvent(EVENT_DISMISS, data, true);
    }
}

// Checks the laboratory first and the blood second, so only the first obstacle is announced.
// Having exactly the price is enough: 50 blood pays for a gene worth 50. Nothing is deducted here;
// the method only raises the event.
void MGameOrderDispatcher::DispatchProduceGene(const Gene* gene) {
    GameState* gs = GameState::current();
    const int party = localParty();
    if (!gene || !gs || party < 0 || party >= GameState::MAX_PARTIES)
        return;
    const Player& player = gs->players[party];
    if (player.getNumShips(Ship::LABORATORY) == 0) {
        gs->announce(gGlobalMessages[GM_CANNOT_PRODUCE_GENE_LACK_LAB], nullptr, -1);
    } else if (player.bloodAmount < float(gene->calcValueInBlood())) {
        gs->announce(gGlobalMessages[GM_CANNOT_PRODUCE_GENE_LACK_RESOURCES], nullptr, -1);
    } else if (Messenger* m = messenger()) {
        const int32_t data[] = {party, gene->id};
        m->generateEvent(EVENT_PRODUCE_GENE, data, true);
    }
}

void MGameOrderDispatcher::DispatchSellGene(const Gene* gene) {
    Messenger* m = messenger();
    if (!gene || !m)
        return;
    // The gene's stamp is the match state's, at the event in the tick.
    const int32_t data[] = {localParty(), gene->id};
    m->generateEvent(EVENT_SELL_GENE, data, true);
}

void MGameOrderDispatcher::DispatchSellGene(const Handle& ship, const Gene* gene) {
    // Selling straight from a ship is an extraction whose result goes to the sell basket. It is
    // sent as MSG_ORDER and not as orderKind(), so the player's current order kind does not affect
    // it.
    if (gene && resolve(ship))
        sendTo(ship, OrderWords(ORDER_EXTRACT_GENE).word(gene->id).word(GENE_TO_SELL_BASKET).end(),
               MSG_ORDER);
}

// The height argument is ignored: the camera is always sent to a point on the plane y = 0.
void MGameOrderDispatcher::DispatchOrderMOVE_CAMERA(float x, float, float z) {
    if (PolarCamera* camera = MGuiInfoCollector::Instance()->GetGameCamera())
        camera->MoveCamera(MMath::MVector3(x, 0.0f, z));
}

// The handles decide the kind of transfer: two ships exchange directly, a lone giver extracts to
// the pool, a lone taker receives from the pool. A refusal is announced instead of sending an
// order.
void MGameOrderDispatcher::DispatchTransferGene(const Handle& from, const Handle& to, int geneId) {
    GameState* gs = GameState::current();
    Entity* fromEntity = resolve(from);
    Entity* toEntity = resolve(to);
    // This also covers two handles that resolve to nothing, since both pointers are null then, as
    // well as a ship dropped on itself.
    if (fromEntity == toEntity || localParty() < 0 || !gs)
        return;
    Ship* giver = fromEntity ? Ship::of(fromEntity) : nullptr;
    Ship* taker = toEntity ? Ship::of(toEntity) : nullptr;
    auto tell = [gs](GlobalMessageId message) { gs->announce(gGlobalMessages[message], nullptr, -1); };
    // What keeps the receiving ship from taking a gene; GM_COUNT when nothing.
    auto refusal = [](const Ship* s) {
        return s->isDead                           ? GM_CANNOT_MUTATE_NOT_ALIVE
               : !s->isOrganic                     ? GM_CANNOT_MUTATE_NOT_ORGANIC
               : !s->genes || !s->genes->hasRoom() ? GM_CANNOT_PRODUCE_GENE_LACK_SLOT
                                                   : GM_COUNT;
    };
    if (giver && taker) {
        // The dead giver is tested before the taker's own obstacles, and the morph switches come
        // last, so one message at most is shown.
        const GlobalMessageId refused = giver->isDead ? GM_CANNOT_MUTATE_NOT_ALIVE : refusal(taker);
        if (refused != GM_COUNT)
            tell(refused);
        else if (!giver->morphEnabled || !taker->morphEnabled)
            tell(GM_CANNOT_MUTATE_MORPH_DISABLED);
        else if (geneId >= 0)
            sendTo(fromEntity->getHandle(),
                   OrderWords(ORDER_TRANSFER_GENE_TO_SHIP).word(geneId).handle(toEntity->getHandle()).end(),
                   MSG_ORDER);
    } else if (giver) {
        if (geneId >= 0)
            sendTo(fromEntity->getHandle(),
                   OrderWords(ORDER_EXTRACT_GENE).word(geneId).word(GENE_TO_POOL).end(), MSG_ORDER);
    } else if (taker) {
        const Player* me = partyOf(gs, localParty());
        // A gene id below 0 is let through only on this path, and then the party needs a
        // laboratory; that test comes before those of the receiving ship.
        const GlobalMessageId refused = geneId < 0 && (!me || me->getNumShips(Ship::LABORATORY) == 0)
                                            ? GM_CANNOT_PRODUCE_GENE_LACK_LAB
                                            : refusal(taker);
        if (refused != GM_COUNT)
            tell(refused);
        else if (!taker->morphEnabled)
            tell(GM_CANNOT_MUTATE_MORPH_DISABLED);
        else
            sendTo(toEntity->getHandle(),
                   OrderWords(ORDER_RECEIVE_GENE).word(geneId).word(GENE_TO_POOL).end(), MSG_ORDER);
    }
}

// ---- the order state ----

int MGameOrderDispatcher::refreshOrderButton(int& state, int button) {
    // Reads the check box before the panel update and writes it back after it, because the update
    // may change the box. The result tells whether the box stood at 3 beforehand, which the on/off
    // orders take as on. With state -1 a box at 3 is written back as 1.
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    MBaseControl* control = gui->GetInfoControl(button);
    int check = control && control->GetType() == CHECK_BOX ? control->GetCheckedState() : 0;
    const int on = check == 3 ? 1 : 0;
    if (check == 3 && state == -1)
        check = 1;
    gui->UpdateOrderPanel(1);
    // At 2 the panel's fresh value wins. If it is now 0, a pending state is cancelled through the
    // reference; -1 is kept, so a direct command still runs.
    if (check == 2 && control) {
        const int now = control->GetCheckedState();
        if (now == 0) {
            check = 0;
            if (state != -1)
                state = 0;
        } else if (now == 1) {
            check = 1;
        }
    }
    if (control)
        control->SetCheckedState(check, 0);
    return on;
}

// A state of -1 means the button acts at once; any other value is kept as the pending order until
// a target is picked. The refresh comes first because it may reset the state to 0.
void MGameOrderDispatcher::SetOrderState(int state, int button) {
    MGuiInfoCollector* gui = MGuiInfoCollector::Instance();
    Group* selection = gui->GetPlayerSelection(0);
    const bool hasSelection = !selection->isEmpty();
    const int on = refreshOrderButton(state, button);
    if (state != -1) {
        // A pending order needs a selection to carry it out. Special fire and assistance are the
        // exceptions: with nothing selected an ordinary state becomes 0, while these two stay.
        if ((!hasSelection || state == 0) && state != MOS_FIRE_SPECIAL)
            state = state == MOS_ASSIST ? MOS_ASSIST : 0;
        orderState = state;
        return;
    }
    switch (button) {
    case STORE_ORDER_BUTTON:
        DispatchOrderSTORE(selection);
        break;
    case PRODUCE_ORDER_BUTTON:
        // The menu is bound to the first selected ship before the event opens it.
        gui->SetProduceMenu(1, firstOf(selection));
        gEventReactor.postEvent("EACTIVATE_PRODUCE_MENU");
        break;
    case HEAL_ORDER_BUTTON:
    case TECHNO_HEAL_ORDER_BUTTON:
        DispatchOrderHEAL(selection, on);
        break;
    case STOP_ORDER_BUTTON:
        DispatchOrderSTOP(selection);
        break;
    case HOLD_FIRE_ORDER_BUTTON:
        DispatchOrderHOLD_FIRE(selection, on);
        break;
    case HOLD_POSITION_ORDER_BUTTON:
        DispatchOrderHOLD_POSITION(selection);
        break;
    case ABORT_CREATION_ORDER_BUTTON:
        DispatchOrderABORT_PRODUCTION(selection);
        break;
    case UPGRADE_PRODUCE_MOTHERSHIP_ORDER_BUTTON:
    case ABORT_UPGRADE_PRODUCE_MOTHER_SHIP_ORDER_BUTTON:
        // One case serves both buttons of a pair: the comparison gives 1 for the abort button and
        // 0 for the start button.
        DispatchOrderUPGRADE(selection, 4, button == ABORT_UPGRADE_PRODUCE_MOTHER_SHIP_ORDER_BUTTON);
        break;
    case UPGRADE_PRODUCE_LAB_ORDER_BUTTON:
    case ABORT_UPGRADE_PRODUCE_LAB_ORDER_BUTTON:
        DispatchOrderUPGRADE(selection, 2, button == ABORT_UPGRADE_PRODUCE_LAB_ORDER_BUTTON);
        break;
    case UPGRADE_STORE_BLOOD_ORDER_BUTTON:
    case ABORT_STORE_BLOOD_ORDER_BUTTON:
        DispatchOrderUPGRADE(selection, 1, button == ABORT_STORE_BLOOD_ORDER_BUTTON);
        break;
    default:
        break;
    }
    // A direct command also ends whatever order was waiting for a target.
    orderState = 0;
}

// ---- filters and the display order ----

int KeepOwnLiveShips(Group& group) {
    // Survivors are gathered in a second group, so the indices stay valid during the walk and the
    // order is kept. Without a local party nothing qualifies and the group ends up empty.
    const int party = localParty();
    Group kept;
    for (int i = 0; i < group.getSize(); ++i) {
        Entity* e = group.getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        if (s && party >= 0 && e->getPlayer() == party && !s->isDead)
            kept.add(e->getHandle());
    }
    group = kept;
    return group.isEmpty() ? 0 : 1;
}

namespace {

// Lower ranks are shown first. Entities that are not ships share the last rank with the ordinary
// ships.
int displayRank(Entity* e) {
    Ship* s = Ship::of(e);
    if (!s)
        return 4;
    switch (s->category) {
    case Ship::STATION:
        return 0;
    case Ship::MOTHERSHIP:
        return 1;
    case Ship::LABORATORY:
        return 2;
    case Ship::RESERVOIR:
        return 3;
    default:
        return 4;
    }
}

} // namespace

// Below 0 puts a first. Rank decides before anything else: a mothership (1) comes before a
// laboratory (2) whatever their sizes. Within the last rank the larger avoidance radius leads, and
// remaining ties go to the higher handle index, then the higher id, which keeps the order steady
// between calls. If either handle no longer resolves the answer is 0.
int CompareSelectionOrder(const Handle& a, const Handle& b) {
    Entity* ea = resolve(a);
    Entity* eb = resolve(b);
    if (!ea || !eb)
        return 0;
    const int ra = displayRank(ea);
    const int rb = displayRank(eb);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    if (ra == 4 && ea->getAvoidanceRadius() != eb->getAvoidanceRadius())
        return ea->getAvoidanceRadius() > eb->getAvoidanceRadius() ? -1 : 1;
    const Handle& ha = ea->getHandle();
    const Handle& hb = eb->getHandle();
    if (ha.getIndex() != hb.getIndex())
        return ha.getIndex() > hb.getIndex() ? -1 : 1;
    return ha.getId() > hb.getId() ? -1 : 1;
}

} // namespace MsGUI

namespace MsGUI {

namespace {

void refuse(int announce, int message) {
    GameState* gs = GameState::current();
    if (announce && gs)
        gs->announce(message, nullptr, -1);
}

// Common ending of the target filters. An empty result leaves out untouched, so a caller must look
// at the return value before using it; out may be null when only the answer matters.
bool finish(Group& targets, Group* out) {
    if (targets.isEmpty())
        return false;
    if (out)
        out->set(&targets);
    return true;
}

// Ships in creation that are not stone.
class ProducingFilter : public Filter {
public:
    bool test(Entity* e) override {
        Ship* s = e ? Ship::of(e) : nullptr;
        return s && (s->lifeState & Ship::BEING_CREATED) && s->technology != Ship::STONE;
    }
};

// Present in space: anything but a ship docked inside another.
class PresentFilter : public Filter {
public:
    bool test(Entity* e) override {
        Ship* s = e ? Ship::of(e) : nullptr;
        return e && !(s && s->docking.docked);
    }
};

// A ship whose invasion level is below the invader's.
class WeakerInvasionFilter : public Filter {
public:
    explicit WeakerInvasionFilter(int32_t level) : level(level) {}
    bool test(Entity* e) override {
        Ship* s = e ? Ship::of(e) : nullptr;
        // The level must be strictly lower: an invader of level 3 can take a ship of level 2 but
        // not one of level 3.
        return s && s->invasion.level < level;
    }
    int32_t level;
};

// Keeps the targets of that attitude when any has it; false when none has.
template <class F> bool preferAttitude(Group& targets) {
    F filter(localParty());
    // Counting before applying matters: if no target has the attitude, the group stays whole for
    // the next preference to try.
    if (targets.testFilter(&filter) == 0)
        return false;
    targets.applyFilter(&filter);
    return true;
}

// The predicates: whether any target is a ship or a solid.
bool anyOfType(Group& targets, uint32_t mask) {
    EntityTypeFilter type(mask);
    return targets.testFilter(&type) > 0;
}

} // namespace

// With keepPassing the matching targets stay, without it they go. A group that arrives empty
// returns before any announcement, so in a chain of filters only the step that removed the last
// target speaks. The second negate gives the caller its filter back unchanged.
void FilterGroupAnnounced(Group& group, Filter& filter, int keepPassing, int announce, int message) {
    if (group.isEmpty())
        return;
    if (!keepPassing)
        filter.negate();
    group.applyFilter(&filter);
    if (!keepPassing)
        filter.negate();
    if (group.isEmpty())
        refuse(announce, message);
}

void RemoveActiveSelectionFromTargets(Group& targets, int announce, int message) {
    // The receivers are group 0: the active selection holds only units the
    // player does not command, so testing it let a ship target itself.
    Group* receivers = MGuiInfoCollector::Instance()->GetPlayerSelection(0);
    // A ship is taken out of its own targets only when it is the sole receiver. With several
    // receivers the target may be one of them, since the others can still act on it.
    if (targets.isEmpty() || receivers->getSize() != 1)
        return;
    targets.remove(receivers->getMember(0), true);
    if (targets.isEmpty())
        refuse(announce, message);
}

// Drops what cannot be attacked, then settles a mixed pick by preference. The order of the steps
// decides which message the player hears.
int FilterAttackTargets(Group& targets, Group* out, int announce) {
    if (localParty() < 0)
        return 0;
    LifeStateFilter embryo(Ship::GROWING);
    FilterGroupAnnounced(targets, embryo, 0, announce, gGlobalMessages[GM_CANNOT_ATTACK_EMBRYO]);
    ProducingFilter producing;
    FilterGroupAnnounced(targets, producing, 0, announce, gGlobalMessages[GM_TARGET_IS_PRODUCING]);
    RemoveActiveSelectionFromTargets(targets, announce, gGlobalMessages[GM_CANNOT_ATTACK_SELF]);
    PresentFilter present;
    FilterGroupAnnounced(targets, present, 1, announce, gGlobalMessages[GM_CANNOT_ATTACK_DOCKED]);
    // Hostile targets win over neutral ones, and neutral ones over solids: two enemies and a
    // neutral leave the two enemies. A single target skips this, so the player can deliberately
    // attack a friend.
    if (targets.getSize() > 1 && !preferAttitude<HostileFilter>(targets) &&
        !preferAttitude<NeutralFilter>(targets)) {
        EntityTypeFilter solid(EntityType::SOLID);
        if (targets.testFilter(&solid) > 0)
            targets.applyFilter(&solid);
    }
    return finish(targets, out) ? 1 : 0;
}

int FilterGuardTargets(Group& targets, Group* out, int announce) {
    // Without a ship in the pick the targets pass as they are. Otherwise the ships are preferred
    // and the tests below apply to them alone.
    if (!anyOfType(targets, EntityType::SHIP))
        return finish(targets, out) ? 1 : 0;
    EntityTypeFilter ships(EntityType::SHIP);
    targets.applyFilter(&ships);
    ProducingFilter producing;
    FilterGroupAnnounced(targets, producing, 0, announce, gGlobalMessages[GM_TARGET_IS_PRODUCING]);
    RemoveActiveSelectionFromTargets(targets, announce, gGlobalMessages[GM_CANNOT_GUARD_SELF]);
    HostileFilter hostile(localParty());
    FilterGroupAnnounced(targets, hostile, 0, announce, gGlobalMessages[GM_CANNOT_GUARD_ENEMY]);
    return finish(targets, out) ? 1 : 0;
}

int FilterFollowTargets(Group& targets, Group* out, int announce) {
    ProducingFilter producing;
    FilterGroupAnnounced(targets, producing, 0, announce, gGlobalMessages[GM_TARGET_IS_PRODUCING]);
    RemoveActiveSelectionFromTargets(targets, announce, gGlobalMessages[GM_CANNOT_FOLLOW_SELF]);
    return finish(targets, out) ? 1 : 0;
}

int FilterHarvestTargets(Group& targets, Group* out, int announce) {
    ProducingFilter producing;
    FilterGroupAnnounced(targets, producing, 0, announce, gGlobalMessages[GM_TARGET_IS_PRODUCING]);
    PresentFilter present;
    FilterGroupAnnounced(targets, present, 1, announce, gGlobalMessages[GM_CANNOT_HARVEST_DOCKED]);
    CarcassFilter carcass;
    // Carcasses win over everything else in the pick. This has to come before the storage test,
    // which would announce a refusal for them.
    if (targets.testFilter(&carcass) > 0) {
        targets.applyFilter(&carcass);
        return finish(targets, out) ? 1 : 0;
    }
    RemoveActiveSelectionFromTargets(targets, announce, gGlobalMessages[GM_CANNOT_HARVEST_SELF]);
    LifeStateFilter embryo(Ship::GROWING);
    FilterGroupAnnounced(targets, embryo, 0, announce, gGlobalMessages[GM_CANNOT_HARVEST_EMBRYO]);
    BloodStorageFilter storage;
    PartyFilter own(localParty());
    // The combined filter is given the addresses of the other two, so they must stay alive as long
    // as it is used.
    AllOfFilter ownStorage(&storage, &own);
    FilterGroupAnnounced(targets, ownStorage, 1, announce,
                         gGlobalMessages[GM_CANNOT_HARVEST_NON_STORAGE_AND_NON_CARCASS]);
    return finish(targets, out) ? 1 : 0;
}

// Says nothing on failure and leaves the targets whole, so a caller can try another order with the
// same pick.
int FilterCarveTargets(Group& targets) {
    CarvableAsteroidFilter carvable;
    if (targets.testFilter(&carvable) == 0)
        return 0;
    targets.applyFilter(&carvable);
    return 1;
}

// Only the first member of the invader group counts, matching DispatchOrderINVADE, which sends to
// that ship alone. The tests run from the plainest obstacle to the finest, and the one that
// empties the group gives the message.
int FilterInvadeTargets(Group& invaderGroup, Group& targets, int announce) {
    const Handle invader = firstOf(&invaderGroup);
    if (targets.isEmpty())
        return 0;
    targets.remove(invader, true);
    if (targets.isEmpty()) {
        refuse(announce, gGlobalMessages[GM_CANNOT_INVADE_SELF]);
        return 0;
    }
    EntityTypeFilter solid(EntityType::SOLID);
    FilterGroupAnnounced(targets, solid, 0, announce, gGlobalMessages[GM_CANNOT_INVADE_NON_SHIP]);
    DeadFilter dead;
    FilterGroupAnnounced(targets, dead, 0, announce, gGlobalMessages[GM_CANNOT_INVADE_WRECKAGE]);
    FriendlyFilter friendly(localParty());
    FilterGroupAnnounced(targets, friendly, 0, announce, gGlobalMessages[GM_CANNOT_INVADE_FRIEND]);
    LifeStateFilter embryo(Ship::GROWING);
    FilterGroupAnnounced(targets, embryo, 0, announce, gGlobalMessages[GM_CANNOT_INVADE_EMBRYO]);
    InvadableFilter invadable;
    FilterGroupAnnounced(targets, invadable, 1, announce, gGlobalMessages[GM_CANNOT_INVADE_UNINVADABLE]);
    BeingInvadedFilter invaded;
    FilterGroupAnnounced(targets, invaded, 0, announce, gGlobalMessages[GM_CANNOT_INVADE_INVADED]);
    InvadingFilter invading;
    FilterGroupAnnounced(targets, invading, 0, announce, gGlobalMessages[GM_CANNOT_INVADE_INVADER]);
    if (targets.isEmpty())
        return 0;
    Entity* e = resolve(invader);
    // The level comparison needs the invader's own record, so it comes last and runs only if that
    // ship still resolves.
    if (Ship* s = e ? Ship::of(e) : nullptr) {
        WeakerInvasionFilter weaker(s->invasion.level);
        FilterGroupAnnounced(targets, weaker, 1, announce,
                             gGlobalMessages[GM_CANNOT_INVADE_SUPERIOR_INVADER]);
    }
    return targets.isEmpty() ? 0 : 1;
}

// Returns 1 only if the first remaining target is one the weapon can be used on. Two kinds of
// refusal exist: the weapon's own rules removed all targets, or targets remain but the weapon does
// not apply to the first.
int FilterSpecialWeaponTargets(Group& ownerGroup, int weapon, Group& targets, int announce) {
    if (targets.isEmpty() || weapon < 0)
        return 0;
    LifeStateFilter embryo(Ship::GROWING);
    FilterGroupAnnounced(targets, embryo, 0, announce, gGlobalMessages[GM_CANNOT_FIRE_SPECIAL_AT_EMBRYO]);
    PresentFilter present;
    FilterGroupAnnounced(targets, present, 1, announce, gGlobalMessages[GM_CANNOT_FIRE_SPECIAL_AT_DOCKED]);
    Entity* ownerEntity = resolve(firstOf(&ownerGroup));
    Ship* owner = ownerEntity ? Ship::of(ownerEntity) : nullptr;
    // The upper bound is tested before the weapon record is read, so an index past the table never
    // reaches it. Targets already gone were announced by the filters above.
    if (targets.isEmpty() || !owner || weapon >= Attribute::MAX_WEAPONS ||
        !owner->weaponRecords[weapon].present)
        return 0;
    const Weapon& block = owner->weaponBlocks[weapon];
    bool removedSelf = false;
    bool removedFriends = false;
    bool removedEnemies = false;
    // The owner goes first, so its removal is noted apart from that of its friends. The three
    // flags serve only to choose the message below.
    if (!block.yes(Weapon::APPLICABLE_TO_SELF))
        removedSelf = targets.remove(ownerEntity->getHandle(), true);
    if (!block.yes(Weapon::APPLICABLE_TO_FRIEND)) {
        FriendlyFilter friendly(localParty());
        friendly.negate();
        removedFriends = targets.applyFilter(&friendly) > 0;
    }
    if (!block.yes(Weapon::APPLICABLE_TO_ENEMY)) {
        HostileFilter hostile(localParty());
        hostile.negate();
        removedEnemies = targets.applyFilter(&hostile) > 0;
    }
    GameState* gs = GameState::current();
    const char* weaponName = Attribute::getBeautifiedWeaponName(weapon);
    InsertedText inserts[2] = {{'w', weaponName ? weaponName : ""}, {0, nullptr}};
    if (!targets.isEmpty()) {
        // Starts zeroed, so the text is readable even if the evaluation gives no reason.
        char reason[Announcement::TEXT_SIZE] = {};
        if (Attribute::evaluateWeaponOnTarget(weapon, targets.getMember(0), ownerEntity->getHandle(), reason,
                                              int(sizeof reason)) != Attribute::NOT_APPLICABLE)
            return 1;
        if (announce && gs) {
            char text[Announcement::TEXT_SIZE];
            gs->formatAnnouncement(text, gGlobalMessages[GM_WEAPON_IS_NOT_APPLICABLE], inserts);
            char shown[Announcement::TEXT_SIZE];
            // Puts the reason in brackets on a second line under the general message, within the
            // size of one announcement.
            TextCut::format(shown, sizeof shown, "%s\n(%s)", text, reason);
            gs->announce(shown, -1);
        }
        return 0;
    }
    // The combinations come before the single causes: owner and friends both removed means only
    // enemies would do, owner and enemies means only friends. GM_COUNT stands for no cause found,
    // and then nothing is announced.
    GlobalMessageId message = GM_COUNT;
    if (removedSelf && removedFriends)
        message = GM_WEAPON_MUST_TARGET_ENEMY;
    else if (removedSelf && removedEnemies)
        message = GM_WEAPON_MUST_TARGET_FRIEND;
    else if (removedSelf)
        message = GM_WEAPON_CANNOT_TARGET_SELF;
    else if (removedFriends)
        message = GM_WEAPON_MUST_TARGET_ENEMY;
    else if (removedEnemies)
        message = GM_WEAPON_CANNOT_TARGET_ENEMY;
    if (announce && gs && message != GM_COUNT)
        gs->announce(gGlobalMessages[message], inserts, -1);
    return 0;
}

int KeepPresentEntities(Group& group) {
    PresentFilter present;
    group.applyFilter(&present);
    return group.isEmpty() ? 0 : 1;
}

// A selection made up wholly of the party's own live stations is kept. In any other mix the
// stations are dropped: a station and two ships leave the two ships, and a foreign station alone
// leaves nothing.
int FilterOwnSelection(Group& group) {
    const int party = localParty();
    bool allStations = !group.isEmpty();
    for (int i = 0; i < group.getSize() && allStations; ++i) {
        Entity* e = group.getEntity(i);
        Ship* s = e ? Ship::of(e) : nullptr;
        allStations = s && !s->isDead && e->getPlayer() == party && s->category == Ship::STATION;
    }
    if (allStations)
        return 1;
    KeepOwnLiveShips(group);
    CategoryFilter station(Ship::STATION);
    station.negate();
    group.applyFilter(&station);
    return group.isEmpty() ? 0 : 1;
}

// Of what the player does not command just one unit can be picked: solids are dropped and the
// first of the rest is kept.
int FilterForeignPick(Group& group) {
    EntityTypeFilter solid(EntityType::SOLID);
    solid.negate();
    group.applyFilter(&solid);
    if (group.isEmpty())
        return 0;
    // The handle is copied before clear empties the group it came from.
    const Handle first = group.getMember(0);
    group.clear();
    group.add(first);
    return 1;
}

} // namespace MsGUI
