// An update screen that records every notification as one line of text.
#pragma once

#include <string>
#include <vector>

#include "engine/nodes/Node.h"
#include "update/AutoUpdateViewDelegate.h"

namespace update_testing {

// Turns the callbacks of an update flow into strings in lines, so a test can compare what was
// reported and in which order. An error, a cancel, a local version error and a completed upgrade
// also set finished, which the tests' frame loops poll. File progress is counted instead of
// logged, which keeps lines independent of how the bytes arrive in pieces. A real node backs
// getViewNode, entered and left by hand because no scene holds it here. Call reset before a second
// flow, or finished still holds from the first.
class RecordingView : public AutoUpdateViewDelegate {
public:
    // The retain here is paired with the release in the destructor, and onEnter with onExit.
    RecordingView() : node_(engine::Node::create()) {
        node_->retain();
        node_->onEnter();
    }
    ~RecordingView() {
        // Undoes the constructor in reverse order, after stopping the actions still running on the
        // node.
        node_->stopAllActions();
        node_->onExit();
        node_->release();
    }

    void notifyCheckNewVersion() override { add("checkNewVersion"); }
    void notifyCheckNewVersionResponse(bool success, int status, const char*, const char*,
                                       int) override {
        // std::to_string prints a bool as 1 or 0, so a success with status 200 reads
        // "checkNewVersionResponse 1 200".
        add("checkNewVersionResponse " + std::to_string(success) + " " + std::to_string(status));
    }
    void notifyCheckVersionDetail() override { add("checkVersionDetail"); }
    void notifyCheckVersionDetailResponse(bool success, int status, const char*, const char*,
                                          int) override {
        add("checkVersionDetailResponse " + std::to_string(success) + " " + std::to_string(status));
    }
    void notifyOnError(const char* text) override {
        add(std::string("error ") + text);
        finished = true;
    }
    void notifyOnCancel(const char* text) override {
        add(std::string("cancel ") + text);
        finished = true;
    }
    void notifyBeginDownloadPackages(int totalBytes) override {
        add("beginDownloadPackages " + std::to_string(totalBytes));
    }
    void notifyStartPackageDownload(int index) override {
        add("startPackageDownload " + std::to_string(index));
    }
    void notifyHttpFileReceiving(int doneBytes, int totalBytes, int received,
                                 int fileTotal) override {
        ++receiving;
        lastReceived = received;
        lastFileTotal = fileTotal;
    }
    void notifyHttpFileReceiveCompleted(int index) override {
        add("receiveCompleted " + std::to_string(index));
    }
    void notifyUpgrade() override { add("upgrade"); }
    void notifyUpdateLocalVersionError(int code) override {
        add("localVersionError " + std::to_string(code));
        finished = true;
    }
    void notifyUpdateLocalVersionStep(const char* text) override {
        add(std::string("step ") + text);
    }
    void notifyUpdateLocalVersionComplete() override { add("localVersionComplete"); }
    void notifyUpgradeComplete() override {
        add("upgradeComplete");
        finished = true;
    }
    void notifyUpgradeTotalDownload(int totalBytes, int doneBytes) override {
        add("totalDownload " + std::to_string(totalBytes) + " " + std::to_string(doneBytes));
    }
    engine::Node* getViewNode() override { return node_; }

    bool has(const std::string& line) const {
        for (const std::string& l : lines) {
            if (l == line) return true;
        }
        return false;
    }
    void reset() {
        // lastReceived and lastFileTotal keep the figures of the previous flow.
        lines.clear();
        finished = false;
        receiving = 0;
    }

    std::vector<std::string> lines;
    bool finished = false;
    int receiving = 0;
    int lastReceived = 0;
    int lastFileTotal = 0;

private:
    void add(const std::string& line) { lines.push_back(line); }
    engine::Node* node_;
};

}  // namespace update_testing
