/*
 * Draws a tree of sprites in one call by gathering their quads, moved into the batch's space, into
 * one atlas. visit() puts the batch's own matrix on the stack and calls draw(), which has
 * collectQuads() walk the tree, fill the atlas and note whether the sprites drawn can share a
 * program. The quads are gathered afresh for each draw, so a sprite that moves or changes colour
 * has nothing to report to the batch. Adding, removing and destroying also set or clear the
 * sprites' pointers back to the batch, which are not retained.
 */
#include "engine/nodes/SpriteBatchNode.h"

#include "engine/base/Assert.h"
#include "engine/nodes/Sprite.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"

namespace engine {

namespace {

// Only x and y change; depth, colour and texture coordinates stay as the sprite set them.
void transformVertex(V3F_C4B_T2F& vertex, const AffineTransform& t) {
    Point p = t.apply(Point(vertex.vertices.x, vertex.vertices.y));
    vertex.vertices.x = p.x;
    vertex.vertices.y = p.y;
}

// Covers the whole subtree. A null batch detaches, and a node that is no sprite is passed over
// while its children are still reached.
void attachSprites(Node* node, SpriteBatchNode* batch) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) sprite->setBatchNode(batch);
    for (Node* child : node->getChildren()) attachSprites(child, batch);
}

}  // namespace

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* texture, unsigned int capacity) {
    auto* batch = new SpriteBatchNode();
    if (!batch->initWithTexture(texture, capacity)) {
        batch->release();
        return nullptr;
    }
    batch->autorelease();
    return batch;
}

SpriteBatchNode* SpriteBatchNode::create(const std::string& file, unsigned int capacity) {
    Texture2D* texture = file.empty() ? nullptr : TextureCache::getInstance()->addImage(file);
    return texture ? createWithTexture(texture, capacity) : nullptr;
}

SpriteBatchNode::~SpriteBatchNode() {
    // A sprite retained elsewhere can outlive the batch, so its pointer must be cleared while the
    // children are still listed.
    detachSprites(this);
    if (atlas_) atlas_->release();
    if (program_) program_->release();
}

bool SpriteBatchNode::initWithTexture(Texture2D* texture, unsigned int capacity) {
    if (!texture || !Node::init()) return false;
    atlas_ = TextureAtlas::createWithTexture(texture, capacity ? capacity : kDefaultCapacity);
    if (!atlas_) return false;
    // The batch's own reference, given back in the destructor.
    atlas_->retain();
    blendFunc_ = texture->hasPremultipliedAlpha() ? kBlendPremultiplied : kBlendStraightAlpha;
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShaderPositionTextureColor));
    return true;
}

Texture2D* SpriteBatchNode::getTexture() const {
    return atlas_ ? atlas_->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    // Changes the atlas only: the blend function and the program stay as they were.
    if (atlas_ && texture) atlas_->setTexture(texture);
}

void SpriteBatchNode::setShaderProgram(GLProgram* program) {
    assignRetained(program_, program);
}

unsigned int SpriteBatchNode::getQuadCount() const {
    return atlas_ ? atlas_->getTotalQuads() : 0;
}

void SpriteBatchNode::addChild(Node* child, int zOrder, int tag) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    QEV_ASSERT(sprite, "SpriteBatchNode only supports Sprites as children");
    if (!sprite) return;
    QEV_ASSERT(sprite->getTexture() == getTexture(),
               "Sprite is not using the same texture as the SpriteBatchNode");
    // Tested again after the assertion, so that a child with another texture is refused even where
    // assertions let execution go on.
    if (sprite->getTexture() != getTexture()) return;
    Node::addChild(child, zOrder, tag);
    // The sprites are marked only once the child really hangs under this batch.
    if (child->getParent() == this) attachSprites(sprite, this);
}

// Starts at the node's children, so the node itself is left alone.
void SpriteBatchNode::detachSprites(Node* node) {
    for (Node* child : node->getChildren()) attachSprites(child, nullptr);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    // Done before the base call, which may drop the last reference to the child. A child of
    // another parent keeps its pointer.
    if (child && child->getParent() == this) attachSprites(child, nullptr);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    detachSprites(this);
    Node::removeAllChildrenWithCleanup(cleanup);
}

void SpriteBatchNode::collectQuads(Node* node, const AffineTransform& toBatch,
                                   unsigned int& count) {
    // Below-zero children, then the sprite itself, then the rest: a visit's order.
    const auto& children = node->getChildren();
    // Shared by both loops, so the second goes on where the first stopped. This needs children
    // sorted by z-order: with -1, 0 and 2, the first loop emits -1, then comes the sprite, then 0
    // and 2.
    std::size_t i = 0;
    auto emitChild = [&](Node* child) {
        // An invisible child leaves out its whole subtree.
        if (child->isVisible()) {
            collectQuads(child, child->nodeToParentTransform().then(toBatch), count);
        }
    };
    for (; i < children.size() && children[i]->getZOrder() < 0; ++i) emitChild(children[i]);
    auto* sprite = node == this ? nullptr : dynamic_cast<Sprite*>(node);
    if (sprite) {
        if (count >= atlas_->getCapacity()) {
            // Grows by a third plus one: 29 becomes 29 + 9 + 1 = 39. The one keeps capacities
            // below 3 growing.
            atlas_->resizeCapacity(atlas_->getCapacity() + atlas_->getCapacity() / 3 + 1);
        }
        // A copy, as the sprite's own quad must stay in its own space for the next draw.
        V3F_C4B_T2F_Quad quad = sprite->getQuad();
        for (V3F_C4B_T2F* v : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            transformVertex(*v, toBatch);
        }
        atlas_->updateQuad(quad, count++);
        if (!firstDrawn_) {
            firstDrawn_ = sprite;
            drawnAlike_ = sprite->getBatchProgram() != nullptr;
        } else if (drawnAlike_) {
            // Each later sprite is compared with the first, and one mismatch settles it for the
            // rest of this draw.
            drawnAlike_ = firstDrawn_->drawsLike(sprite);
        }
    }
    for (; i < children.size(); ++i) emitChild(children[i]);
}

void SpriteBatchNode::visit() {
    if (!isVisible()) return;
    // The children never draw themselves: the batch draws them all at once.
    MatrixStack::push(MatrixStack::Mode::ModelView);
    // Only the batch's transform goes on the stack; those of the children are already worked into
    // the vertices.
    MatrixStack::multiply(MatrixStack::Mode::ModelView,
                          Matrix4::fromAffine(nodeToParentTransform()));
    draw();
    MatrixStack::pop(MatrixStack::Mode::ModelView);
}

GLProgram* SpriteBatchNode::sharedSpriteProgram() const {
    return firstDrawn_ && drawnAlike_ ? firstDrawn_->getBatchProgram() : nullptr;
}

void SpriteBatchNode::draw() {
    if (!atlas_ || !program_) return;
    unsigned int count = 0;
    firstDrawn_ = nullptr;
    drawnAlike_ = true;
    collectQuads(this, AffineTransform::IDENTITY, count);
    // Cuts off quads left from a fuller draw: after 10 quads and now 7, the last three are not
    // drawn. It comes before the early return so that an empty draw counts 0.
    atlas_->setTotalQuads(count);
    const Sprite* first = firstDrawn_;
    GLProgram* shared = sharedSpriteProgram();
    // Cleared before any return, so no unretained sprite pointer outlasts the draw.
    firstDrawn_ = nullptr;
    if (count == 0) return;
    GLProgram* program = shared ? shared : program_;
    program->use();
    program->setUniformsForBuiltins();
    if (shared) first->setProgramUniforms(shared);
    GLStateCache::blendFunc(blendFunc_.src, blendFunc_.dst);
    atlas_->drawQuads();
}

}  // namespace engine
