-- The in-game screens' calls into the info collector: wrong counts with
-- their texts, any kinds of arguments, and the constants the screens use.

COUNT_ERRORS = {
  {"mSetInfoControls", {1}, "mSetInfoControls: incorrect argument count: expected object controlid, const Control info"},
  {"mGetInfoControlID", {}, "mGetInfoControlID: invalid argument count; expected: InfoControlID"},
  {"mMoveCamera", {1, 2, 3}, "mMoveCamera: incorrect argument count: expected object x,y,width,height"},
  {"mMoveUnitToMiniMapLocation", {1, 2, 3, 4, 5},
   "mMoveUnitToMiniMapLocation: incorrect argument count: expected object x,y,width,height"},
  {"mZoomMiniMap", {}, "mZoomMiniMap: incorrect argument count: expected object -1 or 1"},
  {"mSelectBattleGroup", {1, 2}, "mSelectBattleGroup: invalid argument count; expected: BATTLEGROUPMODE"},
  {"mNotifyOnFrameActivated", {}, "mNotifyOnFrameActivated: invalid argument count; expected: FRAMEID"},
  {"mNotifyOnShowDiplomatList", {1, 1}, "mNotifyOnShowDiplomatList: invalid argument count; expected: TRUE or FALSE"},
  {"mGetPlayersNamesAndIDs", {}, "mGetPlayersNamesAndIDs: invalid argument count; expected: BYEVENT"},
  {"mGetPlayerNameById", {}, "mGetPlayerNameById: invalid argument count; expected: ID"},
  {"mDrawGenesOnToolTip", {1, 2}, "mDrawGenesOnToolTip: invalid argument count; expected: height and width"},
  {"mSetWeaponInfo", {1, 2, 3}, "mSetWeaponInfo: incorrect argument count: expected iconId, frameId, labelId, imageId"},
  {"mEnableDebugDraw", {"FPS"}, "mEnableDebugDraw: invalid argument count; expected: debugDrawID,bool"},
  {"mToggleDebugDraw", {"FPS", 1}, "mToggleDebugDraw: invalid argument count; expected: debugDrawID"},
  {"mDebugDrawPannelIndex", {}, "mDebugDrawPannelIndex: invalid argument count; expected: index"},
  {"mShowHideGrid", {}, "mShowHideGrid: invalid argument count; expected: TEST"},
}

-- The 35 functions in their registration order.
FUNCTIONS = {
  "mDebugDrawPannelIndex", "mPreviousPlayer", "mNextPlayer", "mEnableDebugDraw", "mToggleDebugDraw",
  "mGetGeneInfo", "mClearGenesFromToolTip", "mDrawGenesOnToolTip", "mUpdateToolTipText",
  "mGetPlayersNamesAndIDs", "mGetPlayersNamesAndIDs1", "mGetPlayerNameById", "mShowHideGrid",
  "mSetInfoControls", "mMoveCamera", "mZoomMiniMap", "mMoveUnitToMiniMapLocation", "mCenterCameraToMiniMap",
  "mChangeMiniMapViewFilter", "mDefaultMiniMapView", "mCreateCoordinateTable", "mGetPlayerObjectives",
  "mNotifyOnFrameActivated", "mNotifyOnShowDiplomatList", "mNotifyOnOpenProductionPannel", "mSetFireMode",
  "mSelectBattleGroup", "mToggleFactionFlagMode", "mGetGameStatistic", "mResetStatistic", "mCaptureScreen",
  "mToggleSpecialFireMode", "mSetWeaponInfo", "mGetInfoControlID", "mToggleGeneMode",
}

-- Every function with every kind of argument, each count from 0 to 4: a
-- call either runs or raises its count error, never anything else.
function callWithAnyKinds()
  local kinds = {1e300, -1e300, "text", {}, {{1, 2, 3, 4}, {"a"}}, -1, 0, 0.5}
  for i = 1, getn(FUNCTIONS) do
    local name = FUNCTIONS[i]
    for n = 0, 4 do
      for k = 1, getn(kinds) do
        local a = {n = n}
        for j = 1, n do
          local at = k + j
          while at > getn(kinds) do at = at - getn(kinds) end
          a[j] = kinds[at]
        end
        local message = errorOf(name, a)
        if message and not strfind(message, name, 1, 1) then
          fail(name .. " with " .. n .. " arguments: " .. message)
        end
      end
    end
  end
end

-- Each control index and the other constants with their values.
CONSTANTS = {
  FLEET_PANNEL_TOOLTIP = 69, GENE_TOOLTIP = 75, MAIN_GAME_SCREEN = 1, ACTIVE_PLAYER_BLOOD_LABEL = 2,
  ACTIVE_PLAYER_MAINTENANCE_LABEL = 3, ACTIVE_PLAYER_SHIP_FRAME = 4, SHIP_ICON_TEMPLATE = 5,
  GENE_ICON_TEMPLATE = 6, EMPTY_GENE_SLOT_TEMPLATE = 50, EMPTY_GENE_SLOT_TEMPLATE_SMALL = 51,
  TRADE_SHIP_TEMPLATE = 54, TRADE_GENE_TEMPLATE = 55, NOTIFY_BATTLE_VIEW_ACTIVATED = 63,
  NOTIFY_DIPLOMACY_ACTIVATED = 64, NOTIFY_LABORATORY_ACTIVATED = 65, NOTIFY_STARMAP_ACTIVATED = 66,
  TRADE_SHIP_LEFT = 56, TRADE_GENE_LEFT = 57, TRADE_ITEMS_LEFT = 58, TRADE_SHIP_RIGHT = 59,
  TRADE_GENE_RIGHT = 60, TRADE_ITEMS_RIGHT = 61, TRADING_FRAME = 62, GENE_TOOLTIP_TEMPLATE = 52,
  SHIP_TOOLTIP_TEMPLATE = 53, SHIP_ORDER_FRAME = 7, SHIP_ENEMY_ORDER_FRAME = 8,
  ACTIVE_PLAYER_MINI_MAP_FRAME = 9, ACTIVE_PLAYER_MINI_MAP_BACK = 10, SOFT_SELECTION = 11,
  INVADE_CONTROL = 76, MASS_SELECTION = 12, PLAYER_GENE_ICON = 13, PLAYER_WEAPON_ICON = 14,
  PLAYER_MODIFIER_ICON = 15, TEXT_TEMPLATE = 74, ATTACK_ORDER_BUTTON = 17, MOVE_ORDER_BUTTON = 18,
  CONSUME_ORDER_BUTTON = 19, STORE_ORDER_BUTTON = 20, PRODUCE_ORDER_BUTTON = 21, HEAL_ORDER_BUTTON = 22,
  TEHNO_HEAL_ORDER_BUTTON = 23, HARVEST_ORDER_BUTTON = 24, STOP_ORDER_BUTTON = 25,
  HOLD_FIRE_ORDER_BUTTON = 26, HOLD_POSITION_ORDER_BUTTON = 27, ABORT_CREATION_ORDER_BUTTON = 28,
  GUARD_ORDER_BUTTON = 29, UPGRADE_PRODUCE_MOTHERSHIP_ORDER_BUTTON = 30,
  ABORT_UPGRADE_PRODUCE_MOTHER_SHIP_ORDER_BUTTON = 31, UPGRADE_PRODUCE_LAB_ORDER_BUTTON = 32,
  ABORT_UPGRADE_PRODUCE_LAB_ORDER_BUTTON = 33, UPGRADE_STORE_BLOOD_ORDER_BUTTON = 34,
  ABORT_STORE_BLOOD_ORDER_BUTTON = 35, MIL_AB_1_BUTTON = 36, MIL_AB_2_BUTTON = 37, MIL_AB_3_BUTTON = 42,
  DEF_AB_1_BUTTON = 38, DEF_AB_2_BUTTON = 39, INQ_AB_1_BUTTON = 40, INQ_AB_2_BUTTON = 41,
  LABARATORY_FRAME = 45, BUILTIN_ABILITY_ORDER_BUTTON = 44, LAB_SPECIAL_ITEM_GENES = 46, LAB_SHIP_LEFT = 47,
  LAB_SHIP_RIGHT = 48, LAB_FLEET_PANNEL = 49, PLAYER_PROJECTILE_ICON = 78, PLAYER_PROJECTILE_FRAME = 77,
  STARTSELECTION_EV = 1, ENDSELECTION_EV = 2, ZOOMOUT_EV = 3, ZOOMIN_EV = 4, ACTION_EV = 5,
  POINTERMOVE_EV = 6, CAMERA_EV_ROTATE = 7, FLEET_SELECTION_EV = 8, FLEET_ACTION_EV = 9,
  FLEET_ACTION_SEL_EV = 10, FOCUS_EV = 11, NORMAL_KEY_EV = 0, SHIFT_KEY_EV = 1, CTRL_KEY_EV = 2,
  RELATION_HOSTILE = 0, RELATION_NEUTRAL = 1, RELATION_FRIENDLY = 2, MNO_GENES = 1, MSPECIAL_GENES = 2,
  MALL_GENES = 3, MALL_SHIPS = 0, MALL_COMBAT = 1, MALL_COMBAT_NO_MOTHERSHIP = 2,
  ROTATE_CAMERA_TIME = 0.10000000149011612,
}

function checkConstants()
  local n = 0
  for name, value in pairs(CONSTANTS) do
    n = n + 1
    eq(getglobal(name), value, name)
  end
  eq(n, 94, "constants checked")
end

-- Clears every constant, so a registration must set them all again.
function clearConstants()
  for name, value in pairs(CONSTANTS) do setglobal(name, nil) end
end

-- The rows of a player list as "id:name:relation:human:assisting:cooling".
function rows(list)
  local out = ""
  for i = 1, getn(list) do
    local r = list[i]
    out = out .. r.ID .. ":" .. r.NAME .. ":" .. r.RELATION .. ":" .. r.ISHUMAN .. ":" .. r.ASSISTING .. ":"
          .. r.COOLINGDOWN .. ";"
  end
  return out
end

-- A statistics table as one line per party.
function statisticsText(t)
  local out = ""
  for i = 1, getn(t) do
    local e = t[i]
    out = out .. e.PNAME .. "|"
    for _, key in ipairs({"UNITS", "GENETIC", "RESOURCE", "OVERVIEW"}) do
      local part = e[key]
      for k = 1, getn(part) do out = out .. part[k] .. (k < getn(part) and "," or "") end
      out = out .. "|"
    end
    out = out .. "\n"
  end
  return out
end

-- Keys and values of a flat table, sorted: "KEY=value;...".
function flat(t)
  local keys = {}
  for k, v in pairs(t) do tinsert(keys, k) end
  sort(keys)
  local out = ""
  for i = 1, getn(keys) do out = out .. keys[i] .. "=" .. t[keys[i]] .. ";" end
  return out
end
