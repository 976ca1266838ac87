// The fog of war over the battle map: a grid of equal cells drawn from one
// texture in one atlas draw. Each cell holds a tile kind; kinds 0..15 each have
// the top-left corner of their image in the texture. Changing a cell rewrites
// only its quad. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/nodes/AtlasNode.h"

namespace engine {
class Texture2D;
}

class CZBattleFog : public engine::AtlasNode {
public:
    static constexpr int kTileKinds = 16;

    // Autoreleased, with no grid: initWithTexture() gives it one.
    static CZBattleFog* create();
    ~CZBattleFog() override;
    const char* getScriptTypeName() const override { return "CZBattleFog"; }

    // Every cell back to kind 0; the tile images stay. False, with an assertion
    // and the old grid kept, without a texture, for sizes that are not positive,
    // or for more cells than an atlas can hold.
    bool initWithTexture(engine::Texture2D* texture, int columns, int rows, int tileWidth,
                         int tileHeight);
    // x is the column, y the row (row 0 at the bottom); points off the grid are ignored.
    void setTile(uint8_t kind, const engine::Point& point);
    // Entry i sets kinds[i] & 0xFF at (xs[i], ys[i]), in order.
    void setTileRange(int count, const int* xs, const int* ys, const int* kinds);
    // Only the entries all three arrays hold, and no more than count.
    void setTileRange(int count, const std::vector<int>& xs, const std::vector<int>& ys,
                      const std::vector<int>& kinds);
    // Top-left texture pixel of the image of kind 0..15; others are reported.
    void setTileSpritePos(int kind, float x, float y);
    // A kind above 15 has no image of its own and shows kind 0's.
    void updateAtlasValueAt(const engine::Point& point, uint8_t kind, int index);
    void updateAtlasValues() override;

    int getColumns() const { return m_columns; }
    int getRows() const { return m_rows; }
    int getTileWidth() const { return m_tileWidth; }
    int getTileHeight() const { return m_tileHeight; }
    // Kind of cell (x, y); 0 off the grid.
    uint8_t getTile(int x, int y) const;
    const engine::Point& getTileSpritePos(int kind) const;

protected:
    CZBattleFog() = default;

    int m_columns = 0;
    int m_rows = 0;
    int m_tileWidth = 0;
    int m_tileHeight = 0;
    engine::Point m_tileSpritePos[kTileKinds];
    std::vector<uint8_t> m_tiles;
};
