/*
 * Forwards the core's host calls to the Java bridge, so the core never touches JNI itself. Nearly
 * every method is a single call on the shared bridge with its result passed straight back; the
 * message box alone does more, storing its fields and then choosing a Java call by button set. No
 * state is kept here. The core reaches these methods once install() has run.
 */
#include "app/AppHost.h"

#include "app/MutualJava.h"
#include "engine/audio/AudioEngine.h"
#include "storage/CZFileUtils.h"

namespace {

MutualJava* bridge() {
    return MutualJava::shareMutualJava();
}

}  // namespace

AppHost* AppHost::sharedHost() {
    // A static pointer, not a static object: no destructor runs at process exit, so late calls
    // still find the host.
    static AppHost* host = new AppHost();
    return host;
}

void AppHost::install() {
    CZHost::install(sharedHost());
    // Sounds packed into the main archive play as loose ones do.
    engine::AudioEngine::getInstance()->setDataSource(
        [](const std::string& name, std::string& bytes) {
            // False tells the audio engine that the archive gave no bytes for this name.
            return CZFileUtils::shareFileUtils()->readArchiveEntry(name, bytes);
        });
}

bool AppHost::createDirectory(const char* path) {
    return bridge()->createDirectory(path);
}

bool AppHost::isDirectoryExists(const char* path) {
    return bridge()->isDirectoryExists(path);
}

bool AppHost::removeDirectory(const char* path) {
    return bridge()->removeDirectory(path);
}

bool AppHost::copyFile(const char* source, const char* destination, bool overwrite) {
    return bridge()->copyFile(source, destination, overwrite);
}

bool AppHost::deleteFile(const char* path) {
    return bridge()->deleteFile(path);
}

bool AppHost::copyAssetsDir(const char* source, const char* directory, std::string* reason) {
    return bridge()->copyAssetsDir(source, directory, reason);
}

bool AppHost::isWIFIEnabled() {
    return bridge()->isWIFIEnabled();
}

unsigned int AppHost::getNetState() {
    return bridge()->getNetState(nullptr);
}

int64_t AppHost::GetCurTimeFrom1970() {
    return bridge()->GetCurTimeFrom1970();
}

int64_t AppHost::GetUnixTimeFromStringTime(const char* text) {
    return bridge()->GetUnixTimeFromStringTime(text);
}

void AppHost::MessageBox(const char* text, const char* title, int buttons,
                         const CGameUtility::MessageBoxParams& params) {
    MutualJava* java = bridge();
    // Stored before the switch because the Java calls below carry only the title and the text; the
    // button set and the parameters reach the bridge here.
    java->setMessageBoxParams(buttons, params);
    // The Java side takes the title first.
    switch (buttons) {
        case CGameUtility::mbbtnOK:
            java->MessageBox_BtnOK(title, text);
            break;
        case CGameUtility::mbbtnOKCanel:
            java->MessageBox_BtnOKCancel(title, text);
            break;
        case CGameUtility::mbbtnYesNo:
            java->MessageBox_BtnYESNO(title, text);
            break;
        case CGameUtility::mbbtnRetryCanel:
            java->MessageBox_BtnRetryCanel(title, text);
            break;
        // A value outside the four sets makes no Java call, so no box opens.
        default:
            break;
    }
}

void AppHost::openExplorer(const char* url) {
    bridge()->openExplorer(url);
}

void AppHost::enabledScreenLocked(bool enabled) {
    bridge()->enabledScreenLocked(enabled);
}
