// Programs by key, with the built-in ones (ShaderConstants.h) loaded on first
// use. Main (GL) thread only.
#pragma once

#include <map>
#include <string>

namespace engine {

class GLProgram;

class ShaderCache {
public:
    // Created on first use. The built-in programs exist from then on; they are
    // compiled on the first call made while a GL context is current.
    static ShaderCache* getInstance();
    // Releases every program; the next getInstance() builds afresh.
    static void destroyInstance();

    // Null when no program has that key.
    GLProgram* programForKey(const std::string& key) const;
    // Retained; replaces (and releases) a program with the same key.
    void addProgram(GLProgram* program, const std::string& key);
    // Released here; nodes that hold it keep drawing with it.
    void removeProgram(const std::string& key);
    // Both (re)build the built-in programs in place, so that nodes holding them
    // keep working; after the context was re-created, too.
    void loadDefaultShaders();
    void reloadDefaultShaders();

private:
    ShaderCache();
    ~ShaderCache();

    std::map<std::string, GLProgram*> programs_;
    bool built_ = false;
};

}  // namespace engine
