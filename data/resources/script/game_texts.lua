-- The game's texts that its rules read through the global text table: every
-- global named TXT_GAME_... is copied into it by mLoadAllGlobalsInGameText.

TXT_GAME_PLAYER_IS_DEFEATED = "%s has been defeated."
TXT_GAME_PLAYER_IS_VICTORIOUS = "%s has won the match."
TXT_GAME_PLAYER_NEED_STATION_TIMER = "Build a station within %d seconds or be defeated."
TXT_GAME_ACQUIRE_NEW_BLUEPRINT = "New blueprint:"
TXT_GAME_CHAT_NO_PLAYER = "no player of that name"

mLoadAllGlobalsInGameText()
