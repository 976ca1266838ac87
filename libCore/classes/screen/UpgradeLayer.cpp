/*
 * Runs the start-up update screen: it builds the widgets, lets an AutoUpdateController carry out
 * the update, then starts the game's main script. The layer registers itself as the controller's
 * view delegate, and its notify methods turn progress reports into status text, a progress bar and
 * a counted busy overlay. An error or a cancel sets m_stopped, after which a touch can start the
 * update again. Both the finished update and an offline layer end in doUpgradeComplete(), reached
 * through a short delayed action.
 */
#include "screen/UpgradeLayer.h"

#include <cstdio>

#include "engine/actions/CallFunc.h"
#include "engine/actions/DelayTime.h"
#include "engine/actions/Sequence.h"
#include "engine/base/Log.h"
#include "engine/nodes/LabelTTF.h"
#include "engine/nodes/ProgressTimer.h"
#include "engine/nodes/Sprite.h"
#include "engine/platform/FileUtils.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "script/CZLuaEngine.h"
#include "util/CZScriptEngineManager.h"
#include "storage/CZFileUtils.h"
#include "update/AutoUpdateController.h"
#include "update/AutoUpdateServ.h"
#include "update/GameAutoUpdateEnvironment.h"
#include "update/GameStartGuard.h"
#include "update/GameStartReport.h"
#include "update/LanguageLib.h"
#include "screen/NetworkLoadingForm.h"
#include "update/UpdateScreenDefaults.h"
#include "storage/ArchiveFormat.h"
#include "util/CGameUtility.h"

using engine::Point;

namespace {

const char* const kFont = "font/hbgz.TTF";

// Copied into m_offline by the constructor, so it has to be set before create(); a layer that
// already exists keeps its mode.
bool offlineRuns = false;

// The text is a printf format of the text tables: the size text, then the percentage.
std::string formatted(const std::string& format, const std::string& size, float percent) {
    // The percentage reaches snprintf as a double, so the format needs a floating-point conversion
    // for it. A result longer than 1023 characters is cut.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, format.c_str(), size.c_str(), percent);
    return buffer;
}

}  // namespace

// The constructor has already built the widgets when init() runs. On failure the layer is not yet
// in the autorelease pool, so it is deleted directly, and the destructor undoes what the
// constructor set up.
UpgradeLayer* UpgradeLayer::create(SEL_UpgradeFinished onFinished) {
    auto* layer = new UpgradeLayer(std::move(onFinished));
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->setTouchEnabled(true);
    layer->autorelease();
    return layer;
}

UpgradeLayer::UpgradeLayer(SEL_UpgradeFinished onFinished) : m_onFinished(std::move(onFinished)) {
    m_autoUpdateServ = AutoUpdateServ::getInstance();
    m_autoUpdateServ->setEnvironment(new GameAutoUpdateEnvironment());
    if (offlineRuns) {
        m_offline = true;
        return;
    }
    // Without a controller the layer stays empty and onEnter() starts nothing. m_controller is
    // therefore tested wherever it is used outside this constructor.
    if (!m_autoUpdateServ->init()) return;

    m_controller = new AutoUpdateController();
    m_controller->setAutoUpdateServ(m_autoUpdateServ);
    m_controller->setAutoUpdateViewDelegate(this);
    if (!m_controller->init()) {
        GameStartReport::fail(
            "the update screen could not start its controller (see the lines above)");
        m_controller->release();
        m_controller = nullptr;
        return;
    }

    m_background = UpdateScreenDefaults::defaultBackground();
    if (!m_background) m_background = engine::Sprite::create("img/ui/startgame/bkgrnd.jpg");
    // Each widget is optional: an image or label that cannot be created is left out, and the
    // methods that update it later test for null.
    if (m_background) {
        m_background->setAnchorPoint(Point(0, 0));
        m_background->setPosition(0, 0);
        addChild(m_background, -1);
    }

    m_statusLabel = engine::LabelTTF::create("", kFont, 25, engine::Size(640, 50),
                                             engine::TextAlignment::CENTER,
                                             engine::VerticalTextAlignment::CENTER);
    if (m_statusLabel) {
        m_statusLabel->setAnchorPoint(Point(0, 0));
        m_statusLabel->setPosition(0, 70);
        // The false arguments put off redrawing the text's texture until the stroke call passes
        // true, so the styles are applied in one go.
        m_statusLabel->setFontFillColor(engine::Color3B::WHITE, false);
        // The shadow's opacity is ours to choose: half, so it reads as a shadow.
        m_statusLabel->enableShadow(engine::Size(-1, -1), 0.5f, 1, false);
        m_statusLabel->enableStroke(engine::Color3B(96, 96, 96), 1, true);
        m_statusLabel->setColor(engine::Color3B(0, 0, 0));
        addChild(m_statusLabel);
    }

    m_progressBackground = engine::Sprite::createWithSpriteFrameName("loadingform_progressbg.png");
    if (m_progressBackground) {
        m_progressBackground->setAnchorPoint(Point(0, 0));
        m_progressBackground->setPosition(10, 5);
        m_progressBackground->setVisible(false);
        addChild(m_progressBackground, 1);
    }

    m_progressSprite = engine::Sprite::createWithSpriteFrameName("loadingform_progress.png");
    if (m_progressSprite) {
        // The sprite is not added to the layer as a child, so m_progressSprite keeps its own
        // reference, given back in the destructor.
        m_progressSprite->retain();
        m_progressBar = engine::ProgressTimer::create(m_progressSprite);
    }
    if (m_progressBar) {
        m_progressBar->setAnchorPoint(Point(0, 0));
        m_progressBar->setPosition(32, 16);
        m_progressBar->setType(engine::ProgressTimer::Type::BAR);
        // Midpoint (0, 0) with a change rate of (1, 0) makes the bar grow from its left edge at
        // full height: 50 percent shows the left half.
        m_progressBar->setMidpoint(Point(0, 0));
        m_progressBar->setBarChangeRate(Point(1, 0));
        m_progressBar->setVisible(false);
        addChild(m_progressBar, 1);
    }

    m_versionLabel =
        engine::LabelTTF::create(m_controller->getClientVersion().toString(), kFont, 25);
    if (m_versionLabel) {
        m_versionLabel->setAnchorPoint(Point(0, 0));
        m_versionLabel->setPosition(20, 920);
        m_versionLabel->setFontFillColor(engine::Color3B::WHITE, false);
        m_versionLabel->enableStroke(engine::Color3B::BLACK, 1, true);
        m_versionLabel->setColor(engine::Color3B::WHITE);
        addChild(m_versionLabel);
    }
}

UpgradeLayer::~UpgradeLayer() {
    // Forced, because the layer can go while several waits are still open.
    networlLoadingEnded(true);
    // NetworkLoadingForm::loadingAnimation() caches this animation under the same name; a later
    // form builds it again.
    engine::AnimationCache::getInstance()->removeAnimationByName("loading");
    if (m_controller) {
        // Release only drops this layer's reference. Clearing the delegate first keeps a
        // controller that is still held elsewhere from calling a destroyed layer.
        m_controller->setAutoUpdateViewDelegate(nullptr);
        m_controller->release();
    }
    if (m_progressSprite) m_progressSprite->release();
}

void UpgradeLayer::setOffline(bool offline) {
    offlineRuns = offline;
}

void UpgradeLayer::onEnter() {
    engine::Layer::onEnter();
    if (m_offline) {
        engine::trace("update", "no update check: the game starts at once");
        // Finishing from an action keeps the script start and the finish callback out of onEnter()
        // itself.
        runAction(engine::Sequence::createWithTwoActions(
            engine::DelayTime::create(1.0f / 60),
            engine::CallFunc::create([this] { doUpgradeComplete(); })));
        return;
    }
    if (m_controller) m_controller->startUpgrade();
}

// A touch anywhere retries, but only after an error or cancel and with no wait open.
void UpgradeLayer::ccTouchesEnded(const std::vector<engine::Touch*>&, engine::Event*) {
    if (m_loadingCount != 0 || !m_stopped || !m_controller) return;
    // Cleared before the restart: if startUpgrade() reports an error before it returns, the flag
    // that notifyOnError() sets must survive, or no further touch would retry.
    m_stopped = false;
    m_controller->startUpgrade();
}

void UpgradeLayer::setStatusText(const std::string& text) {
    if (m_statusLabel) m_statusLabel->setString(text);
}

void UpgradeLayer::setStatus(const char* key) {
    setStatusText(LanguageLib::getInstance()->getStringWithPlatform(key));
}

void UpgradeLayer::showProgress(bool shown) {
    if (m_progressBackground) m_progressBackground->setVisible(shown);
    if (m_progressBar) m_progressBar->setVisible(shown);
}

// Waits may overlap, so they are counted and only the first one creates the overlay. Two begins
// and two ends take the count through 1, 2, 1, 0, and only the last end removes it.
void UpgradeLayer::networkLoadingBegan() {
    if (m_loadingCount == 0) {
        m_loadingForm = NetworkLoadingForm::create();
        if (m_loadingForm) {
            m_loadingForm->retain();
            // Above the progress widgets, which are at 1.
            m_loadingForm->setZOrder(2);
            addChild(m_loadingForm);
        }
    }
    ++m_loadingCount;
}

// An unforced call must match an earlier networkLoadingBegan(). A forced one removes the overlay
// whatever the count is.
void UpgradeLayer::networlLoadingEnded(bool force) {
    const int before = m_loadingCount--;
    if (before != 1 && !force) return;
    if (m_loadingForm) {
        m_loadingForm->removeFromParentAndCleanup(true);
        m_loadingForm->release();
        m_loadingForm = nullptr;
    }
    // Needed for the forced case: ending at a count of 3 leaves 2 after the decrement, which would
    // keep the next wait from creating an overlay and block the retry touch.
    m_loadingCount = 0;
}

void UpgradeLayer::notifyCheckNewVersion() {
    setStatus("Upgrade_CheckNewVersion");
    networkLoadingBegan();
}

// The result is ignored here; the reply only closes the wait opened by notifyCheckNewVersion().
void UpgradeLayer::notifyCheckNewVersionResponse(bool, int, const char*, const char*, int) {
    networlLoadingEnded(false);
}

void UpgradeLayer::notifyCheckVersionDetail() {
    networkLoadingBegan();
    setStatus("Upgrade_GetVersionDetail");
}

void UpgradeLayer::notifyCheckVersionDetailResponse(bool, int, const char*, const char*, int) {
    networlLoadingEnded(false);
}

void UpgradeLayer::notifyOnError(const char* text) {
    // A failure may arrive with any number of waits open. Dropping them all also brings the count
    // to 0, which ccTouchesEnded() requires before it accepts a retry.
    networlLoadingEnded(true);
    m_stopped = true;
    showProgress(false);
    setStatus("Upgrade_FailedInfo");
    const std::string title =
        LanguageLib::getInstance()->getStringWithPlatform("Upgrade_FailedMsg");
    CGameUtility::MessageBox(text ? text : "", title.c_str(), CGameUtility::mbbtnOK);
}

// Unlike an error, this leaves the wait count alone, so a retry is accepted only once the open
// waits have ended.
void UpgradeLayer::notifyOnCancel(const char* text) {
    m_stopped = true;
    showProgress(false);
    setStatusText(text ? text : "");
}

void UpgradeLayer::notifyBeginDownloadPackages(int totalBytes) {
    showProgress(true);
    if (m_progressBar) m_progressBar->setPercentage(0);
    setStatusText(
        formatted(LanguageLib::getInstance()->getStringWithPlatform("Upgrade_Downloading"),
                  AutoUpdateController::getFormatedDownloadSize(totalBytes), 0));
}

// One wait per package, closed by notifyHttpFileReceiveCompleted().
void UpgradeLayer::notifyStartPackageDownload(int) {
    networkLoadingBegan();
}

void UpgradeLayer::notifyHttpFileReceiving(int doneBytes, int totalBytes, int received, int) {
    // Bytes done earlier count together with those of the current file: 200 done and 50 received
    // of 1000 give 25 percent. A total of 0 gives 0 instead of a division by zero.
    const float percent = totalBytes != 0 ? static_cast<float>(doneBytes + received) /
                                                static_cast<float>(totalBytes) * 100.0f
                                          : 0.0f;
    if (m_progressBar) m_progressBar->setPercentage(percent);
    // The size shown is the amount last stored by notifyUpgradeTotalDownload(); it does not shrink
    // as bytes arrive, only the percentage moves.
    setStatusText(
        formatted(LanguageLib::getInstance()->getStringWithPlatform("Upgrade_Downloading"),
                  AutoUpdateController::getFormatedDownloadSize(m_remainingBytes), percent));
}

void UpgradeLayer::notifyHttpFileReceiveCompleted(int) {
    networlLoadingEnded(false);
}

void UpgradeLayer::notifyUpgrade() {
    showProgress(false);
    setStatus("Upgrade_UpdateLibrary");
    // Closed by notifyUpdateLocalVersionComplete(), or by force through
    // notifyUpdateLocalVersionError().
    networkLoadingBegan();
}

void UpgradeLayer::notifyUpdateLocalVersionError(int) {
    notifyOnError(
        LanguageLib::getInstance()->getStringWithPlatform("Upgrade_FailedUpgrade").c_str());
}

void UpgradeLayer::notifyUpdateLocalVersionStep(const char*) {}

void UpgradeLayer::notifyUpdateLocalVersionComplete() {
    networlLoadingEnded(false);
}

void UpgradeLayer::notifyUpgradeComplete() {
    setStatus("Upgrade_LoadingGame");
    // The delay lets the new status text be drawn before doUpgradeComplete() holds the main thread
    // with loading the archive and running the main script.
    runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(1.0f / 60),
        engine::CallFunc::create([this] { doUpgradeComplete(); })));
}

void UpgradeLayer::notifyUpgradeTotalDownload(int totalBytes, int doneBytes) {
    m_remainingBytes = totalBytes - doneBytes;
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  LanguageLib::getInstance()
                      ->getStringWithPlatform("Upgrade_UpgradeTotalPackageSize")
                      .c_str(),
                  AutoUpdateController::getFormatedDownloadSize(m_remainingBytes).c_str());
    setStatusText(buffer);
}

// Order matters: the script engine is installed first, then the search path and the document
// archive are set up, and only then is the main script looked up and run.
void UpgradeLayer::doUpgradeComplete() {
    CZLuaEngine* script = CZLuaEngine::defaultEngine();
    CZScriptEngineManager::sharedManager()->setScriptEngine(script);

    // Offline there is no environment, so the start guard, the document search path and the
    // archive reload are all skipped.
    AutoUpdateEnvironment* environment = m_offline ? nullptr : m_autoUpdateServ->getEnvironment();
    if (environment) {
        environment->refreshDocumentVersion();
        bool reset = false;
        m_autoUpdateServ->getClientVersionInfo(reset);
        if (!reset) {
            // From here until the game has run its first frames, a failure marks the
            // copy, and the next launch rebuilds it.
            GameStartGuard::begin(
                engine::FileUtils::getInstance()->getWritablePath(),
                environment->getDocumentVersion(), m_autoUpdateServ->isDocumentCopyFresh(),
                m_autoUpdateServ->failedStarts(environment->getDocumentVersion()));
            if (m_controller) m_controller->setSearchPathWithDocument();
            const std::string archive = engine::FileUtils::getInstance()->getWritablePath() + "/" +
                                        environment->getPlatformID() + "/" +
                                        archive_format::kMainArchiveName;
            if (!CZFileUtils::shareFileUtils()->reloadFilePacker(archive.c_str())) {
                // The next launch finds it damaged and rebuilds the document copy.
                GameStartReport::fail(archive + ": the document archive does not load");
            }
        }
    }

    if (engine::FileUtils::getInstance()->isFileExist("img/effect/loading.plist")) {
        // NetworkLoadingForm needs these frames, so they have to be loaded again before another
        // form is created.
        engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(
            "img/effect/loading.plist");
    }
    const char* const main = "luaScript/main.lua";
    unsigned long size = 0;
    std::string error;
    // Looked up before it is run, so that a missing script and a failing one are reported
    // differently.
    if (!script->getfiledata(main, &size)) {
        GameStartReport::fail(std::string(main) + ": not in the main archive rvqapzd.bat");
    } else if (!script->runFile(main, &error)) {
        // The compiler's or the error's own line, which names the file and line.
        const size_t start = error.find("\n\t");
        // Keeps a single line of the error: "failed\n\tmain.lua:3: bad\nmore" becomes "main.lua:3:
        // bad". Without a "\n\t" the first line of the whole text is used.
        std::string line = start == std::string::npos ? error : error.substr(start + 2);
        GameStartReport::fail("the main script failed: " + line.substr(0, line.find('\n')));
    }
    // None of the failure branches above returns, so the callback is not a sign that the script
    // ran.
    if (m_onFinished) m_onFinished();
}
