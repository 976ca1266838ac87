/*
 * Loads the first library in a list that opens and looks up names in it. The first symbol() call
 * runs open(), whose outcome, a handle or an error text, is final: later calls do not try again.
 * The mutex guards both results, so isOpen() and error() can be asked from other threads
 * meanwhile.
 */
#include "engine/platform/LazyLibrary.h"

#include <dlfcn.h>

#include <utility>

namespace engine {

LazyLibrary::LazyLibrary(std::initializer_list<const char*> files)
    : files_(files.begin(), files.end()) {}

LazyLibrary::LazyLibrary(std::vector<std::string> files) : files_(std::move(files)) {}

void LazyLibrary::open() {
    std::string tried;
    for (const std::string& file : files_) {
        // Local: the library's names stay out of the process's global scope, so
        // nothing loaded later binds to them by accident.
        void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle) {
            std::lock_guard<std::mutex> lock(mutex_);
            handle_ = handle;
            return;
        }
        // dlerror clears its message when read, so it is called once and the result kept.
        const char* why = ::dlerror();
        if (!tried.empty()) tried += "; ";
        tried += why ? why : file + ": cannot be opened";
    }
    std::lock_guard<std::mutex> lock(mutex_);
    error_ = "cannot load " + (files_.empty() ? std::string("a library") : files_.front()) + " (" +
             tried + "): install it, or run headless and silent";
}

void* LazyLibrary::symbol(const char* name) {
    // Must come before the lock: open() takes mutex_ itself and would deadlock if it were already
    // held.
    std::call_once(opened_, [this] { open(); });
    std::lock_guard<std::mutex> lock(mutex_);
    if (!handle_) return nullptr;
    void* address = ::dlsym(handle_, name);
    if (!address && error_.empty()) {
        error_ = std::string("the loaded ") + files_.front() + " has no " + name +
                 ": it is older than the one the core was built with";
    }
    return address;
}

bool LazyLibrary::isOpen() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handle_ != nullptr;
}

std::string LazyLibrary::error() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

}  // namespace engine
