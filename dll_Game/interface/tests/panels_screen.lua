-- The battle screen's templates and frames, as far as the panels copy them:
-- each a hidden control of its own size, registered at its index.
local function template(index, kind, w, h, name)
  local id = mAddControl({TYPE = kind, DIMENSION = {0, 0, w, h}, VISIBLE = 0, NAME = name,
                          GRPELEMENT = {MATNAMES = {"panel.tga"}, COLORS = {{0, 0, 0, 0}}}})
  if index then testSetInfoControlID(index, id) end
  return id
end

template(5, 3, 174, 61)    -- SHIP_ICON_TEMPLATE
template(6, 3, 41, 42)     -- GENE_ICON_TEMPLATE
template(14, 3, 43, 44)    -- PLAYER_WEAPON_ICON
template(15, 3, 21, 22)    -- PLAYER_MODIFIER_ICON
template(54, 3, 175, 62)   -- TRADE_SHIP_TEMPLATE
template(55, 3, 45, 46)    -- TRADE_GENE_TEMPLATE
template(67, 3, 61, 23)    -- FRIEND_BUTTON
template(68, 3, 62, 24)    -- NEUTRAL_BUTTON
template(69, 1, 200, 100)  -- FLEET_PANNEL_TOOLTIP
template(75, 1, 201, 101)  -- GENE_TOOLTIP
template(nil, 1, 300, 200, "WeaponInfoFrame")
template(77, 1, 400, 200)  -- PLAYER_PROJECTILE_FRAME
template(78, 3, 30, 20)    -- PLAYER_PROJECTILE_ICON
for k = 0, 25 do
  template(17 + k, 8, 32, 32) -- the order buttons, check boxes
end

-- The laboratory's tooltip maker: one label a call, registered as the
-- gene tooltip template.
tooltipTexts = {}
tooltipWidths = {}
function labCreateGeneTooltipControl(text, width)
  tinsert(tooltipTexts, text)
  tinsert(tooltipWidths, width)
  local id = mAddControl({TYPE = 2, DIMENSION = {0, 0, width, 50}, VISIBLE = 0})
  testSetInfoControlID(52, id)
end
