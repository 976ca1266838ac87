// Containers of retained engine objects: Dictionary (text keys, sorted) and Array.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/String.h"

namespace engine {

class Array : public Ref {
public:
    static Array* create();  // autoreleased

    ~Array() override;
    void addObject(Ref* object);                  // retains
    Ref* objectAtIndex(std::size_t index) const;  // null when out of range
    std::size_t count() const { return objects_.size(); }
    void removeAllObjects();
    const std::vector<Ref*>& objects() const { return objects_; }

private:
    Array() = default;
    std::vector<Ref*> objects_;
};

class Dictionary : public Ref {
public:
    static Dictionary* create();  // autoreleased

    ~Dictionary() override;
    // Retains the new object, releases the one it replaces.
    void setObject(Ref* object, const std::string& key);
    Ref* objectForKey(const std::string& key) const;  // null when absent
    // The String under the key, or an empty String when absent or not a String.
    const String* valueForKey(const std::string& key) const;
    Dictionary* dictionaryForKey(const std::string& key) const;  // null when absent or not one
    void removeObjectForKey(const std::string& key);
    void removeAllObjects();
    std::vector<std::string> allKeys() const;
    std::size_t count() const { return objects_.size(); }
    const std::map<std::string, Ref*>& objects() const { return objects_; }

private:
    Dictionary() = default;
    std::map<std::string, Ref*> objects_;
};

}  // namespace engine
