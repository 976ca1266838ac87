/*
 * Connects the self-update to the running app: archive reads go to the file access layer, device
 * requests to the Java bridge and script events to the current script engine. Two pieces of
 * file-level state support this. A mutex serialises archive reads made through this class, and a
 * single record holds the call-back of the message box awaiting its answer. messageBox() fills
 * that record, and deliverAnswer() empties it when the answer comes.
 */
#include "app/AppUpdatePlatform.h"

#include <mutex>

#include "app/MutualJava.h"
#include "engine/script/ScriptEngineManager.h"
#include "script/CZScriptEngineManager.h"
#include "script/CZScriptEngineProtocol.h"
#include "storage/CZFileUtils.h"
#include "util/CGameUtility.h"

namespace {

// The bridge's call-back takes the answer as its enumeration; the self-update's
// takes an int. One pending box at a time, as the bridge keeps one.
struct PendingBox {
    // Null means no one waits for the answer; deliverAnswer then only clears the record.
    UpdatePlatform::MessageBoxCallback callback = nullptr;
    void* userData = nullptr;
};
PendingBox pendingBox;

// The second argument goes unused: the caller's pointer travels in pendingBox, beside the
// call-back it belongs to.
void deliverAnswer(CGameUtility::MessageResult result, void*) {
    PendingBox box = pendingBox;
    // Cleared before the call-back runs, because the call-back may open another box. Clearing
    // afterwards would wipe the record that box had just stored, and its answer would be lost.
    pendingBox = PendingBox();
    if (box.callback) box.callback(static_cast<int>(result), box.userData);
}

// Asked for at each use and not kept, so a replaced or absent engine is noticed by the callers,
// which test for null.
CZScriptEngineProtocol* scriptEngine() {
    return CZScriptEngineManager::sharedManager()->getScriptEngine();
}

// The upgrade worker reads entries too; the copy is made under the lock. No
// string object is made, since those belong to the main thread's pool.
std::mutex archiveMutex;

}  // namespace

AppUpdatePlatform* AppUpdatePlatform::sharedPlatform() {
    static AppUpdatePlatform* platform = new AppUpdatePlatform();
    return platform;
}

bool AppUpdatePlatform::readArchiveEntry(const std::string& name, std::string& bytes) {
    std::lock_guard<std::mutex> lock(archiveMutex);
    FilePacker* archive = CZFileUtils::shareFileUtils()->getFilePacker();
    unsigned int size = 0;
    // With no archive open, or no such entry, the result is false and `bytes` keeps its old
    // content. An entry with non-null data and size 0 still succeeds, leaving `bytes` empty.
    const unsigned char* data = archive ? archive->getfiledata(name, &size) : nullptr;
    if (!data) return false;
    bytes.assign(reinterpret_cast<const char*>(data), size);
    return true;
}

bool AppUpdatePlatform::createDirectory(const std::string& path) {
    return MutualJava::shareMutualJava()->createDirectory(path.c_str());
}

bool AppUpdatePlatform::isDirectoryExists(const std::string& path) {
    return MutualJava::shareMutualJava()->isDirectoryExists(path.c_str());
}

bool AppUpdatePlatform::removeDirectory(const std::string& path) {
    return MutualJava::shareMutualJava()->removeDirectory(path.c_str());
}

bool AppUpdatePlatform::deleteFile(const std::string& path) {
    return MutualJava::shareMutualJava()->deleteFile(path.c_str());
}

void AppUpdatePlatform::copyAssetsDir(const std::string& name, const std::string& directory) {
    // This interface returns nothing, so a failed copy is not reported to the caller from here.
    MutualJava::shareMutualJava()->copyAssetsDir(name.c_str(), directory.c_str());
}

void AppUpdatePlatform::messageBox(const std::string& text, const std::string& title, int buttons,
                                   void* userData, MessageBoxCallback callback) {
    // Both fields are set before the box is requested, so an answer delivered during that call
    // already finds them.
    pendingBox.callback = callback;
    pendingBox.userData = userData;
    CGameUtility::MessageBox(text.c_str(), title.c_str(), buttons, nullptr, &deliverAnswer);
}

void AppUpdatePlatform::openExplorer(const std::string& url) {
    MutualJava::shareMutualJava()->openExplorer(url.c_str());
}

bool AppUpdatePlatform::isWIFIEnabled() {
    return MutualJava::shareMutualJava()->isWIFIEnabled();
}

unsigned int AppUpdatePlatform::getNetState() {
    return MutualJava::shareMutualJava()->getNetState(nullptr);
}

void AppUpdatePlatform::executeHttpNetWorkEvent(int handler, bool succeed, int code,
                                                const char* error, const char* body, int tag) {
    // Without a script engine the event is dropped, not queued.
    if (CZScriptEngineProtocol* engine = scriptEngine()) {
        engine->executeHttpNetWorkEvent(handler, succeed, code, error, body, tag);
    }
}

void AppUpdatePlatform::executeHttpGetFileEvent(int handler, const char* event, int code, int total,
                                                int received) {
    if (CZScriptEngineProtocol* engine = scriptEngine()) {
        engine->executeHttpGetFileEvent(handler, event, code, total, received);
    }
}

void AppUpdatePlatform::releaseScriptHandler(int handler) {
    // The variable can share the namespace's name because lookup of a name before :: ignores
    // variables. Inside the block, `engine` means the pointer.
    if (engine::ScriptEngine* engine =
            engine::ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->removeScriptHandler(handler);
    }
}
