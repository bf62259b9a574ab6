-- The game's Lua functions called from Lua, as the screens call them. The
-- native test runs a section and checks what only native code can see.

-- The checks (fail, eq, errorOf, checkErrors) are testsupport/lua/checks.lua.

function count_errors()
  checkErrors({
    {"mSetSessionName", {}, "mSetSessionName: invalid argument count; expected: sessionName"},
    {"mDoFile", {"a", "b"}, "mDoFile: invalid argument count; expected: fileName"},
    {"mLoadWorldDef", {}, "mLoadWorldDef: invalid argument count; expected: worldName"},
    {"mLoadSavedGame", {"first"}, "mLoadSavedGame: invalid argument count; expected: worldName, folderName"},
    {"mShowSystemCursor", {}, "mShowSystemCursor: invalid argument count; expected: TRUE or FALSE"},
    {"mAnnounce", {}, "mAnnounce: invalid argument count; expected: announcementText"},
    {"mCameraMove", {1}, "mCameraMove: invalid argument count; expected: x, y"},
    {"mEnableCameraControl", {1, 2}, "mEnableCameraControl: invalid argument count; expected: flag"},
    {"mJumpToPlanet", {}, "mJumpToPlanet: invalid argument count; expected: NUMBERID"},
    {"mSerachForAssistance", {}, "mSerachForAssistance: invalid argument count; expected: PlayerID"},
    {"mDismissAssistance", {1, 2}, "mDismissAssistance: invalid argument count; expected: PlayerID"},
    {"mAnnounceFinnished", {}, "mAnnouncementFinnished: invalid argument count; expected: announcementID"},
    {"mGameAddGeneRules", {}, "mGameAddGeneRules: invalid argument count; expected: table_of_rules"},
    {"mAddGene", {"Speed"}, "mAddGene: invalid argument count; expected: Gene name, AB or WPN , Level, Player"},
    {"mAddGene", {"Speed", 1, 2, 3}, "mAddGene: invalid argument count; expected: Gene name, AB or WPN , Level, Player"},
    {"mHostSinglePlayerGame", {}, "mHostSinglePlayerGame: invalid argument count; expected: worldName"},
    {"mGetParticipantInfo", {}, "mGetParticipantInfo: invalid argument count; expected: participantId"},
    {"mSendChatMsg", {"a", "b"}, "mSendChatMsg: invalid argument count; expected: messageText"},
    {"mGameAddGeneRules", {5}, "mGameAddGeneRules: table expected"},
    {"mAddGene", {"Nothing", 1}, ": invalid Gene name "},
  })
end

function program()
  eq(type(mGetBuildNumber()), "string", "build number")
  eq(mGetVersion(), VERSION_TEXT, "version")
  eq(mGetGlobalState(), GLOBALSTATE_MENU, "global state in the menus")
  eq(type(mGetFPS()), "number", "frame rate")
  eq(mDoFile(5 == nil), 2, "mDoFile without a text")
  eq(mDoFile("/etc/passwd"), 2, "a path outside the game is a file error")
  eq(mDoFile("../../../etc/passwd"), 2, "a climbing path is a file error")
  eq(mDoFile("../data/ok.lua"), 0, "a script of the game")
  eq(DOFILE_RAN, 1, "the script ran")
  eq(mDoString(nil), 1, "mDoString without a text")
  eq(mDoString("DOSTRING_RAN = 7"), 0, "mDoString")
  eq(DOSTRING_RAN, 7, "the string ran")
  eq(mShowSystemCursor(1), nil, "cursor shown")
  mSetSessionName("Night raid")
  eq(mGetSessionName(), "Night raid", "session name")
  mSetSessionName({})
  eq(mGetSessionName(), "Night raid", "a table leaves the name")
  eq(type(mDidYouKnowText()), "string", "a tip")
  mMuteAllSounds(1)
  mMuteAllSounds(nil)
end

function reload_pending()
  eq(errorOf("mCallGameLoop", {}), "GUI/LUA reload pending", "a pending reload")
end

function entryOf(list, name)
  for i = 1, getn(list) do
    if list[i].WORLDNAME == name then return list[i] end
  end
  return nil
end

function names(list)
  local out = ""
  for i = 1, getn(list) do out = out .. list[i].WORLDNAME .. ";" end
  return out
end

function worlds_locked()
  local sp = mFillSinglePlayerWorldTable()
  eq(names(sp), "first;", "single-player worlds (no _test, no hidden, no broken)")
  local e = sp[1]
  eq(e.WORLDVERSION, 1, "version")
  eq(e.TITLE, "First Light", "title")
  eq(e.PREVIEW, "first", "preview")
  eq(e.NUMSLOTS, 1, "slots")
  eq(e.HIDDEN, 0, "hidden")
  eq(e.SESSIONNAME, "<local>", "session")
  eq(e.ADDRESS, "localhost", "address")
  eq(e.KEY, "first", "key")
  eq(e.STATE, 0, "state")
  eq(e.PASSWORD, 0, "password")
  eq(e.VERSION, mGetBuildNumber(), "build")
  eq(type(e._SEQUENCE), "number", "serial")
  eq(e.FACTIONS[1] ~= nil, 1 == 1, "factions listed")
  eq(names(mFillMultiPlayerWorldTable()), "crossing;octet;quartet;", "multiplayer worlds")
  eq(names(mFillReplayTable()), names(sp), "replays are the single-player list")
end

function worlds_unlocked()
  local sp = mFillSinglePlayerWorldTable()
  eq(entryOf(sp, "secret") ~= nil, 1 == 1, "an unlocked hidden world is listed")
  eq(entryOf(sp, "secret") and entryOf(sp, "secret").HIDDEN, 1, "and says it is hidden")
  eq(entryOf(sp, "vault"), nil, "a hidden world not unlocked stays out")
end

function saves()
  local list = mFillSavegameTable()
  eq(getn(list), 2, "two saves read")
  local a, b
  for i = 1, getn(list) do
    if list[i].KEY == "autosave_Alpha@1234" then a = list[i] end
    if list[i].KEY == "Gamma@55" then b = list[i] end
  end
  if not a or not b then fail("saves missing: " .. getn(list)) return end
  eq(a.AUTOSAVE, 1, "autosave")
  eq(a.SESSIONNAME, "Alpha", "session name")
  eq(a.SAVETIME, "1234", "save time")
  eq(a.SAVEFOLDER, "autosave_Alpha@1234", "folder")
  eq(a.WORLDNAME, "first", "world")
  eq(a.SAVEPREVIEW, "../save/" .. PROFILE_ID .. "/autosave_Alpha@1234/preview.jpg", "preview")
  eq(b.AUTOSAVE, 0, "not an autosave")
  eq(b.SAVEPREVIEW, nil, "no preview")
end

function world_info()
  local info = mGetWorldInfo()
  eq(info.MAXTEAMS, info.MAXPLAYERS, "teams as players")
  eq(info.FACTIONS[-1], "random", "random faction")
  eq(info.NUMFACTIONS >= 1, 1 == 1, "factions")
  eq(info.FACTIONS[0] ~= nil, 1 == 1, "factions start at 0")
  eq(info.NUMCOLORS, NUMCOLORS, "colours")
  if info.NUMCOLORS > 0 then
    eq(info.COLORS[0].RGBA[4], 1, "alpha")
    eq(type(info.COLORS[0].NAME), "string", "colour name")
  end
end

function lobby()
  eq(mIsGameCreator(), 1, "creator without a session")
  eq(mIsMultiplayer(), nil, "not multiplayer")
  local me = mGetMyInfo()
  eq(me.SLOT, MY_SLOT + 1, "my slot")
  eq(me.STATUS, PARTICIPANTTYPE_CAPTAIN, "my type")
  local p = mGetParticipantInfo(77)
  eq(p.NAME, "Ilse", "every id is the local participant")
  eq(p.TYPE, 0, "captain")
  eq(mGetSlotInfo(), nil, "no slots without a session")
  eq(mGetPlayersInfo(), nil, "no parties without a session")
end

function constants()
  local expected = {
    CHANGESLOT_STATUS = 1, CHANGESLOT_FACTION = 2, CHANGESLOT_TEAM = 3, CHANGESLOT_COLOR = 4,
    PARTICIPANTTYPE_CAPTAIN = 0, PARTICIPANTTYPE_ASSISTANT = 1, PARTICIPANTTYPE_OBSERVER = 2,
    GLOBALSTATE_MENU = 0, GLOBALSTATE_LOADING = 1, GLOBALSTATE_PLAY = 2, GLOBALSTATE_REPLAY = 3,
    GLOBALSTATE_SOUNDREPLAY = 4, GLOBALSTATE_MIGRATION = 5, GLOBALSTATE_UNKNOWN = -1,
    SFG_INET = 0, SFG_LAN = 1, SFG_NONE = 2,
    IRES_OK = 0, IRES_UNSPECIFIED = 1, IRES_NO_BACKEND = 2, IRES_EMAIL_FORMAT_ERROR = 3,
    IRES_EMAIL_NOT_FOUND = 4, IRES_NOT_IMPLEMENTED = 5, IRES_NOT_CONNECTED = 6,
    IRES_CHAT_LISTUSERS_ERROR = 7, IRES_WRONG_PASSWORD = 8, IRES_LOCAL_MAC_NOT_FOUND = 10,
    IRES_REMOTE_MAC_NOT_FOUND = 11, IRES_PATCH_CHECK_PROBLEM = 12, IRES_CANCELED = 13,
    IRES_NO_RECURSION = 14, IRES_EMAIL_EXISTS = 15, IRES_SERVER_ERROR = 16, IRES_NETWORK_ERROR = 22,
    IRES_NO_BACKEND_PERMANENT = 23, IRES_NO_MEMORY = 24, IRES_BAD_PARAMETER = 25, IRES_QR2INIT = 27,
    IRES_TIMEOUT = 31,
    PLAYER_SURRENDER = 0, PLAYER_VICTORIUS = 1, PLAYER_DEFEATED = 2,
    CONSOLE_DEBUG = 0, CONSOLE_INFO = 1, CONSOLE_ERROR = 2, CONSOLE_ANNOUNCE = 3,
    CONSOLE_OBJECTIVE = 4, CONSOLE_CHAT = 5,
    PLANET_HIDDEN = 0, PLANET_UNAVAILABLE = 1, PLANET_AVAILABLE = 2, PLANET_OBJECTIVE = 3,
    CHAT_HINT_PLAYER = 0, CHAT_HINT_ALL = 1, CHAT_HINT_TEAM = 2,
  }
  local n = 0
  for name, value in pairs(expected) do
    n = n + 1
    eq(getglobal(name), value, name)
  end
  eq(n, 55, "constants checked")
end

function gene_rules()
  eq(errorOf("mGameAddGeneRules", {{{"ability", "Speed", 2, 50, 100, 3}, 7, {"ABILITY", "Armor", 1, 10, 20, 1},
                                    {"ability", "Speed", 0.5, 1, 1, 1}, {"ability", "Speed", 1, 1, 1, 1}}}),
     "mGameAddGeneRules: invalid gene level", "a bad rule after good ones")
  checkErrors({
    {"mGameAddGeneRules", {{{5}}}, "mGameAddGeneRules: gene type name expected"},
    {"mGameAddGeneRules", {{{"ability", 5}}}, "mGameAddGeneRules: gene name expected"},
    {"mGameAddGeneRules", {{{"ability", "Speed"}}}, "mGameAddGeneRules: gene level expected"},
    {"mGameAddGeneRules", {{{"ability", "Speed", 1}}}, "mGameAddGeneRules: gene start probability expected"},
    {"mGameAddGeneRules", {{{"ability", "Speed", 1, 1}}}, "mGameAddGeneRules: gene end probability expected"},
    {"mGameAddGeneRules", {{{"ability", "Speed", 1, 1, 1}}}, "mGameAddGeneRules: number of genes expected"},
    {"mGameAddGeneRules", {{{"colour", "Speed", 1, 1, 1, 1}}}, "mGameAddGeneRules: invalid gene type"},
    {"mGameAddGeneRules", {{{"ability", "Flight", 1, 1, 1, 1}}}, "mGameAddGeneRules: invalid gene name"},
  })
end

function genes()
  checkErrors({
    {"mAddGene", {"Speed", 1, -1}, ": invalid player"},
    {"mAddGene", {"Speed", 1, 256}, ": invalid player"},
    {"mAddGene", {"Speed", 1, -1e300}, ": invalid player"},
  })
  mAddGene("Speed", 2)
  mAddGene("Armor", 3.9, "me")
  mAddGene("Stealth", 1, 2)
end

function star_map()
  local s = mGetStarMapState()
  eq(getn(s), 2, "locations")
  eq(s[1].ID, 1, "id")
  eq(s[1].NAME, "alpha", "name")
  eq(s[1].STATUS, PLANET_OBJECTIVE, "status")
  eq(s[1].ISCURRENT, 1, "current")
  eq(s[1].DESCRIPTION, " (objective)", "objective text added")
  eq(s[2].ISCURRENT, 0, "not current")
  eq(s[2].DESCRIPTION, " (closed)", "unavailable text added")
end

function match_state()
  eq(mGetActivePlayerID(), ACTIVE, "active party")
  eq(mGetPlayerVictoryStatus(), PLAYER_VICTORIUS, "victory status")
end
