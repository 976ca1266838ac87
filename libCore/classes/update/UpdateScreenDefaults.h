// Plain stand-ins for the update screen's files a game does not ship: the
// English texts, generated shapes for its images and frames, and the system
// font (the text renderer finds that one). Each is named in one warning, so a
// three-file game starts and its developer learns what to add. Main thread only.
#pragma once

#include <string>

namespace engine {
class Sprite;
}

class UpdateScreenDefaults {
public:
    struct Rgba {
        unsigned char r, g, b, a;
    };

    // The frame lists the release has are loaded; the frames of those it lacks
    // are generated.
    static void loadFrames();
    // A generated background when the release has no "img/ui/startgame/bkgrnd.jpg",
    // else null. Autoreleased.
    static engine::Sprite* defaultBackground();
    // The generated background's colour in `row` (0 the top, of backgroundRows()).
    static Rgba backgroundColour(int row);
    static int backgroundRows();
    // The English table of the "Upgrade_" texts, as JSON.
    static const char* englishTexts();
    // Notes a stand-in for the warning.
    static void substituted(const std::string& what);
    // The one warning, once, when anything was substituted.
    static void report();
};
