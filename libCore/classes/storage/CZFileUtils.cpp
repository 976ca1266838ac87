/*
 * Serves file contents from two places: the engine's file utilities for plain files, and the main
 * archive, with an optional loose folder tried first, for encrypted ones. Archive lookups end in
 * the FilePacker made by init, whose buffers back the pointers that peekEncryptedFileData returns.
 * readArchiveEntry and reloadFilePacker share a mutex so that a copy can be taken off the main
 * thread; the peek path takes no lock and relies on staying on the main thread. The plist helpers
 * only work out texture paths, and directory calls are passed on to the host.
 */
#include "storage/CZFileUtils.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/base/Assert.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "qev/BuildSettings.h"
#include "storage/ArchiveFormat.h"
#include "storage/EntryName.h"
#include "storage/StoragePlatform.h"
#include "util/CZHost.h"
#include "util/CZScriptEngineManager.h"
#include "util/CZScriptEngineProtocol.h"

namespace {

const char kLoggedEntry[] = "language/lang.lua";

// The console log cuts long lines; the whole text goes out in pieces.
void logWholeText(const std::string& text) {
    // A text of 7000 bytes goes out as pieces of 3000, 3000 and 1000.
    constexpr size_t kPiece = 3000;
    // The loop does not run for an empty text, so this line is what still leaves a blank line in
    // the log.
    if (text.empty()) engine::log("%s", "");
    for (size_t at = 0; at < text.size(); at += kPiece) {
        std::string piece = text.substr(at, kPiece);
        engine::log("%s", piece.c_str());
    }
}

// Up to and including the last "/", or empty.
std::string directoryOf(const std::string& path) {
    // "fx/fire.plist" gives "fx/" and "fire.plist" gives "", so a file name can be appended to the
    // result without testing for a separator.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void recurseDirSite::onFindPath(const char* path, bool isDirectory) {
    if (m_handler <= 0) return;
    if (CZScriptEngineProtocol* scripts = CZScriptEngineManager::sharedManager()->getScriptEngine())
        scripts->executeRecursePath(m_handler, path, isDirectory);
}

CZFileUtils* CZFileUtils::shareFileUtils() {
    static CZFileUtils* instance = nullptr;
    if (!instance) {
        // Published before init, so that code init runs finds the singleton.
        instance = new CZFileUtils();
        instance->init();
    }
    return instance;
}

CZFileUtils::~CZFileUtils() {
    delete m_pFilePacker;
}

bool CZFileUtils::init() {
    // The packer uses this path only as the place for its log directory; it plays no part in
    // finding the archive.
    std::string writable = engine::FileUtils::getInstance()->getWritablePath();
    m_pFilePacker = new FilePacker(qev::settings::kMainArchiveKey, writable);
    // The result is not looked at: after a failed load the packer holds no entries, so lookups in
    // it return null until a reload succeeds or entries are added.
    m_pFilePacker->Load(archive_format::kMainArchiveName);
    return true;
}

engine::String* CZFileUtils::getFileData(const char* name, unsigned long* size) {
    if (!name) return nullptr;
    engine::Data data = engine::FileUtils::getInstance()->getFileData(name, "rb");
    if (data.isNull()) return nullptr;
    if (size) *size = data.size();
    return engine::String::createWithData(data.bytes(), data.size());
}

const unsigned char* CZFileUtils::peekEncryptedFileData(const char* name, unsigned int* size) {
    if (!name) return nullptr;
    std::string loose;
    if (readLoose(name, loose)) {
        // A file has no archive to own its bytes: a string of the frame does.
        engine::String* kept = engine::String::createWithData(loose.data(), loose.size());
        if (size) *size = static_cast<unsigned int>(loose.size());
        return reinterpret_cast<const unsigned char*>(kept->getCString());
    }
    return m_pFilePacker->getfiledata(name, size);
}

void CZFileUtils::setLooseFolder(const std::string& folder) {
    m_looseFolder = folder;
}

bool CZFileUtils::readLoose(const std::string& name, std::string& bytes) const {
    // An unsafe name such as "../x" is refused before it is joined to the folder, so it cannot
    // climb out. False here makes the callers go on to the archive.
    if (m_looseFolder.empty() || name.empty() || !isSafeEntryName(name)) return false;
    std::ifstream in(m_looseFolder + "/" + name, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    // Inserting an empty file sets the string stream's fail bit, which does not matter here: str()
    // is still empty, and the file counts as found and hides the archive's entry.
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

engine::String* CZFileUtils::getEncryptedFileData(const char* name, unsigned long* size) {
    // The peek reports an unsigned int while this method's callers pass an unsigned long, so a
    // local carries the length across and size is written only on success.
    unsigned int length = 0;
    const unsigned char* bytes = peekEncryptedFileData(name, &length);
    if (!bytes) return nullptr;
    if (size) *size = length;
    engine::String* result = engine::String::createWithData(bytes, length);
    // The name cannot be null at this point, because the peek returns null for a null name and
    // that has already ended the call.
    if (std::strcmp(name, kLoggedEntry) == 0) {
        engine::log("%s", name);
        logWholeText(result->bytes());
    }
    return result;
}

std::string CZFileUtils::getFileMD5(const char* name, unsigned long* size) {
    if (!name) return std::string();
    return storage_platform::fileMD5(name, size);
}

bool CZFileUtils::writeFileData(const char* name, const void* data, unsigned long length) {
    if (!name || !data) QEV_ASSERT(false, "Invalid parameters.");
    if (!name || (!data && length != 0)) return false;
    return storage_platform::writeFileData(name, data, length);
}

bool CZFileUtils::readArchiveEntry(const std::string& name, std::string& bytes) {
    // The loose folder is read before the lock is taken, as it does not touch the packer.
    if (readLoose(name, bytes)) return true;
    std::lock_guard<std::mutex> lock(m_archiveMutex);
    unsigned int size = 0;
    const unsigned char* data = m_pFilePacker->getfiledata(name, &size);
    if (!data) return false;
    // The pointer leads into storage that a reload releases, so the copy has to be finished while
    // the lock is still held.
    bytes.assign(reinterpret_cast<const char*>(data), size);
    return true;
}

bool CZFileUtils::reloadFilePacker(const char* path) {
    std::lock_guard<std::mutex> lock(m_archiveMutex);
    // Load clears the old entries before it reads, so pointers from peekEncryptedFileData end here
    // whatever the result. A null path is passed on as an empty one.
    return m_pFilePacker->Load(path ? path : "");
}

std::string CZFileUtils::extractFilePath(const std::string& path) {
    // Unlike directoryOf this drops the slash: "a/b/c.png" gives "a/b", and "/c.png" gives an
    // empty string.
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

engine::String* CZFileUtils::getSpriteFrameTextureFromPList(const char* plist) {
    if (!plist) {
        QEV_ASSERT(false, "plist filename should not be NULL");
        return nullptr;
    }
    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::Dictionary* list =
        files->dictionaryWithContentsOfFile(files->fullPathForFilename(plist));
    // A list that does not load, or has no metadata, is not an error: the texture stays empty and
    // its name is derived from the plist's own.
    engine::Dictionary* metadata = list ? list->dictionaryForKey("metadata") : nullptr;
    std::string texture = metadata ? metadata->valueForKey("textureFileName")->bytes() : "";
    std::string name(plist);
    if (!texture.empty())
        return engine::String::create(files->fullPathFromRelativeFile(texture, name));
    // Without a texture in the metadata, "ui/hero.plist" leads to "ui/hero.png".
    size_t dot = name.rfind('.');
    // A name without an extension gets one.
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    return engine::String::create(stem + ".png");
}

engine::String* CZFileUtils::getParticleTextureFromPList(const char* plist) {
    if (!plist) return nullptr;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::Dictionary* list =
        files->dictionaryWithContentsOfFile(files->fullPathForFilename(plist));
    if (!list) {
        QEV_ASSERT(false, "Particles: file not found");
        return nullptr;
    }
    std::string directory = directoryOf(plist);
    std::string texture = list->valueForKey("textureFileName")->bytes();
    size_t slash = texture.rfind('/');
    if (slash == std::string::npos) return engine::String::create(directory + texture);
    // The texture is looked for beside the plist whatever directory it names: for "fx/a.plist",
    // both "fire.png" and "img/fire.png" become "fx/fire.png", while "fx/fire.png" stays as it is.
    if (texture.substr(0, slash + 1) != directory) texture = directory + texture.substr(slash + 1);
    return engine::String::create(texture);
}

bool CZFileUtils::recurseDirectory(const char*, const char*, IRecurseDirDelegate*) {
    return true;
}

bool CZFileUtils::recurseDirectory(int handler, const char* directory, const char* pattern) {
    // The adapter lives on this stack frame, so whatever walks the directory must not keep the
    // pointer after the call returns.
    recurseDirSite site(handler);
    return recurseDirectory(directory, pattern, &site);
}

bool CZFileUtils::createDirectory(const char* path) {
    return CZHost::get()->createDirectory(path);
}

bool CZFileUtils::isDirectoryExists(const char* path) {
    return CZHost::get()->isDirectoryExists(path);
}

bool CZFileUtils::removeDirectory(const char* path) {
    return CZHost::get()->removeDirectory(path);
}

bool CZFileUtils::copyFile(const char* source, const char* destination, bool overwrite) {
    return CZHost::get()->copyFile(source, destination, overwrite);
}

bool CZFileUtils::deleteFile(const char* path) {
    return CZHost::get()->deleteFile(path);
}
