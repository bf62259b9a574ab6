-- The texts of our own menu and match screens.

TXT_MENU_SINGLE_PLAYER = "Single player"
TXT_MENU_LOAD_GAME = "Load game"
TXT_MENU_QUIT = "Quit"
TXT_MENU_VERSION = "Version"
TXT_MENU_BACK = "Back"
TXT_MENU_PLAY = "Play"
TXT_MENU_LOAD = "Load"
TXT_MENU_WORLDS = "Choose a world"
TXT_MENU_SAVES = "Saved games"
TXT_MENU_NO_SAVES = "No saved games yet."
TXT_MENU_FACTIONS = "Factions:"
TXT_MENU_AUTOSAVE = "autosave"
TXT_MENU_LOADING = "Loading"
TXT_MENU_END_MATCH = "End match"
TXT_MENU_VICTORY = "Victory!"
TXT_MENU_DEFEAT = "Defeat."
TXT_MENU_OBJECTIVES = "Objectives updated"
TXT_MENU_CANNOT_START = "This world cannot start."

mLoadAllGlobalsInGameText()
