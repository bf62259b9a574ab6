mRegisterEventHandler("e", "onE")
function onE(a, b) x = mReadTextFile("../data/texts/hello.txt") mCfgSetInt("i1", 2^40) end
mPostEvent("e", "a", 5)
mCreateAVIPlayer("clip.wmv")
