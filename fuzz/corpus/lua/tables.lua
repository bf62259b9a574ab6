t = {} tinsert(t, 1, "a") r = getn(t) .. strrep("x", 3)
