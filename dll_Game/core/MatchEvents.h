#pragma once

// The player commands the match state applies, as game events of the event
// table, and the order in which one tick's queues are handled.
struct MatchEvents {
    enum Id {
        SET_OBJECTIVE = 38,
        PRODUCE_GENE = 58,
        SELL_GENE = 59,
        CALL_TRADE = 60,
        CHANGE_TRADE_STATUS = 61,
        TRADE_GENE = 62,
        TRADE_SHIP = 63,
        TAKE_BACK_TRADED_ITEM = 64,
        TAKE_BACK_TRADED_SHIP = 65,
        TAKE_BACK_TRADED_GENE = 66,
        TAKE_BACK_TRADED_FRIENDSHIP = 67,
        TRADE_BLOOD = 68,
        TRADE_FRIENDSHIP = 69,
        ADD_OBJECTIVE = 70,
        INSERT_OBJECTIVE = 71,
        REMOVE_OBJECTIVE = 72,
        REMOVE_ALL_OBJECTIVES = 73,
        MARK_OBJECTIVE_COMPLETED = 74,
        MARK_OBJECTIVE_FAILED = 75,
        DEFINE_GAME_PLAY_AREA = 77,
        SPY_GENE_LABORATORY = 78,
        ENABLE_UPGRADE = 79,
        ENABLE_PRODUCTION = 80,
        // Generated locally when a party's objectives change.
        OBJECTIVES_UPDATED = 21
    };
    static constexpr int COUNT = 23;
    static constexpr int ORDER[COUNT] = {77, 58, 59, 60, 61, 62, 63, 64, 66, 65, 67, 68,
                                         69, 72, 73, 70, 71, 74, 75, 38, 78, 79, 80};
};
