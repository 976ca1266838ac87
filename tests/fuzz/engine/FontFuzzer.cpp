// Arbitrary bytes as a font file (fonts come with updates): the text renderer
// loads the face and renders a few glyphs, with stroke and shadow, without a
// crash; what it renders has the pixels its size says.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/renderer/FontDefinition.h"
#include "engine/renderer/Image.h"
#include "engine/renderer/TextRenderer.h"

namespace {

// The renderer reads faces through the file utilities, so the input is a file.
const std::string& fontFile() {
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string made = std::string(tmp && *tmp ? tmp : "/tmp") + "/qev-font-fuzz-XXXXXX";
        int fd = mkstemp(made.data());
        if (fd < 0) std::abort();
        close(fd);
        std::atexit([] { std::remove(fontFile().c_str()); });
        return made;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(fontFile().c_str(), "wb");
    if (!file) std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    engine::FontDefinition definition;
    definition.m_fontName = fontFile();
    definition.m_fontSize = 12;
    definition.m_stroke.m_strokeEnabled = true;
    definition.m_stroke.m_strokeSize = 1;
    definition.m_shadow.m_shadowEnabled = true;
    definition.m_shadow.m_shadowOffset = engine::Size(1, -1);
    engine::Image image;
    if (engine::TextRenderer::renderText("Ag 9\n\xe4\xb8\xad!", definition, &image)) {
        if (image.getWidth() <= 0 || image.getHeight() <= 0) std::abort();
        volatile unsigned char last = image.pixelAt(image.getWidth() - 1, image.getHeight() - 1)[3];
        (void)last;
    }
    // The next input is a new face under the same name.
    engine::TextRenderer::purgeCachedFaces();
    return 0;
}
