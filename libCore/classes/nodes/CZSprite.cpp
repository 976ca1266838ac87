/*
 * Draws a sprite with at most one effect: grey, blur, brightness, contrast or saturation. An
 * effect setter clears the other values, clamps its own, has setShaderType() select the program
 * and only then fills in the matrix or the blur step. loadShaderVertex() takes the program from
 * the shader cache or builds it, falling back from the game's files to the built-in source. Since
 * sprites share the program, their values travel separately, through setProgramUniforms() or, per
 * vertex, getQuadAttributes(). While an effect is on, the sprite listens for the return to the
 * foreground so that a stale program is replaced.
 */
#include "nodes/CZSprite.h"

#include <cstddef>
#include <cstdio>
#include <string>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"
#include "engine/base/String.h"
#include "engine/notification/NotificationCenter.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/QuadBatch.h"
#include "engine/renderer/RenderCounters.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "nodes/SpriteEffectShaders.h"
#include "storage/CZFileUtils.h"
#include "util/CommonFunctions.h"

using engine::GLProgram;

namespace {

constexpr const char* kUnit = "libCore/classes/CZSprite";
constexpr const char* kForegroundEvent = "event_come_to_foreground";
// A colour-matrix program may take the matrix's rows per vertex under these
// names: sprites of different strengths then share one draw.
constexpr const char* kColorRowNames[] = {"a_colorRow0", "a_colorRow1", "a_colorRow2"};

// True only if all the row attributes sit at the slots the quad batch feeds. OpenGL gives -1 for a
// name the program does not use, so a shader written without the rows fails the test and gets the
// uniform matrix alone.
bool takesRowsPerVertex(const GLProgram* program) {
    if (!program) return false;
    for (GLuint row = 0; row < engine::QuadBatch::kQuadAttributes; ++row) {
        GLint at = glGetAttribLocation(program->getProgram(), kColorRowNames[row]);
        if (at != static_cast<GLint>(engine::QuadBatch::kFirstQuadAttribute + row)) return false;
    }
    return true;
}

// Takes over a sprite fresh from new; if its initialiser fails, the sprite is deleted and the
// result is null.
template <class Init>
CZSprite* made(CZSprite* sprite, Init init) {
    if (!init(sprite)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

// One stage of an effect: the game's own file when it has one, else the
// source built into the core.
struct EffectSource {
    std::string text;
    bool fromGame = false;
};

std::string builtInSource(const char* file) {
    // A std::string must not be built from a null pointer, so a file without built-in source gives
    // empty text.
    const char* source = sprite_effects::builtInShader(file);
    return source ? source : "";
}

// loadShaderVertex() and forgetEffectPrograms() must agree on this key, for example
// "CZSprite:shader/blursprite.vsh+shader/blursprite.fsh".
std::string effectKey(const char* vertexFile, const char* fragmentFile) {
    return std::string("CZSprite:") + vertexFile + "+" + fragmentFile;
}

EffectSource effectSource(const char* file) {
    engine::String* data = CZFileUtils::shareFileUtils()->getFileData(file);
    // The length is passed explicitly, so the copy does not depend on a closing zero in the file
    // data.
    if (data) return {std::string(data->getCString(), data->length()), true};
    return {builtInSource(file), false};
}

struct Failure {
    std::string stage;  // "vertex", "fragment" or "link"
    std::string message;
};

// Compiled, with the attributes bound and linked; null after a failure, which
// is described in `failure`.
GLProgram* linkedProgram(const std::string& vertex, const std::string& fragment, Failure* failure) {
    auto* program = new GLProgram();
    bool built = program->initWithVertexShaderByteArray(vertex.c_str(), fragment.c_str());
    if (built) {
        // Attribute slots take effect at linking, so they are all bound before link(). Binding a
        // name that the shader does not declare is allowed in OpenGL, which lets programs without
        // colour rows use the same path.
        program->addAttribute(engine::kAttributeNamePosition, engine::kVertexAttribPosition);
        program->addAttribute(engine::kAttributeNameColor, engine::kVertexAttribColor);
        program->addAttribute(engine::kAttributeNameTexCoord, engine::kVertexAttribTexCoord);
        for (GLuint row = 0; row < engine::QuadBatch::kQuadAttributes; ++row) {
            program->addAttribute(kColorRowNames[row],
                                  engine::QuadBatch::kFirstQuadAttribute + row);
        }
        built = program->link();
    }
    if (built) return program;
    // Stage and log have to be read before the release below, which gives up the program.
    failure->stage = program->getFailedStage();
    failure->message = program->getErrorLog();
    // Trailing line ends and spaces are cut because the text is placed in the middle of a log
    // sentence.
    while (!failure->message.empty() &&
           (failure->message.back() == '\n' || failure->message.back() == ' ')) {
        failure->message.pop_back();
    }
    program->release();
    return nullptr;
}

float clampTo(float value, float low, float high) {
    if (value <= low) return low;
    if (value >= high) return high;
    return value;
}

}  // namespace

CZSprite* CZSprite::create() {
    return made(new CZSprite(), [](CZSprite* s) { return s->init(); });
}

CZSprite* CZSprite::create(const char* file) {
    // A null file counts as a failed initialiser, so made() deletes the sprite and returns null.
    return made(new CZSprite(), [&](CZSprite* s) { return file && s->initWithFile(file); });
}

CZSprite* CZSprite::create(const char* file, const engine::Rect& rect) {
    return made(new CZSprite(), [&](CZSprite* s) { return file && s->initWithFile(file, rect); });
}

CZSprite* CZSprite::createWithTexture(engine::Texture2D* texture) {
    return made(new CZSprite(), [&](CZSprite* s) { return s->initWithTexture(texture); });
}

CZSprite* CZSprite::createWithTexture(engine::Texture2D* texture, const engine::Rect& rect) {
    return made(new CZSprite(), [&](CZSprite* s) { return s->initWithTexture(texture, rect); });
}

CZSprite* CZSprite::createWithSpriteFrame(engine::SpriteFrame* frame) {
    // Returns null without a report; the variant that takes a name asserts when it finds no frame.
    if (!frame) return nullptr;
    return made(new CZSprite(), [&](CZSprite* s) { return s->initWithSpriteFrame(frame); });
}

CZSprite* CZSprite::createWithSpriteFrameName(const char* name) {
    engine::SpriteFrame* frame =
        name ? engine::SpriteFrameCache::getInstance()->spriteFrameByName(name) : nullptr;
    if (!frame) {
        char message[256];
        std::snprintf(message, sizeof message, "Invalid spriteFrameName: %s", name ? name : "");
        QEV_ASSERT(false, message);
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

CZSprite::~CZSprite() {
    leaveQuadBatch();
    // Removes the foreground observer, whose callback holds this pointer and would otherwise be
    // run on a destroyed sprite. Without an effect there is no observer, and the call returns at
    // once.
    setShaderType(sstNone, false);
}

// Clears the values but not the shader type or the matrix, so each setter has to store its own
// value and call setShaderType() afterwards.
void CZSprite::resetParamters() {
    m_grayed = false;
    m_blurSize = 0;
    m_brightness = 0;
    m_contrast = 0;
    m_saturation = 0;
}

void CZSprite::installDefaultProgram() {
    engine::ShaderCache* shaders = engine::ShaderCache::getInstance();
    // A sprite without a texture has nothing to sample and gets the program that uses position and
    // colour only.
    setShaderProgram(shaders->programForKey(texture_ ? engine::kShaderPositionTextureColor
                                                     : engine::kShaderPositionColor));
}

void CZSprite::setShaderType(SpriteShaderType type, bool force) {
    // The same type normally needs no work; force reloads it when the program has become stale.
    if (type == m_shaderType && !force) return;
    m_shaderType = type;
    // Stays false unless the matrix case below finds the row attributes in the program it has
    // loaded.
    m_rowsPerVertex = false;
    engine::NotificationCenter* center = engine::NotificationCenter::getInstance();
    if (type == sstNone) {
        installDefaultProgram();
        // The flag keeps a sprite to one registration, however often it changes from one effect to
        // another.
        if (m_listeningForeground) {
            center->removeObserver(this, kForegroundEvent);
            m_listeningForeground = false;
        }
        return;
    }
    if (!m_listeningForeground) {
        center->addObserver(
            this, [this](engine::Ref* object) { listenBackToForeground(object); }, kForegroundEvent,
            nullptr);
        m_listeningForeground = true;
    }
    switch (type) {
        case sstGray:
            loadShaderVertex("shader/graysprite.vsh", "shader/graysprite.fsh");
            break;
        case sstBlur:
            loadShaderVertex("shader/blursprite.vsh", "shader/blursprite.fsh");
            // Uniform locations belong to one linked program, so they are read again after each
            // load.
            m_substractLocation = program_->getUniformLocationForName("substract");
            m_blurSizeLocation = program_->getUniformLocationForName("blurSize");
            break;
        case sstBrightness:
        case sstContrast:
        case sstSaturation:
            loadShaderVertex("shader/brightnesssprite.vsh", "shader/brightnesssprite.fsh");
            m_colorMatrixLocation = program_->getUniformLocationForName("colormat");
            // Loading resets the matrix, so the setters write their elements after
            // setShaderType(), and listenBackToForeground() saves and restores them.
            m_colorMatrix = engine::Matrix4::identity();
            m_rowsPerVertex = getBatchProgram() && takesRowsPerVertex(program_);
            break;
        default:
            break;
    }
}

// Accepts either file of a pair and drops the pair's cached program, so that the next
// loadShaderVertex() reads the files again. Sprites that already use the program are not switched
// here.
void CZSprite::forgetEffectPrograms(const std::string& file) {
    const char* const pairs[][2] = {{"shader/graysprite.vsh", "shader/graysprite.fsh"},
                                    {"shader/blursprite.vsh", "shader/blursprite.fsh"},
                                    {"shader/brightnesssprite.vsh", "shader/brightnesssprite.fsh"}};
    for (const auto& pair : pairs) {
        if (file != pair[0] && file != pair[1]) continue;
        engine::ShaderCache::getInstance()->removeProgram(effectKey(pair[0], pair[1]));
    }
}

void CZSprite::loadShaderVertex(const char* vertexFile, const char* fragmentFile) {
    // One program per pair of files and context, shared by every sprite: a
    // program per sprite makes each draw switch programs, which costs more than
    // the draw itself.
    const std::string key = effectKey(vertexFile, fragmentFile);
    engine::ShaderCache* shaders = engine::ShaderCache::getInstance();
    GLProgram* shared = shaders->programForKey(key);
    // A stale program is still found under its key but cannot be used, so it is built again and
    // stored under the same key.
    if (shared && !shared->isStale()) {
        setShaderProgram(shared);
        return;
    }
    const EffectSource vertex = effectSource(vertexFile);
    const EffectSource fragment = effectSource(fragmentFile);
    Failure failure;
    GLProgram* program = linkedProgram(vertex.text, fragment.text, &failure);
    // A retry makes sense only if a file of the game was involved; otherwise the built-in source
    // is what has just failed.
    if (!program && (vertex.fromGame || fragment.fromGame)) {
        std::string files;
        // A compile failure names the file of its stage. A link failure names the files that came
        // from the game, joined by "with" when both did.
        if (failure.stage == "vertex" || (failure.stage == "link" && vertex.fromGame)) {
            files = vertexFile;
        }
        if (failure.stage == "fragment" || (failure.stage == "link" && fragment.fromGame)) {
            files += (files.empty() ? "" : " with ") + std::string(fragmentFile);
        }
        engine::logWarning(
            "CZSprite: the game's %s does not %s: %s; the built-in effect is drawn instead (fix "
            "the file or remove it)",
            files.c_str(), failure.stage == "link" ? "link" : "compile", failure.message.c_str());
        // Both stages come from the built-in source now, even if only one was the game's, so that
        // they fit each other. A second failure overwrites the first in `failure`.
        program = linkedProgram(builtInSource(vertexFile), builtInSource(fragmentFile), &failure);
    }
    if (!program) {
        engine::logWarning(
            "CZSprite: cannot build the effect program from %s and %s (%s: %s); the sprite draws "
            "without its effect",
            vertexFile, fragmentFile, failure.stage.c_str(), failure.message.c_str());
        // Nothing is cached in this case, so the next sprite with the effect tries to build the
        // program again.
        installDefaultProgram();
        return;
    }
    setShaderProgram(program);
    shaders->addProgram(program, key);
    // Gives up the reference from new only after the sprite and the cache have theirs; the program
    // is still used below.
    program->release();
    QEV_CHECK_GL_ERROR(kUnit);
    program->updateUniforms();
    QEV_CHECK_GL_ERROR(kUnit);
}

void CZSprite::listenBackToForeground(engine::Ref*) {
    if (m_shaderType == sstNone) return;
    // With a usable program the unforced call returns at once, because the type has not changed.
    if (!program_ || !program_->isStale()) {
        setShaderType(m_shaderType, false);
        return;
    }
    // A forced switch resets the matrix; the values in force must survive it.
    engine::Matrix4 matrix = m_colorMatrix;
    // The first sprite to get here rebuilds the shared program; later ones find the new one in the
    // cache. The blur step is not touched by the reload and needs no saving.
    setShaderType(m_shaderType, true);
    m_colorMatrix = matrix;
}

void CZSprite::setTexture(engine::Texture2D* texture) {
    GLProgram* effect = m_shaderType != sstNone ? program_ : nullptr;
    // Held across the base call, where the sprite may let go of its program.
    if (effect) effect->retain();
    engine::Sprite::setTexture(texture);
    // The engine's sprite puts its default program back for a new texture.
    if (effect) {
        setShaderProgram(effect);
        effect->release();
    }
}

void CZSprite::setGrayed(bool grayed) {
    // Each setter compares with its own value first, so turning off an effect that is not on
    // leaves another active effect alone: setGrayed(false) on a blurred sprite changes nothing.
    if (grayed == m_grayed) return;
    resetParamters();
    m_grayed = grayed;
    setShaderType(grayed ? sstGray : sstNone, false);
}

void CZSprite::setBlurSize(float size) {
    if (isEqualFloat(size, m_blurSize)) return;
    resetParamters();
    m_blurSize = clampTo(size, 0, 3);
    // Zero and negative sizes both end here, since clamping turns the latter into 0.
    if (isEqualFloat(m_blurSize, 0)) {
        setShaderType(sstNone, false);
        return;
    }
    setShaderType(sstBlur, false);
    // Without a texture there is no texel to step by; the step stays as it was.
    if (!texture_ || texture_->getPixelsWide() == 0 || texture_->getPixelsHigh() == 0) return;
    float w = static_cast<float>(texture_->getPixelsWide());
    float h = static_cast<float>(texture_->getPixelsHigh());
    // The step is in texture coordinates: size 2 on a 256 x 128 texture gives (2/256, 2/128), two
    // texels each way.
    m_blurStep = engine::Point(1 / w * size, 1 / h * size);
}

void CZSprite::setBrightness(float brightness) {
    if (isEqualFloat(brightness, m_brightness)) return;
    resetParamters();
    m_brightness = clampTo(brightness, -100, 100);
    if (isEqualFloat(m_brightness, 0)) {
        setShaderType(sstNone, false);
        return;
    }
    setShaderType(sstBrightness, false);
    // Needed when the type was already sstBrightness, as setShaderType() then returns without
    // resetting the matrix.
    m_colorMatrix = engine::Matrix4::identity();
    float offset = m_brightness / 200;
    // Elements 12 to 14 are the translation of the column-major matrix, added to red, green and
    // blue. Brightness 50 adds 0.25 to each, and the limits add or subtract 0.5.
    m_colorMatrix.m[12] = m_colorMatrix.m[13] = m_colorMatrix.m[14] = offset;
}

void CZSprite::setContrast(float contrast) {
    if (isEqualFloat(contrast, m_contrast)) return;
    resetParamters();
    m_contrast = clampTo(contrast, -100, 100);
    if (isEqualFloat(m_contrast, 0)) {
        setShaderType(sstNone, false);
        return;
    }
    setShaderType(sstContrast, false);
    float k = (m_contrast + 150) / 150;
    // Keeps middle grey in place while the other values spread or close up around it. Contrast 50
    // gives k = 200/150, about 1.33, and an offset of about -0.17, so 0.5 becomes 0.67 - 0.17 =
    // 0.5. At the limits k is 1/3 and 5/3.
    float offset = (1 - k) * 0.5f;
    engine::Matrix4 matrix;
    for (float& element : matrix.m) element = 0;
    matrix.m[0] = matrix.m[5] = matrix.m[10] = k;
    matrix.m[12] = matrix.m[13] = matrix.m[14] = offset;
    matrix.m[15] = 1;
    m_colorMatrix = matrix;
}

void CZSprite::setSaturation(float saturation) {
    if (isEqualFloat(saturation, m_saturation)) return;
    resetParamters();
    m_saturation = clampTo(saturation, -100, 100);
    if (isEqualFloat(m_saturation, 0)) {
        setShaderType(sstNone, false);
        return;
    }
    setShaderType(sstSaturation, false);
    // The cast drops the fraction, so 50.7 counts as 50 and gives s = 200/150. At -100 s is 1/3,
    // which leaves some colour.
    float s = static_cast<float>(static_cast<int>(m_saturation) + 150) / 150;
    float t = 1 - s;
    // The three weights add up to 1, so each output channel's factors sum to s + t = 1: greys stay
    // as they are and only the distance from grey changes.
    float wr = 0.3086f * t, wg = 0.6094f * t, wb = 0.0820f * t;
    float* m = m_colorMatrix.m;
    // Writes only the 3 x 3 colour part. The rest is still the identity, because a change of type
    // resets the matrix and no other setter writes to it under sstSaturation.
    m[0] = s + wr, m[1] = wr, m[2] = wr;
    m[4] = wg, m[5] = s + wg, m[6] = wg;
    m[8] = wb, m[9] = wb, m[10] = s + wb;
}

void CZSprite::setProgramUniforms(GLProgram* program) const {
    if (!program) return;
    // The program is shared, so it may still hold another sprite's values and has to be given this
    // one's before drawing. Grey has no values to pass.
    switch (m_shaderType) {
        case sstBlur:
            program->setUniformLocationWith2f(m_blurSizeLocation, m_blurStep.x, m_blurStep.y);
            program->setUniformLocationWith4fv(m_substractLocation, m_substract, 1);
            break;
        case sstBrightness:
        case sstContrast:
        case sstSaturation:
            program->setUniformLocationWithMatrix4fv(m_colorMatrixLocation, m_colorMatrix.m, 1);
            // Drawn by itself, a program taking the rows per vertex reads them
            // as constant values.
            if (m_rowsPerVertex) {
                // Not null here: m_rowsPerVertex is set, and with an effect on, the batch program
                // is program_ itself.
                const float* rows = getQuadAttributes();
                for (GLuint row = 0; row < engine::QuadBatch::kQuadAttributes; ++row) {
                    glVertexAttrib4fv(engine::QuadBatch::kFirstQuadAttribute + row, rows + 4 * row);
                }
            }
            break;
        default:
            break;
    }
}

// Gives the upper three matrix rows for the quad batch, or null when the program does not take
// them. The result points into m_colorRows and is overwritten by the next call on this sprite.
const float* CZSprite::getQuadAttributes() const {
    if (!m_rowsPerVertex || program_ != getBatchProgram()) return nullptr;
    // Row r of the column-major matrix: elements r, 4 + r, 8 + r, 12 + r.
    const float* m = m_colorMatrix.m;
    // Brightness 50 gives row 0 as 1, 0, 0, 0.25: the offset from element 12 lands in the row's
    // fourth place. The last matrix row is left out.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column)
            m_colorRows[4 * row + column] = m[4 * column + row];
    }
    return m_colorRows;
}

GLProgram* CZSprite::getBatchProgram() const {
    return m_shaderType == sstNone ? nullptr : program_;
}

bool CZSprite::drawsLike(const engine::Sprite* other) const {
    const auto* sprite = dynamic_cast<const CZSprite*>(other);
    // The null batch program excludes two plain sprites, which have equal types but no effect to
    // compare.
    if (!sprite || sprite->m_shaderType != m_shaderType || !sprite->getBatchProgram()) {
        return false;
    }
    switch (m_shaderType) {
        case sstBlur:
            // Compares the step rather than the size, because equal sizes on textures of different
            // dimensions need different uniforms.
            return sprite->m_blurStep == m_blurStep;
        case sstBrightness:
        case sstContrast:
        case sstSaturation:
            return sprite->m_colorMatrix == m_colorMatrix;
        default:
            // Grey has no strength, so the same type is enough.
            return true;
    }
}

void CZSprite::draw() {
    QEV_ASSERT(!batchNode_, "A CZSprite drawn by a sprite batch must not draw itself");
    // The batch already draws this sprite's quad; going on would draw it twice if the assertion
    // does not stop the program.
    if (batchNode_) return;
    QEV_ASSERT(program_, "No shader program set for this node");
    if (!program_) return;
    Sprite::draw();
}
