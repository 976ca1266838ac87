/*
 * Serializes values into and out of a growable byte block, whose storage is shared between copies
 * by a reference count. The insertion operators go through write, which makes room first and may
 * move the block to new storage; the extraction operators go through read, which takes all the
 * bytes asked for or none. The operators return the stream whether or not they succeeded, so
 * values must be read in the order, widths and endianness they were written in.
 */
#include "storage/MemoryStream.h"

#include <cstring>
#include <limits>
#include <new>

#include "engine/base/Assert.h"
#include "engine/base/Log.h"

namespace {
// First storage of a block that was made empty; doubling takes over from there.
constexpr size_t kFirstCapacity = 256;
// Positions and capacity are stored through 32-bit casts, so a block cannot be larger than they
// can count.
constexpr size_t kMaxCapacity = std::numeric_limits<uint32_t>::max();
}  // namespace

DataBlock::DataBlock(size_t capacity, unsigned int flags) : m_flags(flags) {
    if (capacity == 0) return;
    // A block that could not get its storage ends with capacity 0 and a null base.
    if (capacity > kMaxCapacity || !realloc(capacity)) m_capacity = 0;
}

// Shares the bytes but takes its own positions: a write through one block shows in the other's
// storage, yet does not move the other's write position. The sharing ends when either one
// reallocates.
DataBlock::DataBlock(const DataBlock& other)
    : m_readPos(other.m_readPos),
      m_writePos(other.m_writePos),
      m_capacity(other.m_capacity),
      m_flags(other.m_flags),
      m_storage(other.m_storage) {
    if (m_storage) ++m_storage->references;
}

DataBlock& DataBlock::operator=(const DataBlock& other) {
    if (this == &other) return *this;
    // Counted up before the old storage is released, so assigning between two blocks on the same
    // storage never brings its count to zero.
    if (other.m_storage) ++other.m_storage->references;
    releaseBuffer();
    m_readPos = other.m_readPos;
    m_writePos = other.m_writePos;
    m_capacity = other.m_capacity;
    m_flags = other.m_flags;
    m_storage = other.m_storage;
    return *this;
}

DataBlock::~DataBlock() {
    releaseBuffer();
}

char* DataBlock::base() const {
    return m_storage ? m_storage->bytes : nullptr;
}

char* DataBlock::rd_ptr() const {
    QEV_ASSERT(m_storage, "errer user");
    return m_storage ? m_storage->bytes + m_readPos : nullptr;
}

// The pointer must lie in this block's own storage. It is kept as an offset, which stays right
// when the bytes move.
void DataBlock::rd_ptr(const char* pointer) {
    if (m_storage) m_readPos = static_cast<uint32_t>(pointer - m_storage->bytes);
}

// Advances rather than sets. The caller makes sure the bytes are there, as CMemoryStream::read
// does.
void DataBlock::rd_ptr(size_t count) {
    m_readPos += static_cast<uint32_t>(count);
}

char* DataBlock::wr_ptr() const {
    return m_storage ? m_storage->bytes + m_writePos : nullptr;
}

void DataBlock::wr_ptr(const char* pointer) {
    if (m_storage) m_writePos = static_cast<uint32_t>(pointer - m_storage->bytes);
}

void DataBlock::wr_ptr(size_t count) {
    m_writePos += static_cast<uint32_t>(count);
}

// Builds the new storage completely before letting go of the old, so a failure leaves the block as
// it was. Success always gives the block storage of its own, and pointers taken from it earlier
// must be fetched again.
bool DataBlock::realloc(size_t capacity) {
    if (capacity > kMaxCapacity) {
        engine::log("DataBlock( size_t size ) alloc error");
        return false;
    }
    char* bytes = new (std::nothrow) char[capacity];
    Storage* storage = bytes ? new (std::nothrow) Storage{1, bytes} : nullptr;
    if (!storage) {
        delete[] bytes;
        engine::log("DataBlock( size_t size ) alloc error");
        return false;
    }
    const size_t kept = m_storage ? std::min<size_t>(m_capacity, capacity) : 0;
    if (kept) std::memcpy(bytes, m_storage->bytes, kept);
    // Growing from 256 to 512 copies 256 bytes and clears the other 256.
    std::memset(bytes + kept, 0, capacity - kept);
    releaseBuffer();
    m_storage = storage;
    m_capacity = static_cast<uint32_t>(capacity);
    return true;
}

// Frees the bytes only with the last holder. Positions and capacity stay, which lets realloc carry
// the positions over to the new storage.
void DataBlock::releaseBuffer() {
    if (!m_storage) return;
    if (--m_storage->references == 0) {
        delete[] m_storage->bytes;
        delete m_storage;
    }
    m_storage = nullptr;
}

// Doubles until the bytes fit after the write position: an empty block asked for 600 goes 256,
// 512, 1024. The write position must not exceed the capacity, since the subtraction is unsigned.
bool DataBlock::reserveSpace(size_t count) {
    if (space() >= count) return true;
    size_t capacity = m_capacity ? m_capacity : kFirstCapacity;
    while (capacity - m_writePos < count) {
        // Another doubling would pass the limit, so the last step goes to the limit itself, or
        // fails with the block unchanged.
        if (capacity > kMaxCapacity / 2) {
            capacity = kMaxCapacity;
            if (capacity - m_writePos < count) {
                engine::log("DataBlock( size_t size ) alloc error");
                return false;
            }
            break;
        }
        capacity *= 2;
    }
    return realloc(capacity);
}

// The source must not lie in this block's own storage, which growing may free before the copy.
bool DataBlock::copy(const char* bytes, size_t count) {
    if (count == 0) return true;
    if (!bytes || !reserveSpace(count)) return false;
    std::memcpy(m_storage->bytes + m_writePos, bytes, count);
    m_writePos += static_cast<uint32_t>(count);
    return true;
}

bool DataBlock::copy(const char* text) {
    // The terminating zero is stored too, so "abc" takes four bytes.
    return text && copy(text, std::strlen(text) + 1);
}

CMemoryStream::CMemoryStream(DataBlock* block, Endian endian)
    : Base(block, block), m_endian(endian) {}

void CMemoryStream::store(DataBlock* block) {
    m_inStore = block;
    m_outStore = block;
}

int CMemoryStream::check_in_storage(size_t count) {
    return m_inStore && m_inStore->length() >= count ? 0 : -1;
}

// Unlike check_out_remnant, which only tests, this grows the block to make the room.
int CMemoryStream::check_in_remnant(size_t count) {
    if (!m_inStore) return -1;
    return m_inStore->reserveSpace(count) ? 0 : -1;
}

int CMemoryStream::check_out_storage(size_t count) {
    return m_outStore && m_outStore->length() >= count ? 0 : -1;
}

int CMemoryStream::check_out_remnant(size_t count) {
    return m_outStore && m_outStore->space() >= count ? 0 : -1;
}

bool CMemoryStream::write(const void* source, size_t count) {
    if (!source) return false;
    if (count == 0) return true;
    if (check_in_remnant(count) != 0) return false;
    // The write pointer is fetched only after the check above, which may have moved the storage.
    std::memcpy(m_inStore->wr_ptr(), source, count);
    m_inStore->wr_ptr(count);
    return true;
}

// A request for zero bytes returns false. When too few bytes are left, neither the destination nor
// the read position changes.
bool CMemoryStream::read(void* destination, size_t count) {
    if (count == 0 || check_out_storage(count) != 0) return false;
    std::memcpy(destination, m_outStore->rd_ptr(), count);
    m_outStore->rd_ptr(count);
    return true;
}

bool CMemoryStream::IsDestStoreEnd() const {
    return !m_outStore || m_outStore->length() == 0;
}

// Shifts make the order independent of the host's: 0x0102 in two bytes goes out as 02 01 for
// LittleEndian, otherwise as 01 02.
void CMemoryStream::writeOrdered(uint64_t value, size_t width) {
    unsigned char bytes[8];
    for (size_t i = 0; i < width; ++i) {
        const size_t shift = 8 * (m_endian == LittleEndian ? i : width - 1 - i);
        bytes[i] = static_cast<unsigned char>(value >> shift);
    }
    write(bytes, width);
}

// The value is touched only once all the bytes have been read.
bool CMemoryStream::readOrdered(uint64_t& value, size_t width) {
    unsigned char bytes[8];
    if (!read(bytes, width)) return false;
    value = 0;
    for (size_t i = 0; i < width; ++i) {
        const size_t shift = 8 * (m_endian == LittleEndian ? i : width - 1 - i);
        value |= static_cast<uint64_t>(bytes[i]) << shift;
    }
    return true;
}

CMemoryStream& CMemoryStream::operator<<(char value) {
    write(&value, 1);
    return *this;
}

CMemoryStream& CMemoryStream::operator<<(bool value) {
    return *this << static_cast<char>(value ? 1 : 0);
}

CMemoryStream& CMemoryStream::operator<<(short value) {
    writeOrdered(static_cast<uint16_t>(value), 2);
    return *this;
}

CMemoryStream& CMemoryStream::operator<<(int value) {
    writeOrdered(static_cast<uint32_t>(value), 4);
    return *this;
}

// Travels as four bytes whatever the platform's width of long, so only values in int's range come
// back unchanged.
CMemoryStream& CMemoryStream::operator<<(long value) {
    return *this << static_cast<int>(value);
}

// The bit pattern is copied into an integer so that the stream's byte order applies to it as well.
CMemoryStream& CMemoryStream::operator<<(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeOrdered(bits, 8);
    return *this;
}

CMemoryStream& CMemoryStream::operator<<(const std::string& value) {
    // The reader takes the prefix as a signed short, so 32767 is the longest length it accepts. A
    // longer string writes nothing, not even a prefix.
    if (value.size() > 32767) {
        QEV_ASSERT(false, "string too long for a 16-bit length prefix");
        return *this;
    }
    writeOrdered(static_cast<uint16_t>(value.size()), 2);
    write(value.data(), value.size());
    return *this;
}

// The prefix is read back unsigned here, which allows 65535 bytes. A negative length or null bytes
// writes nothing at all, while length 0 writes a bare prefix.
CMemoryStream& CMemoryStream::operator<<(const TackString& value) {
    if (value.length < 0 || !value.bytes) return *this;
    if (value.length > 65535) {
        QEV_ASSERT(false, "text too long for a 16-bit length prefix");
        return *this;
    }
    writeOrdered(static_cast<uint16_t>(value.length), 2);
    write(value.bytes, static_cast<size_t>(value.length));
    return *this;
}

// No length is written, so the reader must already know it and set it before extracting.
CMemoryStream& CMemoryStream::operator<<(const PureString& value) {
    if (value.length >= 0 && value.bytes) write(value.bytes, static_cast<size_t>(value.length));
    return *this;
}

// Appends the block's unread bytes without a prefix; the block's own read position stays where it
// is.
CMemoryStream& CMemoryStream::operator<<(const DataBlock& block) {
    if (block.length()) write(block.rd_ptr(), block.length());
    return *this;
}

CMemoryStream& CMemoryStream::operator<<(const ProtoHead& value) {
    write(value.bytes, sizeof value.bytes);
    return *this;
}

CMemoryStream& CMemoryStream::operator<<(const ProtoTick& value) {
    write(value.bytes, sizeof value.bytes);
    return *this;
}

CMemoryStream& CMemoryStream::operator>>(char& value) {
    read(&value, 1);
    return *this;
}

CMemoryStream& CMemoryStream::operator>>(bool& value) {
    char byte;
    if (read(&byte, 1)) value = byte != 0;
    return *this;
}

CMemoryStream& CMemoryStream::operator>>(short& value) {
    uint64_t raw;
    // Narrowing through the unsigned type restores the sign: 0xFFFE becomes -2.
    if (readOrdered(raw, 2)) value = static_cast<short>(static_cast<uint16_t>(raw));
    return *this;
}

CMemoryStream& CMemoryStream::operator>>(int& value) {
    uint64_t raw;
    if (readOrdered(raw, 4)) value = static_cast<int>(static_cast<uint32_t>(raw));
    return *this;
}

CMemoryStream& CMemoryStream::operator>>(long& value) {
    int narrow;
    // Tested first because a failed read would leave narrow unset.
    if (check_out_storage(4) == 0) {
        *this >> narrow;
        value = narrow;
    }
    return *this;
}

CMemoryStream& CMemoryStream::operator>>(double& value) {
    uint64_t bits;
    if (readOrdered(bits, 8)) std::memcpy(&value, &bits, sizeof value);
    return *this;
}

CMemoryStream& CMemoryStream::operator>>(std::string& value) {
    uint64_t raw;
    if (!readOrdered(raw, 2)) return *this;
    const int length = static_cast<short>(static_cast<uint16_t>(raw));
    // A prefix of 0x8000 or more comes out negative: it is consumed and the string keeps its old
    // value. A length beyond the bytes left empties the string instead.
    if (length < 0) return *this;
    if (check_out_storage(static_cast<size_t>(length)) != 0) {
        value.clear();
        return *this;
    }
    value.assign(m_outStore->rd_ptr(), static_cast<size_t>(length));
    m_outStore->rd_ptr(static_cast<size_t>(length));
    return *this;
}

// On entry length is the room in bytes; result reports the outcome: the text's length on success,
// or -1 when no prefix could be read. If the text exceeds the room or the bytes left, result is
// the negated length: a prefix of 10 with room for 4 gives -10, with the prefix consumed and the
// text still unread.
CMemoryStream& CMemoryStream::operator>>(TackString& value) {
    uint64_t raw;
    if (!readOrdered(raw, 2)) {
        value.result = -1;
        return *this;
    }
    const int length = static_cast<int>(raw);
    value.result = length;
    if (length > value.length || check_out_storage(static_cast<size_t>(length)) != 0) {
        value.result = -length;
        return *this;
    }
    if (length > 0) read(value.bytes, static_cast<size_t>(length));
    return *this;
}

CMemoryStream& CMemoryStream::operator>>(PureString& value) {
    if (value.length >= 1 && value.bytes) read(value.bytes, static_cast<size_t>(value.length));
    return *this;
}

// Raw bytes of fixed size, untouched by the stream's byte order; with too few left, the value
// keeps its old contents.
CMemoryStream& CMemoryStream::operator>>(ProtoHead& value) {
    read(value.bytes, sizeof value.bytes);
    return *this;
}

CMemoryStream& CMemoryStream::operator>>(ProtoTick& value) {
    read(value.bytes, sizeof value.bytes);
    return *this;
}
