-- The battle screen's frames, labels and highlight templates that the
-- control update fills, each registered at its index.
local function control(index, kind, w, h, visible)
  local id = mAddControl({TYPE = kind, DIMENSION = {0, 0, w, h}, VISIBLE = visible,
                          GRPELEMENT = {MATNAMES = {"panel.tga"}, COLORS = {{0, 0, 0, 0}}}})
  testSetInfoControlID(index, id)
  return id
end

control(1, 1, 1280, 1024, 1) -- MAIN_GAME_SCREEN
control(2, 2, 80, 20, 1)     -- ACTIVE_PLAYER_BLOOD_LABEL
control(3, 2, 80, 20, 1)     -- ACTIVE_PLAYER_MAINTENANCE_LABEL
control(4, 1, 600, 80, 1)    -- ACTIVE_PLAYER_SHIP_FRAME
control(11, 1, 40, 40, 0)    -- SOFT_SELECTION
control(45, 1, 900, 600, 0)  -- LABARATORY_FRAME
control(46, 1, 900, 400, 1)  -- LAB_SPECIAL_ITEM_GENES
control(47, 1, 200, 300, 1)  -- LAB_SHIP_LEFT
control(48, 1, 200, 300, 1)  -- LAB_SHIP_RIGHT
control(50, 1, 30, 20, 0)    -- EMPTY_GENE_SLOT_TEMPLATE
control(51, 1, 15, 10, 0)    -- EMPTY_GENE_SLOT_TEMPLATE_SMALL
for k = 56, 61 do
  control(k, 1, 200, 300, 1) -- the trade lists
end
control(62, 1, 800, 600, 0)  -- TRADING_FRAME
control(70, 1, 227, 170, 1)  -- BACK_SHIP_RENDER_PANNEL
control(71, 2, 100, 20, 1)   -- SPACE_SHIP_NAME_LABEL_1
control(72, 2, 100, 20, 1)   -- SPACE_SHIP_NAME_LABEL_2
control(73, 2, 100, 20, 1)   -- SPACE_SHIP_NAME_LABEL_3
control(76, 1, 40, 40, 0)    -- INVADE_CONTROL
