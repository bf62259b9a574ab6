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
