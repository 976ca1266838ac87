// The GL layer below the nodes: view and read-back, error check, programs and
// their cache, matrices, textures and their cache, primitives, frame buffers.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RenderTestSupport.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/platform/EGLView.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/DrawPrimitives.h"
#include "engine/renderer/FrameBuffer.h"
#include "engine/renderer/FrameRenderer.h"
#include "engine/renderer/GLError.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/ShaderCache.h"
#include "engine/renderer/ShaderConstants.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

using engine::Color4B;
using render_test::beginFrame;
using render_test::pixelAt;
using render_test::readFrame;

namespace {

using Mode = engine::MatrixStack::Mode;

// Draws a textured rectangle from (x0, y0) to (x1, y1) with the sprite program.
void drawTexturedRect(engine::Texture2D* texture, float x0, float y0, float x1, float y1) {
    // The program must be in use before its built-in uniforms are set, because glUniform calls
    // write to the current program. The matrices are those on top of the stacks at this moment, so
    // a caller sets them up beforehand.
    engine::GLProgram* program =
        engine::ShaderCache::getInstance()->programForKey(engine::kShaderPositionTextureColor);
    program->use();
    program->setUniformsForBuiltins();
    engine::GLStateCache::bindTexture2D(texture->getName());
    // These factors suit premultiplied colours: the source is added as it is, and the target is
    // scaled by what the source's alpha leaves over.
    engine::GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    engine::GLStateCache::enableVertexAttribs(engine::kVertexAttribFlagPosColorTex);
    // Strip order is top left, bottom left, top right, bottom right, which makes two triangles
    // sharing the diagonal. The texture coordinates below follow the same order.
    const GLfloat positions[] = {x0, y1, x0, y0, x1, y1, x1, y0};
    const GLubyte colors[] = {255, 255, 255, 255, 255, 255, 255, 255,
                              255, 255, 255, 255, 255, 255, 255, 255};
    // Image rows run top first, so v = 0 is the top edge.
    const GLfloat texCoords[] = {0, 0, 0, 1, 1, 0, 1, 1};
    // These pointers refer to arrays in this function's memory, so no array buffer may be bound;
    // GL would then take them as offsets into it. The arrays are read by glDrawArrays, so they
    // must live until that call.
    glVertexAttribPointer(engine::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(engine::kVertexAttribColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glVertexAttribPointer(engine::kVertexAttribTexCoord, 2, GL_FLOAT, GL_FALSE, 0, texCoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Gives each test a started frame and its own empty folder, named after the test. The folder is
// also the resource root, so a file written as dir_ + "red.png" can be loaded as plain "red.png".
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        beginFrame();
        dir_ = render_test::makeTempDir(
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        engine::FileUtils::getInstance()->setResourceRoot(dir_);
    }
    // The texture cache and the autorelease pool are shared by the tests of the process, so both
    // are emptied here. A texture pointer from one test must not be kept for the next.
    void TearDown() override {
        engine::TextureCache::getInstance()->removeAllTextures();
        engine::AutoreleasePool::current()->clear();
    }
    std::string dir_;
};

TEST_F(RendererTest, ReadsTheClearedFrameBackAndSavesItAsPNG) {
    glClearColor(0.f, 1.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    engine::Image frame = readFrame();
    ASSERT_EQ(frame.getWidth(), render_test::kFrameWidth);
    // The point counts from the bottom left, so this reads row 3 of the image.
    EXPECT_COLOR_NEAR(pixelAt(frame, 5, 60), Color4B(0, 255, 0, 255));

    std::string path = dir_ + "frame.png";
    // Saving comes after readFrame has already ended the frame, so the pixels must still be there
    // to be read a second time.
    ASSERT_TRUE(engine::FrameRenderer::saveFrameToPNG(engine::EGLView::getSharedView(), path));
    engine::Image loaded;
    ASSERT_TRUE(loaded.initWithImageFile(path));
    EXPECT_EQ(loaded.getWidth(), render_test::kFrameWidth);
    EXPECT_EQ(loaded.getHeight(), render_test::kFrameHeight);
    EXPECT_COLOR_NEAR(pixelAt(loaded, 30, 30), Color4B(0, 255, 0, 255));
}

TEST_F(RendererTest, ANewFrameSizeRemakesTheSurfaceAndKeepsTheContext) {
    engine::EGLView* view = engine::EGLView::getSharedView();
    render_test::writeSolidPNG(dir_ + "red.png", 4, 4, Color4B(255, 0, 0, 255));
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage("red.png");
    // The design size stays 64 × 64, so EXACT_FIT scales x by 40 / 64 and y by 24 / 64. The
    // texture was loaded before this change, and drawing it afterwards shows that the GL objects
    // are still valid.
    view->setFrameSize(40, 24);
    engine::FrameRenderer::beginFrame(view);
    drawTexturedRect(texture, 0, 0, 64, 64);  // the design area now fills 40 × 24 pixels
    std::string path = dir_ + "small.png";
    ASSERT_TRUE(engine::FrameRenderer::saveFrameToPNG(view, path));
    // The view is shared with the other tests, so its size is put back before the saved picture is
    // checked.
    view->setFrameSize(render_test::kFrameWidth, render_test::kFrameHeight);
    engine::Image shot;
    ASSERT_TRUE(shot.initWithImageFile(path));
    EXPECT_EQ(shot.getWidth(), 40);
    EXPECT_EQ(shot.getHeight(), 24);
    // Here the coordinates count pixels of the 40 × 24 picture, not design points, so this is its
    // middle.
    EXPECT_COLOR_NEAR(pixelAt(shot, 20, 12), Color4B(255, 0, 0, 255)) << "objects survive";
}

TEST_F(RendererTest, WritesPremultipliedPixelsAsStraightAlpha) {
    // Colour channels already multiplied by alpha. Saving divides them out, 100 * 255 / 128 ≈ 199
    // and 50 * 255 / 128 ≈ 100; loading multiplies again and comes back to about 100 and 50.
    const unsigned char premultiplied[] = {100, 50, 0, 128};
    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(premultiplied, 1, 1, true));
    ASSERT_TRUE(image.saveToPNG(dir_ + "pixel.png"));
    engine::Image loaded;  // decoding premultiplies again
    ASSERT_TRUE(loaded.initWithImageFile("pixel.png"));
    const unsigned char* p = loaded.pixelAt(0, 0);
    EXPECT_COLOR_NEAR(Color4B(p[0], p[1], p[2], p[3]), Color4B(100, 50, 0, 128));
    // Saving does not create folders: a path in a missing one gives false.
    EXPECT_FALSE(image.saveToPNG(dir_ + "no/such/dir/pixel.png"));
}

TEST_F(RendererTest, LogsAPendingGLErrorWithUnitFunctionAndLine) {
    // Shows that nothing is pending beforehand, so the error found below can only come from the
    // glEnable call.
    EXPECT_EQ(QEV_CHECK_GL_ERROR("unit/Clean"), static_cast<GLenum>(GL_NO_ERROR));
    glEnable(0x7fff);  // not a capability: GL_INVALID_ENUM
    ::testing::internal::CaptureStderr();
    // The macro reports the line it stands on, so the call must stay directly below this one. Even
    // a comment or a blank line put between them makes the expected number wrong.
    int line = __LINE__ + 1;
    GLenum error = QEV_CHECK_GL_ERROR("unit/Source");
    std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(error, static_cast<GLenum>(GL_INVALID_ENUM));
    // TestBody is the member function into which GoogleTest puts the body of a test, and 0x0500 is
    // the value of GL_INVALID_ENUM.
    std::string expected = "OpenGL error 0x0500 in unit/Source TestBody " + std::to_string(line);
    EXPECT_NE(logged.find(expected), std::string::npos) << logged;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "the check consumes the error";
}

TEST_F(RendererTest, RefusesAShaderThatDoesNotCompile) {
    engine::GLProgram program;
    ::testing::internal::CaptureStderr();
    // Only the vertex source is broken, by an undeclared name; the fragment source is valid. The
    // logged message must therefore name the vertex stage.
    EXPECT_FALSE(
        program.initWithVertexShaderByteArray("void main() { nonsense; }", "void main() {}"));
    std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("failed to compile the vertex shader"), std::string::npos);
    // Zero is never the name of a program object in GL, so a failed build leaves nothing that
    // could be used by mistake.
    EXPECT_EQ(program.getProgram(), 0u);
}

TEST_F(RendererTest, BuildsAProgramFromFilesWithAttributesBoundByIndexAndSetsUniforms) {
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program loads it. The colour attribute is declared ahead of the position, so
    // numbering by declaration order would not give the indices checked below.
    std::ofstream(dir_ + "tint.vsh") << "attribute vec4 a_color;\n"
                                        "attribute vec4 a_position;\n"
                                        "uniform mat4 u_MVPMatrix;\n"
                                        "varying vec4 v_color;\n"
                                        "void main() {\n"
                                        "  v_color = a_color;\n"
                                        "  gl_Position = u_MVPMatrix * a_position;\n"
                                        "}\n";
    std::ofstream(dir_ + "tint.fsh")
        << "varying vec4 v_color;\n"
           "uniform vec4 tint;\n"
           "uniform vec2 pair;\n"
           "uniform mat4 colormat;\n"
           "void main() {\n"
           "  gl_FragColor = colormat * (tint * v_color) + vec4(pair, 0.0, 0.0);\n"
           "}\n";
    auto* program = new engine::GLProgram();
    ASSERT_TRUE(program->initWithVertexShaderFilename("tint.vsh", "tint.fsh"));
    // Attribute bindings take effect at the next link, so both must be made before link().
    program->addAttribute(engine::kAttributeNamePosition, engine::kVertexAttribPosition);
    program->addAttribute(engine::kAttributeNameColor, engine::kVertexAttribColor);
    ASSERT_TRUE(program->link());
    // Uniform locations exist only after a successful link, so they are looked up here and not
    // earlier.
    program->updateUniforms();
    EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_position"), 0);
    EXPECT_EQ(glGetAttribLocation(program->getProgram(), "a_color"), 1);
    EXPECT_NE(program->getMVPLocation(), -1);

    program->use();
    program->setUniformsForBuiltins();
    program->setUniformLocationWith4f(program->getUniformLocationForName("tint"), 0.5f, 0, 0, 1);
    program->setUniformLocationWith2f(program->getUniformLocationForName("pair"), 0, 0.25f);
    // Only four entries are changed, so the test relies on a new matrix being the identity, which
    // keeps green and alpha. Entries are stored by column: m[2] is column 0, row 2, and so carries
    // red into blue.
    engine::Matrix4 swapRedBlue;
    swapRedBlue.m[0] = 0;
    swapRedBlue.m[2] = 1;  // red in → blue out
    swapRedBlue.m[10] = 0;
    swapRedBlue.m[8] = 1;
    program->setUniformLocationWithMatrix4fv(program->getUniformLocationForName("colormat"),
                                             swapRedBlue.m, 1);
    // Replaces the target outright, so the pixel read back is exactly the shader's output.
    engine::GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    // The colour array is left disabled, so the shader takes the constant attribute set on the
    // next line. With the array enabled, that constant would be ignored.
    engine::GLStateCache::enableVertexAttribs(engine::kVertexAttribFlagPosition);
    glVertexAttrib4f(engine::kVertexAttribColor, 1, 1, 1, 1);  // one colour for every vertex
    const GLfloat quad[] = {0, 64, 0, 0, 64, 64, 64, 0};
    glVertexAttribPointer(engine::kVertexAttribPosition, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The tint times white is (0.5, 0, 0, 1); the matrix turns it into (0, 0, 0.5, 1), and pair
    // adds 0.25 to green. Times 255 that gives about (0, 64, 128, 255).
    EXPECT_COLOR_NEAR(pixelAt(readFrame(), 32, 32), Color4B(0, 64, 128, 255));
    // The object came from new, so the test owns a reference and must give it back.
    program->release();
}

TEST_F(RendererTest, HasTheBuiltInProgramsLinked) {
    for (const char* key : {engine::kShaderPositionTextureColor, engine::kShaderPositionColor,
                            engine::kShaderPositionUColor}) {
        engine::GLProgram* program = engine::ShaderCache::getInstance()->programForKey(key);
        ASSERT_NE(program, nullptr) << key;
        GLint linked = 0;
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_TRUE(linked) << key;
        EXPECT_NE(program->getMVPLocation(), -1) << key;
    }
    // An unknown key gives null, so callers that pass keys of their own have to check the result.
    EXPECT_EQ(engine::ShaderCache::getInstance()->programForKey("NoSuchProgram"), nullptr);
}

TEST(MatrixStackTest, PushMultiplyPopAndTheDesignProjection) {
    // The projection maps the design area onto GL's clip range: its bottom left goes to (-1, -1)
    // and its top right to (1, 1). This replaces the projection of the shared stack, and the next
    // beginFrame sets the 64 × 64 one again.
    engine::MatrixStack::setProjection2D(engine::Size(640, 960));
    const engine::Matrix4& projection = engine::MatrixStack::top(Mode::Projection);
    engine::Point bottomLeft = projection.transformPoint(engine::Point(0, 0));
    engine::Point topRight = projection.transformPoint(engine::Point(640, 960));
    EXPECT_FLOAT_EQ(bottomLeft.x, -1);
    EXPECT_FLOAT_EQ(bottomLeft.y, -1);
    EXPECT_FLOAT_EQ(topRight.x, 1);
    EXPECT_FLOAT_EQ(topRight.y, 1);

    engine::MatrixStack::push(Mode::ModelView);
    engine::MatrixStack::multiply(Mode::ModelView, engine::Matrix4::translation(10, 20, 0));
    engine::MatrixStack::multiply(
        Mode::ModelView, engine::Matrix4::fromAffine(engine::AffineTransform::scaling(2, 3)));
    // Each multiply applies on the right, so the last one acts on the point first: (1, 1) is
    // scaled to (2, 3), then moved to (12, 23). The other order would give (22, 63).
    engine::Point p = engine::MatrixStack::top(Mode::ModelView).transformPoint(engine::Point(1, 1));
    EXPECT_FLOAT_EQ(p.x, 12);  // scaled first, then moved
    EXPECT_FLOAT_EQ(p.y, 23);
    // The depth counts the bottom entry as well, so one push gives 2.
    EXPECT_EQ(engine::MatrixStack::depth(Mode::ModelView), 2);
    engine::MatrixStack::pop(Mode::ModelView);
    // Holds only if the bottom entry was the identity before the push, so code that changes the
    // model-view matrix has to undo it.
    EXPECT_TRUE(engine::MatrixStack::top(Mode::ModelView) == engine::Matrix4::identity());
    engine::MatrixStack::pop(Mode::ModelView);  // the last entry stays
    EXPECT_EQ(engine::MatrixStack::depth(Mode::ModelView), 1);
}

TEST_F(RendererTest, LoadsPNGPremultipliedAndJPEGOpaqueWithTheirSizes) {
    // With alpha 128 the loaded colour is 200 * 128 / 255 ≈ 100, then 50 and 25 for the other two
    // channels.
    render_test::writeSolidPNG(dir_ + "half.png", 6, 4, Color4B(200, 100, 50, 128));
    render_test::writeSolidJPEG(dir_ + "solid.jpg", 10, 7, engine::Color3B(20, 200, 40));
    engine::Image png;
    ASSERT_TRUE(png.initWithImageFile("half.png"));
    EXPECT_TRUE(png.isPremultipliedAlpha());
    const unsigned char* p = png.pixelAt(3, 2);
    EXPECT_COLOR_NEAR(Color4B(p[0], p[1], p[2], p[3]), Color4B(100, 50, 25, 128));

    engine::TextureCache* cache = engine::TextureCache::getInstance();
    engine::Texture2D* pngTexture = cache->addImage("half.png");
    engine::Texture2D* jpgTexture = cache->addImage("solid.jpg");
    ASSERT_NE(pngTexture, nullptr);
    ASSERT_NE(jpgTexture, nullptr);
    EXPECT_TRUE(pngTexture->hasPremultipliedAlpha());
    EXPECT_FALSE(jpgTexture->hasPremultipliedAlpha());
    EXPECT_EQ(pngTexture->getPixelsWide(), 6);
    EXPECT_EQ(pngTexture->getPixelsHigh(), 4);
    EXPECT_EQ(jpgTexture->getContentSize(), engine::Size(10, 7));

    // The 10 × 7 picture is stretched over 32 × 32 points. It has one colour, so scaling does not
    // matter, and the tolerance takes up the small loss of JPEG coding.
    drawTexturedRect(jpgTexture, 0, 0, 32, 32);
    EXPECT_COLOR_NEAR(pixelAt(readFrame(), 16, 16), Color4B(20, 200, 40, 255));
}

TEST_F(RendererTest, RefusesFilesThatAreNotImages) {
    // The name says PNG but the bytes do not, so decoding has to fail. The other name has no file
    // at all, and both failures must be logged with the file's name.
    std::ofstream(dir_ + "fake.png") << "not an image";
    engine::Image image;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(image.initWithImageFile("fake.png"));
    EXPECT_EQ(engine::TextureCache::getInstance()->addImage("missing.png"), nullptr);
    std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("cannot decode fake.png"), std::string::npos) << logged;
    EXPECT_NE(logged.find("missing.png"), std::string::npos) << logged;
}

// Guards against a few hundred bytes of JPEG asking for gigabytes: the sides in
// the header are checked as a PNG's are, before any decoding.
TEST_F(RendererTest, RefusesAJPEGWhoseHeaderGivesASideOver16384) {
    // Written without the progressive option, so the frame header has the baseline marker FF C0
    // that the search below looks for.
    render_test::writeSolidJPEG(dir_ + "small.jpg", 10, 7, engine::Color3B(1, 2, 3));
    std::ifstream in(dir_ + "small.jpg", std::ios::binary);
    const std::string original((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    // Baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
    const size_t frame = original.find("\xff\xc0");
    ASSERT_NE(frame, std::string::npos);
    struct Case {
        unsigned width;
        unsigned height;
        bool loads;
    };
    // 16384 is the largest side accepted and 16385 the first refused, tried on width and on
    // height; 65535 is the most the two bytes can hold. The 16384 × 7 case loads although the data
    // covers only 10 × 7, because libjpeg warns and fills in the rest.
    for (const Case& c : {Case{10, 7, true}, Case{16384, 7, true}, Case{16385, 7, false},
                          Case{10, 16385, false}, Case{65535, 65535, false}}) {
        // Starts from the untouched bytes each time, so one case's patch does not carry over into
        // the next.
        std::string bytes = original;
        // Sides are stored high byte first: 16385 is 0x4001, written as 40 then 01. The offset 5
        // skips the marker (2), the length (2) and the precision (1).
        bytes[frame + 5] = static_cast<char>(c.height >> 8);
        bytes[frame + 6] = static_cast<char>(c.height & 0xff);
        bytes[frame + 7] = static_cast<char>(c.width >> 8);
        bytes[frame + 8] = static_cast<char>(c.width & 0xff);
        engine::Image image;
        EXPECT_EQ(image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                          bytes.size()),
                  c.loads)
            << c.width << " x " << c.height;
        if (c.loads) {
            EXPECT_EQ(image.getWidth(), static_cast<int>(c.width));
        }
    }
}

TEST_F(RendererTest, CachesTexturesByPathAndRemovesThemByKey) {
    render_test::writeSolidPNG(dir_ + "a.png", 2, 2, Color4B(255, 0, 0, 255));
    engine::TextureCache* cache = engine::TextureCache::getInstance();
    engine::Texture2D* first = cache->addImage("a.png");
    EXPECT_EQ(cache->addImage(dir_ + "a.png"), first) << "relative and full path are one key";
    EXPECT_EQ(cache->textureForKey("a.png"), first);
    // Without this reference the removal below could destroy the texture, and reading its count
    // afterwards would touch freed memory.
    first->retain();
    cache->removeTextureForKey("a.png");
    EXPECT_EQ(cache->textureForKey("a.png"), nullptr);
    // A count of 1 is the test's own reference, so neither the cache nor the pool may hold another
    // at this point.
    EXPECT_EQ(first->getReferenceCount(), 1u) << "the cache let its reference go";
    first->release();
}

TEST_F(RendererTest, TheStateCacheBindsEachBufferOnceAndForgetsDeletedAndInvalidatedOnes) {
    using engine::GLStateCache;
    // Asks GL itself, so that its answer can be compared with what the cache believes.
    auto arrayBinding = [] {
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        return static_cast<GLuint>(bound);
    };
    GLuint buffers[2] = {};
    glGenBuffers(2, buffers);
    GLStateCache::bindArrayBuffer(buffers[0]);
    EXPECT_EQ(arrayBinding(), buffers[0]);
    // Behind the cache's back: a second bind of the same buffer must not reach GL.
    glBindBuffer(GL_ARRAY_BUFFER, buffers[1]);
    GLStateCache::bindArrayBuffer(buffers[0]);
    EXPECT_EQ(arrayBinding(), buffers[1]) << "the cached bind went to GL again";
    // Until here the cache holds buffers[0] while GL has buffers[1]. Invalidating must also unbind
    // in GL, so that both agree on 0 again.
    GLStateCache::invalidate();
    EXPECT_EQ(arrayBinding(), 0u);
    EXPECT_EQ(GLStateCache::boundArrayBuffer(), 0u);
    GLStateCache::bindArrayBuffer(buffers[1]);
    // The deleted buffer is the bound one. If the cache kept its name, a later bind of a new
    // buffer given the same name would be skipped.
    GLStateCache::deleteBuffers(2, buffers);
    EXPECT_EQ(GLStateCache::boundArrayBuffer(), 0u) << "GL unbinds a deleted buffer";
    EXPECT_EQ(arrayBinding(), 0u);
}

TEST_F(RendererTest, DrawsARectangleOutlineInTheDrawColour) {
    engine::DrawPrimitives::setDrawColor4B(255, 255, 0, 255);
    // The half points put the lines through pixel centres: 10.5 is the middle of pixel 10, while
    // 10 would lie on the border between pixels 9 and 10.
    engine::DrawPrimitives::drawRect(engine::Point(10.5f, 10.5f), engine::Point(50.5f, 40.5f));
    engine::Image frame = readFrame();
    Color4B yellow(255, 255, 0, 255), black(0, 0, 0, 255);
    EXPECT_COLOR_NEAR(pixelAt(frame, 30, 10), yellow);  // bottom edge
    EXPECT_COLOR_NEAR(pixelAt(frame, 30, 40), yellow);  // top edge
    EXPECT_COLOR_NEAR(pixelAt(frame, 10, 25), yellow);  // left edge
    EXPECT_COLOR_NEAR(pixelAt(frame, 50, 25), yellow);  // right edge
    EXPECT_COLOR_NEAR(pixelAt(frame, 30, 25), black) << "an outline, not filled";
    EXPECT_COLOR_NEAR(pixelAt(frame, 5, 5), black);

    engine::DrawPrimitives::setDrawColor4B(0, 0, 255, 255);
    // Drawn without a new beginFrame, into the frame that was already read once; the second
    // readFrame picks it up.
    engine::DrawPrimitives::drawLine(engine::Point(0, 60.5f), engine::Point(64, 60.5f));
    EXPECT_COLOR_NEAR(pixelAt(readFrame(), 20, 60), Color4B(0, 0, 255, 255));
}

TEST_F(RendererTest, FrameBufferCollectsDrawsAndGivesBackTheScreen) {
    engine::FrameBuffer* target = engine::FrameBuffer::create(16, 8);
    ASSERT_NE(target, nullptr);
    // From here to end(), draws and reads go to the 16 × 8 target and not to the screen.
    target->begin();
    target->clear(0, 0, 1, 1);
    // Covers the left half of the blue target, so x = 4 must be red and x = 12 still blue.
    engine::DrawPrimitives::drawSolidRect(engine::Point(0, 0), engine::Point(8, 8),
                                          engine::Color4F(1, 0, 0, 1));
    engine::Image inside;
    // Reads whatever is bound, so it must come before end(); afterwards the same call would read
    // the screen.
    inside.initWithFramebuffer(0, 0, 16, 8);
    target->end();
    EXPECT_COLOR_NEAR(pixelAt(inside, 4, 4), Color4B(255, 0, 0, 255));
    EXPECT_COLOR_NEAR(pixelAt(inside, 12, 4), Color4B(0, 0, 255, 255));
    // Whatever begin() puts on the projection stack must be gone after end(), or later draws to
    // the screen would use the target's projection.
    EXPECT_EQ(engine::MatrixStack::depth(Mode::Projection), 1);
    EXPECT_COLOR_NEAR(pixelAt(readFrame(), 4, 4), Color4B(0, 0, 0, 255))
        << "the screen is untouched";
    GLfloat clearColor[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColor);
    EXPECT_EQ(clearColor[3], 1.f) << "the frame's clear colour is left alone";

    // Its texture drawn to the screen shows the same content.
    drawTexturedRect(target->getTexture(), 0, 0, 32, 16);
    engine::Image frame = readFrame();
    // The texture's rows run bottom first, so the strip drawn above is upside down: left/right
    // hold.
    EXPECT_COLOR_NEAR(pixelAt(frame, 8, 8), Color4B(255, 0, 0, 255));
    // The 16 × 8 texture is drawn at twice its size, so target x = 12 lands at 24 and x = 4 at 8.
    EXPECT_COLOR_NEAR(pixelAt(frame, 24, 8), Color4B(0, 0, 255, 255));
}

// Losing the context loses every GL object; the reload must bring the built-in
// programs and the cached textures back in the same objects.
TEST_F(RendererTest, ReloadsProgramsAndTexturesAfterTheContextIsRecreated) {
    // Start from a new context, so that the names GL hands out below do not
    // depend on what earlier tests of the process left in the old one.
    ASSERT_TRUE(engine::EGLView::getSharedView()->recreateContext());
    // Recreating the context is only half of the work: the objects still hold names from the old
    // one until this call rebuilds them.
    engine::FrameRenderer::reloadGLObjects();
    render_test::writeSolidPNG(dir_ + "red.png", 4, 4, Color4B(255, 0, 0, 255));
    engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage("red.png");
    ASSERT_NE(texture, nullptr);
    // Kept so that it can be compared after the loss: code holding such a pointer must not have to
    // fetch it again.
    engine::GLProgram* program =
        engine::ShaderCache::getInstance()->programForKey(engine::kShaderPositionTextureColor);
    engine::FrameBuffer* target = engine::FrameBuffer::create(8, 8);
    ASSERT_NE(target, nullptr);
    target->retain();
    // White before the loss, so reading transparent black afterwards shows that the target came
    // back empty and did not keep its pixels.
    target->clear(1, 1, 1, 1);

    // A program of the game's own, built in the old context.
    auto* own = new engine::GLProgram();
    ASSERT_TRUE(own->initWithVertexShaderByteArray(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "void main() { gl_FragColor = vec4(1.0); }"));
    ASSERT_TRUE(own->link());
    EXPECT_FALSE(own->isStale());

    ASSERT_TRUE(engine::EGLView::getSharedView()->recreateContext());
    engine::FrameRenderer::reloadGLObjects();
    // Done after the reload, since the new context has no frame set up yet and the draws below
    // need one.
    engine::FrameRenderer::beginFrame(engine::EGLView::getSharedView());

    EXPECT_EQ(
        engine::ShaderCache::getInstance()->programForKey(engine::kShaderPositionTextureColor),
        program);
    EXPECT_FALSE(program->isStale()) << "the built-in ones are rebuilt";
    EXPECT_TRUE(own->isStale()) << "the game's own must be built again";
    // Its old name is free for new objects now: letting it go must not delete one.
    const GLuint oldName = own->getProgram();
    auto* fresh = new engine::GLProgram();
    ASSERT_TRUE(fresh->initWithVertexShaderByteArray(
        "attribute vec4 a_position; void main() { gl_Position = a_position; }",
        "void main() { gl_FragColor = vec4(1.0); }"));
    // Both are the first program the test itself builds after a reload in a new context, so the
    // same number is expected. Without this match the next check would prove nothing.
    EXPECT_EQ(fresh->getProgram(), oldName) << "the driver hands the name out again";
    // Released only now, while the new program holds the same name: a delete call for the stale
    // one would hit the new one.
    own->release();
    EXPECT_TRUE(glIsProgram(fresh->getProgram()));
    fresh->release();
    EXPECT_TRUE(glIsTexture(texture->getName()));
    drawTexturedRect(texture, 0, 0, 64, 64);
    EXPECT_COLOR_NEAR(pixelAt(readFrame(), 32, 32), Color4B(255, 0, 0, 255));

    // A target made before the loss works again, empty.
    target->begin();
    engine::Image inside;
    // Read before any drawing, to see what the rebuilt target holds by itself; the second read
    // below shows the result of the draw.
    inside.initWithFramebuffer(0, 0, 8, 8);
    engine::DrawPrimitives::drawSolidRect(engine::Point(0, 0), engine::Point(4, 8),
                                          engine::Color4F(0, 1, 0, 1));
    engine::Image drawn;
    drawn.initWithFramebuffer(0, 0, 8, 8);
    target->end();
    EXPECT_COLOR_NEAR(pixelAt(inside, 6, 4), Color4B(0, 0, 0, 0));
    // Green covers x = 0 to 3, so x = 2 is drawn and x = 6 stays transparent black.
    EXPECT_COLOR_NEAR(pixelAt(drawn, 2, 4), Color4B(0, 255, 0, 255));
    EXPECT_COLOR_NEAR(pixelAt(drawn, 6, 4), Color4B(0, 0, 0, 0));
    // Gives back the reference taken with retain() before the context was lost.
    target->release();
}

}  // namespace
