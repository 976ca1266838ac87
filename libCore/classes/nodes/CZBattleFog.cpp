/*
 * Draws a grid of fog tiles as one texture atlas, with one quad for each cell. The tile kinds are
 * kept in a row-major array, and a kind selects the corner of its picture in the texture.
 * Initialisation sizes the atlas and the array, then builds every quad; after that, setTile()
 * stores a kind and rewrites just the quad of that cell. The array index and the quad index are
 * the same number, which both paths rely on.
 */
#include "nodes/CZBattleFog.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "engine/base/Assert.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

using engine::Point;

CZBattleFog* CZBattleFog::create() {
    auto* fog = new CZBattleFog();
    if (!fog->init()) {
        // Gives back the reference from new, which destroys the half-built node.
        fog->release();
        return nullptr;
    }
    fog->autorelease();
    return fog;
}

CZBattleFog::~CZBattleFog() = default;

bool CZBattleFog::initWithTexture(engine::Texture2D* texture, int columns, int rows, int tileWidth,
                                  int tileHeight) {
    const bool positive = columns > 0 && rows > 0 && tileWidth > 0 && tileHeight > 0;
    QEV_ASSERT(positive,
               "CZBattleFog::initWithTexture: columns, rows and tile sizes must be positive");
    // Refuses the sizes even where the assertion does not stop the program.
    if (!positive) return false;
    // Multiplied in 64 bits, since 65536 by 65536 cells would overflow an int before the limit
    // could be checked.
    const int64_t cells = static_cast<int64_t>(columns) * rows;
    const bool fits = cells <= INT_MAX && cells <= engine::TextureAtlas::kMaxCapacity;
    QEV_ASSERT(fits, "CZBattleFog::initWithTexture: too many cells for one atlas");
    if (!fits) return false;
    if (!AtlasNode::initWithTexture(texture, static_cast<unsigned int>(tileWidth),
                                    static_cast<unsigned int>(tileHeight),
                                    static_cast<unsigned int>(cells))) {
        return false;
    }
    // Stored only once the atlas exists, and before updateAtlasValues(), which loops over these
    // sizes and reads the array.
    m_columns = columns;
    m_rows = rows;
    m_tileWidth = tileWidth;
    m_tileHeight = tileHeight;
    m_tiles.assign(static_cast<size_t>(cells), 0);
    updateAtlasValues();
    setContentSize(engine::Size(static_cast<float>(static_cast<int64_t>(columns) * tileWidth),
                                static_cast<float>(static_cast<int64_t>(rows) * tileHeight)));
    return true;
}

void CZBattleFog::setTile(uint8_t kind, const Point& point) {
    // Written as "inside" so that a point that is not a number is outside too.
    if (!(point.x >= 0 && point.y >= 0 && point.y < static_cast<float>(m_rows) &&
          point.x < static_cast<float>(m_columns))) {
        return;
    }
    // The cell that holds the point: truncating the float sum instead would pick
    // a later cell for a fractional point.
    const int index = static_cast<int>(point.x) + static_cast<int>(point.y) * m_columns;
    // With 10 columns, the point (2.7, 1.5) gives 2 + 1 * 10 = 12; truncating the float sum 2.7 +
    // 15 would give 17.
    m_tiles[static_cast<size_t>(index)] = kind;
    updateAtlasValueAt(point, kind, index);
}

void CZBattleFog::setTileRange(int count, const int* xs, const int* ys, const int* kinds) {
    for (int i = 0; i < count; ++i) {
        // Only the low byte of a kind is kept, so 300 is stored as 44. Points outside the grid are
        // skipped one by one, and the rest still apply.
        setTile(static_cast<uint8_t>(kinds[i] & 0xFF),
                Point(static_cast<float>(xs[i]), static_cast<float>(ys[i])));
    }
}

void CZBattleFog::setTileRange(int count, const std::vector<int>& xs, const std::vector<int>& ys,
                               const std::vector<int>& kinds) {
    size_t held = std::min({xs.size(), ys.size(), kinds.size()});
    // The shortest list limits the count: 5 requested with lists of 4, 3 and 6 applies 3. A
    // negative count is caught before the cast, which would turn it into a huge number.
    int usable = count < 0 ? 0 : static_cast<int>(std::min(static_cast<size_t>(count), held));
    setTileRange(usable, xs.data(), ys.data(), kinds.data());
}

void CZBattleFog::setTileSpritePos(int kind, float x, float y) {
    const bool valid = kind >= 0 && kind < kTileKinds;
    QEV_ASSERT(valid, "index error");
    if (!valid) return;
    // Only records the corner. Quads already built keep their old picture until setTile() or
    // updateAtlasValues() writes them again.
    m_tileSpritePos[kind] = Point(x, y);
}

void CZBattleFog::updateAtlasValueAt(const Point& point, uint8_t kind, int index) {
    engine::TextureAtlas* atlas = getTextureAtlas();
    const bool valid =
        atlas && index >= 0 && static_cast<unsigned int>(index) < atlas->getCapacity();
    QEV_ASSERT(valid, "updateAtlasValueAt: Invalid index");
    // Also covers a missing atlas, which the code below would dereference.
    if (!valid) return;

    const engine::Texture2D* texture = atlas->getTexture();
    const float wt = static_cast<float>(texture->getPixelsWide());
    const float ht = static_cast<float>(texture->getPixelsHigh());
    const float scale = engine::Director::getInstance()->getContentScaleFactor();
    const float w = static_cast<float>(m_tileWidth);
    const float h = static_cast<float>(m_tileHeight);
    // A kind beyond the table is drawn with the picture of kind 0, though the array keeps the kind
    // as given.
    const Point& corner = m_tileSpritePos[kind < kTileKinds ? kind : 0];
    const float left = corner.x / wt;
    // Corners are in texture pixels but tile sizes are not, hence the scale. With a tile 32 wide,
    // scale 2, corner 64 and a texture 256 wide, left is 0.25 and right is (64 + 64) / 256 = 0.5.
    const float right = (w * scale + corner.x) / wt;
    const float top = corner.y / ht;
    const float bottom = (h * scale + corner.y) / ht;

    // Truncated as in setTile(), so a fractional point still fills its whole cell: x = 2.7 with
    // tiles 32 wide spans 64 to 96.
    const int col = static_cast<int>(point.x);
    const int row = static_cast<int>(point.y);
    const float x0 = static_cast<float>(col * m_tileWidth);
    const float x1 = static_cast<float>((col + 1) * m_tileWidth);
    const float y0 = static_cast<float>(row * m_tileHeight);
    const float y1 = static_cast<float>((row + 1) * m_tileHeight);

    const engine::Color3B& color = getDisplayedColor();
    // The tint is copied into the vertices, so the quad holds the colour and opacity of the moment
    // it was written.
    const engine::Color4B tint(color.r, color.g, color.b, getDisplayedOpacity());
    engine::V3F_C4B_T2F_Quad quad;
    // The upper edge takes the smaller texture coordinate, because node y grows upwards while the
    // picture's rows run downwards.
    quad.tl.vertices = {x0, y1, 0};
    quad.tl.texCoords = {left, top};
    quad.bl.vertices = {x0, y0, 0};
    quad.bl.texCoords = {left, bottom};
    quad.tr.vertices = {x1, y1, 0};
    quad.tr.texCoords = {right, top};
    quad.br.vertices = {x1, y0, 0};
    quad.br.texCoords = {right, bottom};
    for (auto* vertex : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) vertex->colors = tint;
    // Marks only this quad for the next upload, and grows the count to reach it.
    atlas->updateQuad(quad, static_cast<unsigned int>(index));
}

void CZBattleFog::updateAtlasValues() {
    for (int x = 0; x < m_columns; ++x) {
        for (int y = 0; y < m_rows; ++y) {
            // Must match the formula in setTile(). For 10 columns and 5 rows the last cell is 9 +
            // 4 * 10 = 49, the last of 50 quads.
            const int index = x + y * m_columns;
            updateAtlasValueAt(Point(static_cast<float>(x), static_cast<float>(y)),
                               m_tiles[static_cast<size_t>(index)], index);
        }
    }
}

uint8_t CZBattleFog::getTile(int x, int y) const {
    // Outside the grid the answer is 0, which a caller cannot tell from a cell that holds kind 0.
    if (x < 0 || y < 0 || x >= m_columns || y >= m_rows) return 0;
    return m_tiles[static_cast<size_t>(x + y * m_columns)];
}

const Point& CZBattleFog::getTileSpritePos(int kind) const {
    // Static because a reference is returned: it has to outlive the call.
    static const Point none;
    return kind >= 0 && kind < kTileKinds ? m_tileSpritePos[kind] : none;
}
