// The update screen's content: builds the self-update (environment, upgrade
// service, controller), shows its progress and messages, lets a touch restart
// it after a stop, and starts the game when it is over. Main thread only.
#pragma once

#include <functional>

#include <string>
#include <vector>

#include "engine/nodes/Layer.h"
#include "update/AutoUpdateViewDelegate.h"

namespace engine {
class LabelTTF;
class ProgressTimer;
class Sprite;
}  // namespace engine

class AutoUpdateController;
class AutoUpdateServ;
class NetworkLoadingForm;

// Called once the game's main script has run: the app enters its second phase.
using SEL_UpgradeFinished = std::function<void()>;

class UpgradeLayer : public engine::Layer, public AutoUpdateViewDelegate {
public:
    // Autoreleased, touch on; null when the layer cannot be initialised. Without a
    // working environment or text tables the layer has no controller and no children.
    static UpgradeLayer* create(SEL_UpgradeFinished onFinished);
    ~UpgradeLayer() override;

    // Set before the layer is made: no update check, the game starts at once
    // (a game folder run with --offline or without an update server).
    static void setOffline(bool offline);

    void onEnter() override;
    void ccTouchesEnded(const std::vector<engine::Touch*>& touches, engine::Event* event) override;

    void notifyCheckNewVersion() override;
    void notifyCheckNewVersionResponse(bool success, int status, const char* error,
                                       const char* body, int tag) override;
    void notifyCheckVersionDetail() override;
    void notifyCheckVersionDetailResponse(bool success, int status, const char* error,
                                          const char* body, int tag) override;
    void notifyOnError(const char* text) override;
    void notifyOnCancel(const char* text) override;
    void notifyBeginDownloadPackages(int totalBytes) override;
    void notifyStartPackageDownload(int index) override;
    void notifyHttpFileReceiving(int doneBytes, int totalBytes, int received,
                                 int fileTotal) override;
    void notifyHttpFileReceiveCompleted(int index) override;
    void notifyUpgrade() override;
    void notifyUpdateLocalVersionError(int code) override;
    void notifyUpdateLocalVersionStep(const char* text) override;
    void notifyUpdateLocalVersionComplete() override;
    void notifyUpgradeComplete() override;
    void notifyUpgradeTotalDownload(int totalBytes, int doneBytes) override;
    engine::Node* getViewNode() override { return this; }

    // Busy periods: the overlay shows from the first beginning to the last end.
    void networkLoadingBegan();
    void networlLoadingEnded(bool force);
    // Switches to the updated resources, runs "luaScript/main.lua" and calls back
    // the application.
    void doUpgradeComplete();
    // Shows the text as it is (no lookup in the text tables).
    void setStatusText(const std::string& text);

    engine::Sprite* getBackground() const { return m_background; }
    engine::LabelTTF* getStatusLabel() const { return m_statusLabel; }
    engine::Sprite* getProgressBackground() const { return m_progressBackground; }
    engine::ProgressTimer* getProgressBar() const { return m_progressBar; }
    engine::LabelTTF* getVersionLabel() const { return m_versionLabel; }
    AutoUpdateController* getController() const { return m_controller; }
    NetworkLoadingForm* getLoadingForm() const { return m_loadingForm; }
    int getLoadingCount() const { return m_loadingCount; }
    bool isStopped() const { return m_stopped; }
    bool isOffline() const { return m_offline; }

protected:
    explicit UpgradeLayer(SEL_UpgradeFinished onFinished);

    void setStatus(const char* key);
    void showProgress(bool shown);

    engine::Sprite* m_background = nullptr;
    engine::LabelTTF* m_statusLabel = nullptr;
    engine::Sprite* m_progressBackground = nullptr;
    engine::Sprite* m_progressSprite = nullptr;
    engine::ProgressTimer* m_progressBar = nullptr;
    engine::LabelTTF* m_versionLabel = nullptr;
    AutoUpdateServ* m_autoUpdateServ = nullptr;
    AutoUpdateController* m_controller = nullptr;
    bool m_stopped = false;
    bool m_offline = false;
    NetworkLoadingForm* m_loadingForm = nullptr;
    int m_loadingCount = 0;
    SEL_UpgradeFinished m_onFinished;
    int m_remainingBytes = 0;
};
