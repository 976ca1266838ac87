-- Release 1.0.0.2: fog of war over the lower part of the field, cleared where
-- the player touches, a stroked title and an underlined "Quit".
local FOG, CLEAR, MIST = 0, 1, 2
local TILE, COLUMNS, ROWS = 32, 20, 10

local fog
local cells = {}

local function setCell(x, y, kind)
    if x < 0 or y < 0 or x >= COLUMNS or y >= ROWS then return end
    cells[x + y * COLUMNS] = kind
    fog:setTile(kind, Point(x, y))
end

local function clearAround(column, row)
    for dy = -1, 1 do
        for dx = -1, 1 do
            local x, y = column + dx, row + dy
            if cells[x + y * COLUMNS] ~= CLEAR then setCell(x, y, MIST) end
        end
    end
    setCell(column, row, CLEAR)
end

function DEMO_FOG(layer, title, quit)
    fog = CZBattleFog:create()
    fog:initWithTexture(TextureCache:getInstance():addImage("img/game/fog.png"), COLUMNS, ROWS, TILE, TILE)
    for kind, x in ipairs({ 0, TILE, 2 * TILE }) do
        fog:setTileSpritePos(kind - 1, x, 0)
    end
    layer:addChild(fog, 5)
    -- A clearing the scouts have already seen, set in one batch.
    local xs, ys, kinds = {}, {}, {}
    for i, cell in ipairs({ { 3, 6 }, { 4, 6 }, { 3, 7 }, { 4, 7 }, { 5, 7 }, { 4, 8 } }) do
        xs[i], ys[i], kinds[i] = cell[1], cell[2], CLEAR
    end
    fog:setTileRange(#xs, xs, ys, kinds)
    for i = 1, #xs do cells[xs[i] + ys[i] * COLUMNS] = CLEAR end

    local stroked = CXLabelTTF:create()
    local text = stroked:createLabel()
    text:setFontName("font/hbgz.TTF")
    text:setFontSize(44)
    text:setString(title:getString())
    text:setColor(Color3B(255, 230, 140))
    local definition = cxFontDefinition()
    definition.m_stroke.m_strokeEnabled = true
    definition.m_stroke.m_strokeColor = Color3B(120, 30, 20)
    definition.m_stroke.m_strokeSize = 3
    stroked:initWithCxTextDefinition(definition)
    stroked:setPosition(title:getPosition())
    title:setVisible(false)
    layer:addChild(stroked, 6)

    local underlined = CYLabelTTF:create("Quit", "font/hbgz.TTF", 32)
    local underline = cyFontDefinition()
    underline.m_underline = true
    underlined:setCyTextDefinition(underline)
    underlined:setPosition(quit:getPosition())
    quit:setVisible(false)
    layer:addChild(underlined, 6)
end

-- A touch on the fog clears the cell under it and thins the ones around.
function DEMO_FOG_TOUCH(x, y)
    if not fog then return end
    local local_ = fog:convertToNodeSpace(Point(x, y))
    local column, row = math.floor(local_.x / TILE), math.floor(local_.y / TILE)
    if column >= 0 and row >= 0 and column < COLUMNS and row < ROWS then
        clearAround(column, row)
    end
end
