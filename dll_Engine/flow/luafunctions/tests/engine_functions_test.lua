-- The engine's Lua functions called from Lua, as the screens call them.
-- Each section records what went wrong in FAILURES; the native test runs a
-- section, checks FAILURES and whatever only native code can see.

FAILURES = {}

function fail(text)
  tinsert(FAILURES, text)
end

function eq(got, expected, what)
  if got ~= expected then
    fail(what .. ": got " .. tostring(got) .. ", expected " .. tostring(expected))
  end
end

-- The error text of calling the global function with the arguments, or nil
-- when the call ran.
function errorOf(name, ...)
  local ok, message = pcall(getglobal(name), ...)
  if ok then return nil end
  return message
end

-- Each case: function name, argument list, the error text expected.
function checkErrors(cases)
  for i = 1, getn(cases) do
    local c = cases[i]
    eq(errorOf(c[1], unpack(c[2], 1, c[2].n or getn(c[2]))), c[3],
       c[1] .. " with " .. (c[2].n or getn(c[2])) .. " arguments")
  end
end

-- The number of results of a call.
function resultCount(...)
  return select("#", ...)
end

function tableSize(t)
  local n = 0
  for _ in pairs(t) do n = n + 1 end
  return n
end

-- ---- events -----------------------------------------------------------------

RECEIVED = nil
function onLuaEvent(...)
  RECEIVED = {n = select("#", ...), ...}
end

function test_events_post()
  eq(resultCount(mRegisterEventCallback("lua_evt", "onLuaEvent")), 0, "register")
  -- The Lua handler gets the arguments up to the first none.
  mPostEvent("lua_evt", 5, "text", nil, 7)
  -- Texts that read as numbers become numbers; a table has no text form.
  mPostEvent("kinds", "12", {}, "x", 1, 2, 3, 4, 5, 6)
  checkErrors({
    {"mRegisterEventCallback", {"lua_evt"},
     "mRegisterEventCallback: invalid argument count; expected: event_name, callback_name"},
    {"mRegisterEventCallback", {"a", "b", "c"},
     "mRegisterEventCallback: invalid argument count; expected: event_name, callback_name"},
    {"mPostEvent", {},
     "mPostEvent: incorrect argument count; expected: callback_name [, arg1 [, arg2 [, arg...]]]"},
  })
end

function test_events_received()
  if not RECEIVED then
    fail("the Lua handler did not run")
    return
  end
  eq(RECEIVED.n, 2, "arguments received")
  eq(RECEIVED[1], 5, "first argument")
  eq(RECEIVED[2], "text", "second argument")
  RECEIVED = nil
  mUnregisterAllCallbacks()
  mPostEvent("lua_evt", 1)
end

function test_events_unregistered()
  eq(RECEIVED, nil, "handler after mUnregisterAllCallbacks")
end

-- ---- local profiles -----------------------------------------------------------

function test_profiles()
  local list = mGetLocalProfiles()
  eq(type(list), "table", "profiles without any")
  eq(tableSize(list), 0, "profiles without any")

  eq(mCreateLocalProfile(), 1, "first new profile")
  eq(mCreateLocalProfile(), 2, "second new profile")
  list = mGetLocalProfiles()
  eq(getn(list), 2, "listed profiles")
  eq(list[1].ID, 1, "first listed id")
  eq(list[1].NAME, "player", "first listed name")
  eq(list[2].ID, 2, "second listed id")

  -- Select profile 2 and change it.
  eq(mSetMyProfileID(2, ""), 0, "select local profile 2")
  eq(mGetMyProfileID(), 2, "my profile id")
  eq(resultCount(mSetProfileData("name", "Ann")), 0, "set name")
  eq(mGetProfileData("name"), "Ann", "name")
  eq(mSaveProfileData(), 1, "save")
  eq(mGetProfileDataAll(2).name, "Ann", "saved name of profile 2")
  local all = mGetProfileDataAll()
  eq(all.name, "Ann", "current name")
  eq(all.faction, "random", "current faction")
  eq(resultCount(mGetProfileDataAll(77)), 0, "data of a missing profile")

  eq(resultCount(mDeleteLocalProfile(1)), 0, "delete")
  list = mGetLocalProfiles()
  eq(getn(list), 1, "profiles after delete")
  eq(list[1].ID, 2, "remaining profile")
  mDeleteLocalProfile(9)

  -- A local id that has no profile: not found, and nothing to save.
  eq(mSetMyProfileID(55, ""), 1, "select a missing local profile")
  eq(mSaveProfileData(), nil, "save of a profile not loaded")

  checkErrors({
    {"mDeleteLocalProfile", {}, "mDeleteLocalProfile: invalid argument count; expected: profileID"},
    {"mDeleteLocalProfile", {1, 2}, "mDeleteLocalProfile: invalid argument count; expected: profileID"},
    {"mGetProfileData", {}, "mGetProfileData: invalid argument count; expected: name"},
    {"mGetProfileData", {"a", "b"}, "mGetProfileData: invalid argument count; expected: name"},
    {"mSetProfileData", {"a"}, "mSetProfileData: invalid argument count; expected: name, value"},
    {"mSetProfileData", {"a", "b", "c"}, "mSetProfileData: invalid argument count; expected: name, value"},
  })
end

-- ---- online service -------------------------------------------------------------

ONLINE_ERRORS = {
  {"mSetMyProfileID", {1}, "mSetMyProfileID: invalid argument count; expected: profileid, password"},
  {"mSetMyProfileID", {1, "a", 3}, "mSetMyProfileID: invalid argument count; expected: profileid, password"},
  {"mGetProfileStorage", {1, 2},
   "mGetProfileStorage: invalid argument count; expected: index, profileid, type [, password]"},
  {"mGetProfileStorage", {1, 2, 3, "pw", 5},
   "mGetProfileStorage: invalid argument count; expected: index, profileid, type [, password]"},
  {"mSetProfileStorage", {1, {}, 3},
   "mSetProfileStorage: invalid argument count; expected: index, data, profileid, type [, password]"},
  {"mSetProfileStorage", {1, {}, 3, 0, "pw", 6},
   "mSetProfileStorage: invalid argument count; expected: index, data, profileid, type [, password]"},
}

function test_online_no_backend()
  eq(PUBLIC_RD, 2, "PUBLIC_RD")
  eq(PUBLIC_RO, 2, "PUBLIC_RO")
  eq(PUBLIC_RW, 3, "PUBLIC_RW")
  eq(PRIVATE_RD, 0, "PRIVATE_RD")
  eq(PRIVATE_RO, 0, "PRIVATE_RO")
  eq(PRIVATE_RW, 1, "PRIVATE_RW")

  -- IRES_NO_BACKEND: the service is temporarily unavailable.
  eq(mSetMyProfileID(123456, "pw"), 2, "online profile without a service")
  eq(resultCount(mGetProfileStorage(0, 123456, PUBLIC_RO)), 0, "storage without a service")
  eq(resultCount(mGetProfileStorage(1, 123456, PRIVATE_RW, "pw")), 0, "storage with password")
  eq(resultCount(mSetProfileStorage(0, {a = 1}, 123456, PUBLIC_RW)), 0, "store without a service")
  eq(resultCount(mStartAutoMatch()), 0, "start automatic match")
  eq(resultCount(mStartAutoMatch(4, "hi")), 0, "start automatic match for 4")
  eq(resultCount(mStopAutoMatch()), 0, "stop automatic match")
  checkErrors(ONLINE_ERRORS)
end

-- With a wrapper that answers (set by the native test).
function test_online_service()
  local t = mGetProfileStorage(1, 42, PUBLIC_RW, "pw")
  eq(type(t), "table", "storage")
  if t then
    eq(t.KEY, "v", "stored text")
    eq(t["7"], "seven", "stored integer key")
  end
  mSetProfileStorage(2, {name = "x", [5] = 6, [2.9] = "two", sub = {}}, 42, PRIVATE_RW)
  mStartAutoMatch()
  mStartAutoMatch(3.7, "go")
  eq(mSetMyProfileID(50000, "pw"), 0, "online profile")
  eq(mGetMyProfileID(), 50000, "online profile id")
end

-- ---- game flow --------------------------------------------------------------------

FLOW_ERRORS = {
  {"mDelay", {}, "mDelay: invalid argument count; expected: time"},
  {"mDelay", {1, 2}, "mDelay: invalid argument count; expected: time"},
  {"mSetTurnDelay", {}, "SetTurnDelay: invalid argument count; expected tick_count"},
  {"mSetTurnDelay", {1, 2}, "SetTurnDelay: invalid argument count; expected tick_count"},
}

function test_flow_menu()
  eq(mIsPlaying(), nil, "playing in the menu")
  eq(mIsPaused(), nil, "paused while running")
  mPause()
  mResume()
  eq(resultCount(mSleep(5)), 0, "sleep")
  mSleep("soon")
  eq(mGetTurnDelay(), 4, "turn delay")
  mSetTurnDelay(6.8)
  eq(mGetTurnDelay(), 6, "turn delay set")
  mSetTurnDelay(4)
  eq(mGetNetStepName(), "none", "network step")
  eq(mGetNetStepTimeout(), 0, "network step time-out")
  checkErrors(FLOW_ERRORS)
end

function test_flow_playing_paused()
  eq(mIsPlaying(), 1, "playing")
  eq(mIsPaused(), 1, "paused")
end

function onCancelEvent()
  mCancel()
end

-- A long wait that a handler run by the wait's own loop passes cancels.
function test_delay_cancel()
  mRegisterEventCallback("cancel_wait", "onCancelEvent")
  mPostEvent("cancel_wait")
  mDelay(60)
end

function test_delay()
  mDelay(2)
end

-- ---- files, registry, configuration, texts ---------------------------------------

FILE_ERRORS = {
  {"mReadTextFile", {}, "mReadTextFile: invalid argument count; expected: filepath"},
  {"mReadTextFile", {"a", "b"}, "mReadTextFile: invalid argument count; expected: filepath"},
  {"mFileExists", {}, "mFileExists: invalid argument count; expected: filepath"},
  {"mFileExists", {"a", "b"}, "mFileExists: invalid argument count; expected: filepath"},
  {"mGetRegistryKey", {}, "mGetRegistryKey: invalid argument count; expected: key"},
  {"mGetRegistryKey", {"a", "b"}, "mGetRegistryKey: invalid argument count; expected: key"},
  {"mSetRegistryKey", {"a"}, "mSetRegistryKey: invalid argument count; expected: key,value"},
  {"mSetRegistryKey", {"a", "b", "c"}, "mSetRegistryKey: invalid argument count; expected: key,value"},
  {"mCfgToggle", {}, "mCfgToggle: invalid argument count; expected: var"},
  {"mCfgToggle", {"a", "b"}, "mCfgToggle: invalid argument count; expected: var"},
  {"mCfgSetBool", {"a"}, "mCfgSetBool: invalid argument count; expected: var,value"},
  {"mCfgSetInt", {"a", 1, 2}, "mCfgSetInt: invalid argument count; expected: var,value"},
  {"mCfgSetFloat", {"a"}, "mCfgSetFloat: invalid argument count; expected: var,value"},
  {"mCfgSetString", {}, "mCfgSetString: invalid argument count; expected: var,value"},
  {"mEZCrypt", {}, "mEZCrypt: invalid argument count; expected: plaintext"},
  {"mEZCrypt", {"a", "b"}, "mEZCrypt: invalid argument count; expected: plaintext"},
  {"mEZDecrypt", {}, "mEZDecrypt: invalid argument count; expected: ciphertext"},
  {"mEZDecrypt", {"a", "b"}, "mEZDecrypt: invalid argument count; expected: ciphertext"},
}

function test_files()
  -- Leading empty lines vanish; quotes and line breaks come back escaped.
  eq(mReadTextFile("../data/quote.txt"), "say \\\"hi\\\"\\nsecond", "text file")
  eq(resultCount(mReadTextFile("../data/missing.txt")), 0, "missing text file")
  eq(mFileExists("../data/quote.txt"), 1, "file exists")
  eq(mFileExists("../data/missing.txt"), nil, "missing file")
  -- Paths that leave the game's folders are refused.
  eq(resultCount(mReadTextFile("/etc/hostname")), 0, "absolute path")
  -- Each names the game's own quote file by a way that climbs above the game's folder.
  local above = {"../../" .. GAME_FOLDER .. "/data/quote.txt",
                 "..\\..\\" .. GAME_FOLDER .. "\\data\\quote.txt",
                 "../data/../../" .. GAME_FOLDER .. "/data/quote.txt"}
  for i = 1, getn(above) do
    eq(resultCount(mReadTextFile(above[i])), 0, "read above the game: " .. above[i])
    eq(mFileExists(above[i]), nil, "existence above the game: " .. above[i])
  end

  mSetRegistryKey("Volume", "7")
  eq(mGetRegistryKey("Volume"), "7", "registry value")
  eq(resultCount(mGetRegistryKey("Missing")), 0, "missing registry value")

  mCfgToggle("b1")
  mCfgToggle("noSuchVariable")
  mCfgSetBool("i1", 0.7)
  mCfgSetBool("i2", 1.9)
  mCfgSetInt("s1", 12.9)
  mCfgSetFloat("f1", 2.25)
  mCfgSetString("s2", strrep("y", 200))
  mCfgSetInt("noSuchVariable", 1)

  eq(mEZDecrypt(mEZCrypt("secret text")), "secret text", "scrambler round trip")
  eq(strlen(mEZCrypt("ab")), 5, "scrambled length")

  TXT_GAME_HELLO = "Hello"
  txt_game_number = 5
  TXT_GAME_YES = true
  TXT_GAME_TABLE = {}
  TXT_GAMEX = "not a game text"
  eq(resultCount(mLoadAllGlobalsInGameText()), 0, "load game texts")
  checkErrors(FILE_ERRORS)
end

-- ---- sound and video ------------------------------------------------------------------

function test_sound()
  eq(mSoundProtoEx({SAMPLE = "boom.wav", VOLUME = 3, PRIORITY = 300, LOOPS = 2.7, DISTANCE = 5, ISSTREAM = 1}),
     42, "sound identifier")
  eq(resultCount(mSoundProtoEx("boom.wav")), 0, "sound from a text")
end

VIDEO_ERRORS = {
  {"mCreateAVIPlayer", {}, "CreateAVIPlayer: incorrect argument count: expected string aviname! "},
  {"mCreateAVIPlayer", {"a", "b"}, "CreateAVIPlayer: incorrect argument count: expected string aviname! "},
  {"mAVIOpen", {1}, "AVIOpen: incorrect argument count: (AviPlayer,AviName)! "},
  {"mAVIPlay", {1}, "AVIPlay: incorrect argument count: (AviPlayer,loop)! "},
  {"mAVIStop", {}, "AVIStop: incorrect argument count: (AviPlayer)! "},
  {"mAVIUpdate", {1, 2}, "AVIUpdate: incorrect argument count: (AviPlayer)! "},
  {"mAVIIsPlaying", {}, "AVIIsPlaying: incorrect argument count: (AviPlayer)! "},
  {"mAVIDelete", {}, "AVIDelete: incorrect argument count: (AviPlayer)! "},
  {"mSetAVIHTextureToGUIElement", {1},
   "SetAVIHTextureToGUIElement: incorrect argument count: (AviPlayer,ControlID)! "},
}

function test_video()
  eq(mCreateAVIPlayer("clip.avi"), nil, "player for an avi file")
  eq(mCreateAVIPlayer(5), nil, "player for a number")
  local p = mCreateAVIPlayer("clip.wmv")
  eq(type(p), "userdata", "player")
  eq(mAVIOpen(p, "missing.wmv"), nil, "open a missing file")
  -- Videos come from the game's folders only, never from a URL.
  for _, path in ipairs({ABSOLUTE_CLIP, "../../clip.wmv", "./../../clip.wmv", "http://127.0.0.1:9/x.wmv",
                         "concat:clip.wmv|clip.wmv", "c:clip.wmv", ""}) do
    eq(mCreateAVIPlayer(path), nil, "player for " .. path)
    eq(mAVIOpen(p, path), nil, "open " .. path)
  end
  eq(mAVIOpen(p, "clip.wmv"), 1, "open")
  eq(mAVIIsPlaying(p), nil, "playing before play")
  eq(mAVIPlay(p, 1), 1, "play")
  eq(mAVIIsPlaying(p), 1, "playing")
  eq(resultCount(mAVIUpdate(p)), 0, "update")
  eq(mSetAVIHTextureToGUIElement(p, 7), 1, "texture to a control")
  eq(mSetAVIHTextureToGUIElement(p, "seven"), nil, "texture to a control named by text")
  eq(resultCount(mAVIStop(p)), 0, "stop")
  eq(mAVIIsPlaying(p), nil, "playing after stop")
  eq(resultCount(mAVIDelete(p)), 0, "delete")
  -- A deleted player, or anything else, is no player.
  eq(mAVIIsPlaying(p), nil, "deleted player")
  eq(mAVIPlay(p, nil), nil, "play a deleted player")
  mAVIDelete(p)
  eq(mAVIOpen({}, "clip.wmv"), nil, "open with a table")
  eq(mAVIPlay("clip.wmv", 1), nil, "play a text")
  eq(mSetAVIHTextureToGUIElement(5, 7), nil, "texture of a number")
  checkErrors(VIDEO_ERRORS)
end

-- ---- diagnostics and the native binder ---------------------------------------------------

function test_diagnostics()
  eq(resultCount(mLuaDebug({})), 0, "debug")
  eq(resultCount(mTestFunc({1, 2, a = {3}})), 0, "test function")
  eq(mBoom("a", "b"), 2, "boom")
  eq(mMagic1(2.9, 3), 5, "magic 1")
  eq(mMagic1(-2.5, 0), -2, "magic 1 truncates toward zero")
  -- Numbers beyond the int range saturate; the sum wraps as the machine adds.
  eq(mMagic1(2^31, 1), -2147483648, "magic 1 of 2^31 and 1")
  eq(mMagic1(-2^31, -1), 2147483647, "magic 1 of -2^31 and -1")
  eq(mMagic1(1e300, 0), 2147483647, "magic 1 of 1e300")
  eq(mMagic1(-1e300, 0), -2147483648, "magic 1 of -1e300")
  eq(mMagic2(7, "x"), 7, "magic 2")
  eq(mMagic3("a", "b"), "test foo bar", "magic 3")
  eq(mMagic4(9.99), 9, "magic 4")
  eq(resultCount(mMagic5("a", "b", 1)), 0, "magic 5")
  eq(resultCount(mMagic6()), 0, "magic 6")
  checkErrors({
    {"mTestFunc", {5}, "TestFunc: table expected"},
    {"mTestFunc", {}, "TestFunc: table expected"},
    {"mTestFunc", {{}, {}}, "TestFunc: table expected"},
    {"mBoom", {"a"}, "invalid argument count"},
    {"mMagic1", {1, 2, 3}, "invalid argument count"},
    {"mMagic3", {}, "invalid argument count"},
    {"mMagic5", {"a", "b"}, "invalid argument count"},
    {"mMagic6", {1}, "invalid argument count"},
  })
end
