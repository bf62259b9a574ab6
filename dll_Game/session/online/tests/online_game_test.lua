-- The online service's Lua functions against the stack.

function test_accounts(email)
  checkErrors({
    {"mInetCreateAccount", {n = 2, email, "pw"}, "mInetCreateAccount: invalid argument count; expected: email, pass, profile"},
    {"mInetCreateProfile", {n = 0}, "mInetCreateProfile: invalid argument count; expected: email, pass, profile"},
    {"mInetDeleteProfile", {n = 1, email}, "mInetDeleteProfile: invalid argument count; expected: email, password, profileName"},
    {"mInetGetProfiles", {n = 1, email}, "mInetGetProfiles: invalid argument count; expected: email, extended"},
    {"mInetGetProfileInfo", {n = 2, email, "pw"}, "mInetGetProfileInfo: invalid argument count; expected: email, pass, profile"},
    {"mInetSetProfileInfo", {n = 3, email, "pw", "x"}, "mInetSetProfileInfo: invalid argument count; expected: email, pass, profile, info"},
    {"mGetURL", {n = 2, "http://x/", "f"}, "mGetURL: invalid argument count; expected: url, destFile, eventName"},
  })
  eq(mInetCreateAccount(email, "pw-lua", "luan"), IRES_OK, "account made")
  eq(mInetCreateAccount(email, "pw-lua", "luan"), IRES_EMAIL_EXISTS, "made twice")
  eq(mInetCreateProfile(email, "pw-lua", "luan2"), IRES_OK, "second profile")
  eq(mInetGetProfiles("not an address", nil), IRES_EMAIL_FORMAT_ERROR, "a bad address")
  -- Set without a home page: it is sent empty.
  eq(mInetSetProfileInfo(email, "pw-lua", "luan", {NICK = "luan", EMAIL = email, FIRSTNAME = "Lu", LASTNAME = "An"}),
     IRES_OK, "information set")
  local info = mInetGetProfileInfo(email, "pw-lua", "luan")
  eq(type(info), "table", "profile info")
  if type(info) == "table" then
    eq(info.FIRSTNAME, "Lu", "first name")
    eq(info.HOMEPAGE, "", "no home page")
    if info.ID < 10000 then fail("online id " .. info.ID) end
  end
  eq(mInetGetProfileInfo(email, "wrong", "luan"), IRES_WRONG_PASSWORD, "wrong password")
  local plain = mInetGetProfiles(email, nil)
  eq(getn(plain), 2, "two profiles")
  eq(plain[1].HOMEPAGE, nil, "no HOMEPAGE without extended")
  eq(plain[1].NICK, "luan", "first profile")
  local extended = mInetGetProfiles(email, 1)
  eq(type(extended[1].HOMEPAGE), "string", "HOMEPAGE when extended")
  eq(mInetDeleteProfile(email, "pw-lua", "luan2"), IRES_OK, "deleted")
  eq(getn(mInetGetProfiles(email, nil)), 1, "one left")
end

function test_patch_and_download(http)
  local patch = mCheckForPatch()
  eq(type(patch), "table", "the check answers")
  if type(patch) == "table" then
    eq(patch.AVAILABLE, nil, "nothing newer")
    eq(patch.FILEID, 0, "no file")
  end
  eq(mGetURL(http .. "/online_game.bin", "online_game_dl.bin", "dl_progress"), IRES_OK, "downloaded")
  eq(mGetURL(http .. "/online_game.bin", "/etc/online_game_dl.bin", "dl_progress"), IRES_BAD_PARAMETER, "outside the game")
end

-- The ranking page after a test match of the logged-in profile (the test
-- stack counts test matches).
function test_ranking_page(id, nick)
  local results = {mFakeGameStats()}
  eq(getn(results), 0, "mFakeGameStats returns nothing")
  local rows = mInetGetRankingTable()
  if type(rows) ~= "table" then
    fail("no ranking table")
    return
  end
  local found = nil
  for i = 1, getn(rows) do
    if rows[i].PID == id then found = rows[i] end
  end
  if not found then
    fail("profile " .. id .. " is not on the page")
    return
  end
  eq(found.NICK, nick, "the nick")
  eq(found.IMAGE, "-", "no image: a placeholder, never an empty field")
  eq(type(found.RATING), "string", "fields are texts")
end

function test_chat_connect(email)
  checkErrors({
    {"mInetChatConnect", {n = 2, email, "pw"}, "mInetChatConnect: invalid argument count; expected: email, pass, profileName"},
    {"mInetConnectPM", {n = 0}, "mInetChatConnect: invalid argument count; expected: email, pass, profileName"},
    {"mInetChatJoinChannel", {n = 0}, "mInetChatJoinChannel: invalid argument count; expected: channel"},
    {"mInetChatPartChannel", {n = 1, "#x"}, "mInetChatPartChannel: invalid argument count; expected: channel, reason"},
    {"mInetChatChannelMessage", {n = 1, "#x"}, "mInetChatChannelMessage: invalid argument count; expected: channel, messageText"},
    {"mInetChatChannelAction", {n = 1, "#x"}, "mInetChatChannelAction: invalid argument count; expected: channel, actionText"},
    {"mInetChatPrivateMessage", {n = 1, "x"}, "mInetChatPrivateMessage: invalid argument count; expected: user, messageText"},
    {"mInetChatRawMessage", {n = 0}, "mInetChatRawMessage: invalid argument count; expected: rawText"},
    {"mInetChatListUsers", {n = 0}, "mInetChatListUsers: invalid argument count; expected: channel"},
    {"mInetSetGlobalKeys", {n = 0}, "mInetSetGlobalKeys: invalid argument count; expected: keys"},
    {"mInetGetGlobalKeys", {n = 0}, "mInetGetGlobalKeys: invalid argument count; expected: nick"},
    {"mInetWatchGlobalKeys", {n = 0}, "mInetWatchGlobalKeys: invalid argument count; expected: keys"},
  })
  eq(mInetChatIsConnected(), nil, "not connected yet")
  eq(mInetCreateAccount(email, "pw-chat", "chatter"), IRES_OK, "account made")
  chat_events = {}
  mInetChatConnect(email, "pw-chat", "chatter")
end

function test_chat_connected()
  eq(mInetChatIsConnected(), 1, "connected")
  eq(chat_events.connected, 0, "inet_chat_connected with IRES_OK")
  mInetChatJoinChannel("#gsp!VEXTRAL")
  mInetWatchGlobalKeys({"status", 5, "rank"})
  mInetSetGlobalKeys({status = "away", [3] = "three"})
  mInetSetGlobalKeys({})
  eq(next(mInetGetGlobalKeys("nobody")), nil, "no keys of a stranger")
  mInetChatRawMessage("QUIT")
  mInetChatListUsers("#GSP!vextral")
end

function test_chat_listed()
  eq(chat_events.entered, "#GSP!vextral", "the title room entered")
  eq(chat_events.users_room, "#GSP!vextral", "its users listed")
  eq(chat_events.users[1], "chatter", "with this player")
  mInetChatDisconnect()
  eq(mInetChatIsConnected(), nil, "disconnected")
end
