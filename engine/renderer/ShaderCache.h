// Programs by key, with the built-in ones (ShaderConstants.h) loaded on first
// use. Main (GL) thread only.
#pragma once

#include <map>
#include <string>

namespace engine {

class GLProgram;

class ShaderCache {
public:
    // Created on first use; the built-in programs are built then, so a GL context
    // must be current.
    static ShaderCache* getInstance();
    // Releases every program; the next getInstance() builds afresh.
    static void destroyInstance();

    // Null when no program has that key.
    GLProgram* programForKey(const std::string& key) const;
    // Retained; replaces (and releases) a program with the same key.
    void addProgram(GLProgram* program, const std::string& key);
    void loadDefaultShaders();
    // After the context was re-created: rebuilds the built-in programs in place,
    // so nodes holding them keep working.
    void reloadDefaultShaders();

private:
    ShaderCache() = default;
    ~ShaderCache();

    std::map<std::string, GLProgram*> programs_;
};

}  // namespace engine
