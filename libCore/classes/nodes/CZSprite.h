// The engine's sprite with one colour effect at a time: grey, blur, brightness,
// contrast or saturation. An effect's program is built from its two shader files
// (read through CZFileUtils, so the game's document folder can override them)
// the first time the effect is switched on in a graphics context; changing the
// strength of the effect in force only recomputes the values its draw pass
// sends. Main thread only.
#pragma once

#include <string>

#include "engine/base/Geometry.h"
#include "engine/nodes/Sprite.h"
#include "engine/renderer/Matrix4.h"

namespace engine {
class SpriteFrame;
class Texture2D;
}  // namespace engine

enum SpriteShaderType {
    sstNone = 0,
    sstGray = 1,
    sstBlur = 2,
    sstBrightness = 3,
    sstContrast = 4,
    sstSaturation = 5,
};

class CZSprite : public engine::Sprite {
public:
    // All autoreleased, with no effect; null (the half-built sprite destroyed)
    // when the engine's initialiser fails.
    static CZSprite* create();
    static CZSprite* create(const char* file);
    static CZSprite* create(const char* file, const engine::Rect& rect);
    static CZSprite* createWithTexture(engine::Texture2D* texture);
    static CZSprite* createWithTexture(engine::Texture2D* texture, const engine::Rect& rect);
    static CZSprite* createWithSpriteFrame(engine::SpriteFrame* frame);
    // Reports "Invalid spriteFrameName: %s" and gives null for an unknown name.
    static CZSprite* createWithSpriteFrameName(const char* name);
    // Not initialised; for scripts, which make nodes with new.
    CZSprite() = default;
    ~CZSprite() override;

    const char* getScriptTypeName() const override { return "CZSprite"; }
    void draw() override;
    // Keeps the effect in force (a new texture would bring the default program back).
    void setTexture(engine::Texture2D* texture) override;

    // Setting any parameter clears the others; a value equal to the stored one
    // (within 0.0001) changes nothing.
    bool getGrayed() const { return m_grayed; }
    void setGrayed(bool grayed);
    // Clamped to [0, 3]; the step is the unclamped size in texels.
    float getBlurSize() const { return m_blurSize; }
    void setBlurSize(float size);
    // The three below are clamped to [-100, 100].
    float getBrightness() const { return m_brightness; }
    void setBrightness(float brightness);
    float getContrast() const { return m_contrast; }
    void setContrast(float contrast);
    float getSaturation() const { return m_saturation; }
    void setSaturation(float saturation);
    SpriteShaderType getShaderType() const { return m_shaderType; }

    // Builds the effect's program when the type changes (or when forced).
    void setShaderType(SpriteShaderType type, bool force);
    // The program of the two files, vertex stage first: built on first use in a
    // context and shared through the shader cache by every sprite of the effect.
    // When it cannot be built the sprite keeps drawing with the engine's default
    // program, so it stays visible without the effect.
    void loadShaderVertex(const char* vertexFile, const char* fragmentFile);
    // The shared programs built from `file` ("shader/graysprite.fsh") are dropped:
    // the next sprite of their effect reads the file again.
    static void forgetEffectPrograms(const std::string& file);
    // The four floats to 0 and grey off; the step, the matrix and the program stay.
    void resetParamters();
    // After the graphics context was re-created: the effect's program died with
    // the old context and is built again, with the values in force.
    void listenBackToForeground(engine::Ref* object);

    const engine::Matrix4& getColorMatrix() const { return m_colorMatrix; }
    const engine::Point& getBlurStep() const { return m_blurStep; }

    engine::GLProgram* getBatchProgram() const override;
    void setProgramUniforms(engine::GLProgram* program) const override;
    bool drawsLike(const engine::Sprite* other) const override;
    // The colour matrix's three colour rows, for a program that takes them per
    // vertex ("a_colorRow0" to "a_colorRow2"); null for any other program.
    const float* getQuadAttributes() const override;

private:
    void installDefaultProgram();

    bool m_grayed = false;
    engine::Point m_blurStep;
    float m_substract[4] = {0, 0, 0, 0};
    int m_blurSizeLocation = -1;
    int m_substractLocation = -1;
    float m_blurSize = 0;
    float m_brightness = 0;
    float m_contrast = 0;
    float m_saturation = 0;
    int m_colorMatrixLocation = -1;
    engine::Matrix4 m_colorMatrix;
    SpriteShaderType m_shaderType = sstNone;
    bool m_rowsPerVertex = false;
    mutable float m_colorRows[12] = {};
    bool m_listeningForeground = false;
};
