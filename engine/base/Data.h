// A caller-owned block of bytes, as whole-file reads return it. Move-only.
#pragma once

#include <cstddef>
#include <memory>

namespace engine {

class Data {
public:
    Data() = default;
    // Takes ownership of bytes allocated with new unsigned char[size].
    Data(unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    static Data allocate(std::size_t size) {
        return Data(size ? new unsigned char[size] : nullptr, size);
    }
    static Data copy(const void* bytes, std::size_t size);

    unsigned char* bytes() { return bytes_.get(); }
    const unsigned char* bytes() const { return bytes_.get(); }
    std::size_t size() const { return size_; }
    bool isNull() const { return size_ == 0; }
    // Gives up the bytes; the caller delete[]s them.
    unsigned char* release() {
        size_ = 0;
        return bytes_.release();
    }

private:
    std::unique_ptr<unsigned char[]> bytes_;
    std::size_t size_ = 0;
};

}  // namespace engine
