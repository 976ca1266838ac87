// The one way the core reads, writes and manages files. Two name spaces that
// never fall back to each other: the main archive ("rvqapzd.bat", loaded at
// first use) for getEncryptedFileData, and the file system as the engine's file
// utilities resolve it for everything else. Directory and copy operations are
// the host's (CZHost), as the scripts ask them of the app's side.
//
// Byte and text results are autoreleased engine strings holding the exact
// bytes. The singleton and the main archive belong to the main thread;
// writeFileData, extractFilePath and the directory operations keep no state and
// may be called from any thread.
#pragma once

#include <mutex>
#include <string>

#include "engine/base/String.h"
#include "storage/FilePacker.h"

class IRecurseDirDelegate {
public:
    virtual ~IRecurseDirDelegate() = default;
    virtual void onFindPath(const char* path, bool isDirectory) = 0;
};

// Hands each path to a script handler (values of 0 or below mean none).
class recurseDirSite : public IRecurseDirDelegate {
public:
    explicit recurseDirSite(int handler) : m_handler(handler) {}
    void onFindPath(const char* path, bool isDirectory) override;

private:
    int m_handler;
};

class CZFileUtils {
public:
    // Made and initialised on first use; never destroyed.
    static CZFileUtils* shareFileUtils();
    bool init();

    // Null when nothing could be read (size untouched).
    engine::String* getFileData(const char* name, unsigned long* size = nullptr);
    // The main archive's entry; null when absent (size untouched).
    engine::String* getEncryptedFileData(const char* name, unsigned long* size = nullptr);
    // getEncryptedFileData's bytes without their copy: owned by the main archive
    // and valid until it changes or is reloaded; a loose folder's file lives in a
    // string of the current frame. Null when absent (size untouched).
    const unsigned char* peekEncryptedFileData(const char* name, unsigned int* size = nullptr);
    // 32 lowercase hexadecimal digits; empty when unreadable (size untouched).
    std::string getFileMD5(const char* name, unsigned long* size = nullptr);
    // Truncates or creates the file; its directory must exist.
    bool writeFileData(const char* name, const void* data, unsigned long length);

    // A copy of the main archive's entry, for the workers too; false when absent.
    bool readArchiveEntry(const std::string& name, std::string& bytes);

    // A game run from its source folder: archive lookups read FOLDER/NAME from
    // disk first, so edits show without building a release. Empty (the
    // default, and always in a shipped app): the archive alone.
    void setLooseFolder(const std::string& folder);
    const std::string& getLooseFolder() const { return m_looseFolder; }

    // After a failed load the main archive is empty.
    bool reloadFilePacker(const char* path);
    FilePacker* getFilePacker() { return m_pFilePacker; }

    // The text before the last "/"; a path without one comes back whole.
    static std::string extractFilePath(const std::string& path);

    // Null for a null plist name.
    engine::String* getSpriteFrameTextureFromPList(const char* plist);
    // Null when the property list cannot be loaded.
    engine::String* getParticleTextureFromPList(const char* plist);

    // Reports nothing on this platform; true.
    bool recurseDirectory(const char* directory, const char* pattern,
                          IRecurseDirDelegate* delegate);
    bool recurseDirectory(int handler, const char* directory, const char* pattern);

    bool createDirectory(const char* path);
    bool isDirectoryExists(const char* path);
    bool removeDirectory(const char* path);
    bool copyFile(const char* source, const char* destination, bool overwrite);
    // Also removes a directory with its contents.
    bool deleteFile(const char* path);

private:
    CZFileUtils() = default;
    bool readLoose(const std::string& name, std::string& bytes) const;
    std::string m_looseFolder;
    ~CZFileUtils();

    FilePacker* m_pFilePacker = nullptr;
    std::mutex m_archiveMutex;
};
