-- The game's texts that its rules read through the global text table: every
-- global named TXT_GAME_... is copied into it by mLoadAllGlobalsInGameText.

TXT_GAME_PLAYER_IS_DEFEATED = "%s has been defeated."
TXT_GAME_PLAYER_IS_VICTORIOUS = "%s has won the match."
TXT_GAME_PLAYER_NEED_STATION_TIMER = "Build a station within %d seconds or be defeated."
TXT_GAME_ACQUIRE_NEW_BLUEPRINT = "New blueprint:"
TXT_GAME_CHAT_NO_PLAYER = "no player of that name"

-- why a modifier may not be put on a target
TXT_GAME_NO_TARGET = "There is no target."
TXT_GAME_NO_OWNER = "There is no caster."
TXT_GAME_TARGET_IS_NOT_SHIP = "The target is not a ship."
TXT_GAME_TARGET_IS_PROTECTED_BY_PURIFY = "The target is protected by Purify."
TXT_GAME_TARGET_IS_DEAD = "The target is dead."
TXT_GAME_TARGET_ALREADY_HAS_AMPLIFY = "The target already has Amplify."
TXT_GAME_TARGET_ALREADY_HAS_BLOODRAIN = "The target already has Blood Rain."
TXT_GAME_TARGET_ALREADY_HAS_COOLDOWN = "The target already has Cooldown."
TXT_GAME_TARGET_ALREADY_HAS_MODIFYINRNG = "The target already has that aura."
TXT_GAME_TARGET_ALREADY_HAS_ONEFORALL = "The target already has One For All."

mLoadAllGlobalsInGameText()
