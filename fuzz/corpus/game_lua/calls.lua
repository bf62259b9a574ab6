mAnnounce("50% \\ done") mAnnounceFinnished(0) mCreateSelction_1() mAddToSelction_2() mActivateSelection_3()
mDoFile("../../../etc/passwd") mDoString("x = 1") mGetStarMapState() mJumpToPlanet(2) mCameraMove(1e300, -1e300)
mAddGene("Speed", 3, 1e9) mGameAddGeneRules({{"ability", "Speed", 1, 2, 3, 4}}) mFillSavegameTable()
mHostSinglePlayerGame("first") mLoadSavedGame("first", "autosave_A@1") mSignalEndGame()
