// What the update controller reports to the screen. Main thread; texts are
// already localized.
#pragma once

namespace engine {
class Node;
}

// Pure interface: an implementing class has to define every method before it can be created.
// Results come as plain numbers and C texts, and engine::Node is only declared, so this header
// needs no include.
class AutoUpdateViewDelegate {
public:
    virtual void notifyCheckNewVersion() = 0;
    virtual void notifyCheckNewVersionResponse(bool success, int status, const char* error,
                                               const char* body, int tag) = 0;
    virtual void notifyCheckVersionDetail() = 0;
    virtual void notifyCheckVersionDetailResponse(bool success, int status, const char* error,
                                                  const char* body, int tag) = 0;
    virtual void notifyOnError(const char* text) = 0;
    virtual void notifyOnCancel(const char* text) = 0;
    virtual void notifyBeginDownloadPackages(int totalBytes) = 0;
    virtual void notifyStartPackageDownload(int index) = 0;
    // The done count comes before the total here, while notifyUpgradeTotalDownload takes the total
    // first. Both are ints, so the compiler accepts a swapped pair.
    virtual void notifyHttpFileReceiving(int doneBytes, int totalBytes, int received,
                                         int fileTotal) = 0;
    virtual void notifyHttpFileReceiveCompleted(int index) = 0;
    virtual void notifyUpgrade() = 0;
    // A plain int, where AutoUpdateDelegate passes an AutoUpdateServ::ErrorCode; that keeps
    // AutoUpdateServ.h out of this header.
    virtual void notifyUpdateLocalVersionError(int code) = 0;
    virtual void notifyUpdateLocalVersionStep(const char* text) = 0;
    virtual void notifyUpdateLocalVersionComplete() = 0;
    virtual void notifyUpgradeComplete() = 0;
    virtual void notifyUpgradeTotalDownload(int totalBytes, int doneBytes) = 0;
    // The node that runs the controller's delayed calls.
    virtual engine::Node* getViewNode() = 0;
};
