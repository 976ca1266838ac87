/*
 * Both containers hold one reference per entry, taken when it is added and given back when it is
 * removed, replaced or the container dies. Lookups hand out borrowed pointers, so a caller that
 * keeps an object past its removal must retain it.
 */
#include "engine/base/Dictionary.h"

namespace engine {

Array* Array::create() {
    Array* array = new Array();
    array->autorelease();
    return array;
}

Array::~Array() {
    removeAllObjects();
}

// Null is ignored and does not take up an index. An object added twice is retained twice.
void Array::addObject(Ref* object) {
    if (!object) return;
    object->retain();
    objects_.push_back(object);
}

Ref* Array::objectAtIndex(std::size_t index) const {
    return index < objects_.size() ? objects_[index] : nullptr;
}

void Array::removeAllObjects() {
    std::vector<Ref*> old;
    // Emptied before releasing: a destructor that reaches back into this array finds it empty, not
    // full of released pointers.
    old.swap(objects_);
    for (Ref* object : old) object->release();
}

Dictionary* Dictionary::create() {
    Dictionary* dictionary = new Dictionary();
    dictionary->autorelease();
    return dictionary;
}

Dictionary::~Dictionary() {
    removeAllObjects();
}

// Setting null removes the key, so no entry ever holds a null.
void Dictionary::setObject(Ref* object, const std::string& key) {
    if (!object) {
        removeObjectForKey(key);
        return;
    }
    // Retained before the old value is released. Setting the same object again takes a count of 1
    // to 2 and back to 1; the other order would destroy it midway.
    object->retain();
    auto [it, inserted] = objects_.emplace(key, object);
    if (!inserted) {
        it->second->release();
        it->second = object;
    }
}

Ref* Dictionary::objectForKey(const std::string& key) const {
    auto it = objects_.find(key);
    return it == objects_.end() ? nullptr : it->second;
}

const String* Dictionary::valueForKey(const std::string& key) const {
    if (auto* s = dynamic_cast<const String*>(objectForKey(key))) return s;
    // One empty String serves every miss. Its extra retain is never given back, so draining a pool
    // cannot free it.
    static String* const kEmpty = [] {
        String* empty = String::create("");
        empty->retain();
        return empty;
    }();
    return kEmpty;
}

Dictionary* Dictionary::dictionaryForKey(const std::string& key) const {
    return dynamic_cast<Dictionary*>(objectForKey(key));
}

void Dictionary::removeObjectForKey(const std::string& key) {
    auto it = objects_.find(key);
    if (it == objects_.end()) return;
    Ref* old = it->second;
    // Erased first, so that code run by the release no longer finds the key.
    objects_.erase(it);
    old->release();
}

void Dictionary::removeAllObjects() {
    std::map<std::string, Ref*> old;
    old.swap(objects_);
    for (auto& entry : old) entry.second->release();
}

// The keys are copies in sorted order, so a caller may remove entries while walking them.
std::vector<std::string> Dictionary::allKeys() const {
    std::vector<std::string> keys;
    keys.reserve(objects_.size());
    for (const auto& entry : objects_) keys.push_back(entry.first);
    return keys;
}

}  // namespace engine
