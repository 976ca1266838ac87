// DataBlock, a growable byte buffer with read and write positions, and
// CMemoryStream, the typed reader and writer over such blocks, little-endian in
// this system. The difference list of a package is written and read with them.
// The archive (FilePacker) has its own reader and writer for the same encoding:
// Load serves entries as slices of the one buffer it read, and Save scrambles
// and writes in fixed steps, where a block would hold a second copy of the
// whole archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Copies share storage (no copy on write); growing a block detaches it.
// The reference count is not atomic: blocks that share storage stay on one thread.
class DataBlock {
public:
    explicit DataBlock(size_t capacity = 0, unsigned int flags = 0);
    DataBlock(const DataBlock& other);
    DataBlock& operator=(const DataBlock& other);
    virtual ~DataBlock();

    char* base() const;
    char* data_block() const { return base(); }

    char* rd_ptr() const;
    void rd_ptr(const char* pointer);
    void rd_ptr(size_t count);
    char* wr_ptr() const;
    void wr_ptr(const char* pointer);
    void wr_ptr(size_t count);

    size_t length() const { return m_writePos - m_readPos; }
    void length(size_t count) { m_writePos = m_readPos + static_cast<uint32_t>(count); }
    size_t size() const { return m_capacity; }
    size_t space() const { return m_capacity - m_writePos; }
    unsigned int flags() const { return m_flags; }

    // Grows to n bytes, keeping the old bytes; the rest is zero. False when the
    // storage cannot be had (the old one is kept).
    bool realloc(size_t capacity);
    // Appends, growing as needed.
    bool copy(const char* bytes, size_t count);
    // Appends the text and its terminating zero.
    bool copy(const char* text);
    void releaseBuffer();

    // Grows (doubling) until at least count bytes fit after the write position.
    bool reserveSpace(size_t count);

private:
    struct Storage {
        uint32_t references;
        char* bytes;
    };

    uint32_t m_readPos = 0;
    uint32_t m_writePos = 0;
    uint32_t m_capacity = 0;
    unsigned int m_flags = 0;
    Storage* m_storage = nullptr;
};

template <class Block>
class IBaseStream {
public:
    enum Endian { BigEndian = 0, LittleEndian = 1 };

    // Raw bytes, no prefix.
    struct PureString {
        int length;
        char* bytes;
    };
    // A 16-bit length, then the bytes. For reading, length is the capacity of
    // bytes, and result receives the length read (negative when it did not fit).
    struct TackString {
        int length;
        char* bytes;
        int result;
    };

    IBaseStream(Block* in, Block* out) : m_inStore(in), m_outStore(out) {}
    virtual ~IBaseStream() = default;

    virtual void store(Block* block) = 0;
    virtual Block* store() = 0;

    virtual IBaseStream& operator<<(char value) = 0;
    virtual IBaseStream& operator<<(int value) = 0;
    virtual IBaseStream& operator<<(const TackString& value) = 0;
    virtual IBaseStream& operator<<(const std::string& value) = 0;
    virtual IBaseStream& operator<<(const PureString& value) = 0;
    virtual IBaseStream& operator<<(short value) = 0;
    virtual IBaseStream& operator<<(double value) = 0;

    virtual IBaseStream& operator>>(char& value) = 0;
    virtual IBaseStream& operator>>(int& value) = 0;
    virtual IBaseStream& operator>>(TackString& value) = 0;
    virtual IBaseStream& operator>>(std::string& value) = 0;
    virtual IBaseStream& operator>>(PureString& value) = 0;
    virtual IBaseStream& operator>>(short& value) = 0;
    virtual IBaseStream& operator>>(double& value) = 0;

    virtual int check_in_storage(size_t count) = 0;
    virtual int check_in_remnant(size_t count) = 0;
    virtual int check_out_storage(size_t count) = 0;
    virtual int check_out_remnant(size_t count) = 0;

protected:
    Block* m_inStore;   // written to
    Block* m_outStore;  // read from
};

// Does not own its blocks; a block must outlive the streams that use it.
// Readers that find too few unread bytes leave their target as it was and
// consume nothing. Writers return the stream whatever happens, so calls chain.
class CMemoryStream : public IBaseStream<DataBlock> {
public:
    using Base = IBaseStream<DataBlock>;

    struct ProtoHead {
        unsigned char bytes[16];
    };
    struct ProtoTick {
        unsigned char bytes[24];
    };

    explicit CMemoryStream(DataBlock* block, Endian endian = LittleEndian);
    ~CMemoryStream() override = default;

    void store(DataBlock* block) override;
    DataBlock* store() override { return m_inStore; }

    CMemoryStream& operator<<(char value) override;
    CMemoryStream& operator<<(int value) override;
    // Refused (nothing written, assertion) above 65535 bytes: the prefix cannot say it.
    CMemoryStream& operator<<(const TackString& value) override;
    // Refused (nothing written, assertion) above 32767 bytes: it could not be read back.
    CMemoryStream& operator<<(const std::string& value) override;
    CMemoryStream& operator<<(const PureString& value) override;
    CMemoryStream& operator<<(short value) override;
    CMemoryStream& operator<<(double value) override;

    CMemoryStream& operator>>(char& value) override;
    CMemoryStream& operator>>(int& value) override;
    CMemoryStream& operator>>(TackString& value) override;
    CMemoryStream& operator>>(std::string& value) override;
    CMemoryStream& operator>>(PureString& value) override;
    CMemoryStream& operator>>(short& value) override;
    CMemoryStream& operator>>(double& value) override;

    int check_in_storage(size_t count) override;
    int check_in_remnant(size_t count) override;
    int check_out_storage(size_t count) override;
    int check_out_remnant(size_t count) override;

    CMemoryStream& operator<<(bool value);
    CMemoryStream& operator<<(long value);  // always 4 bytes, signed 32-bit
    CMemoryStream& operator<<(const DataBlock& block);
    CMemoryStream& operator<<(const ProtoHead& value);
    CMemoryStream& operator<<(const ProtoTick& value);
    CMemoryStream& operator>>(bool& value);
    CMemoryStream& operator>>(long& value);
    CMemoryStream& operator>>(ProtoHead& value);
    CMemoryStream& operator>>(ProtoTick& value);

    bool read(void* destination, size_t count);
    bool write(const void* source, size_t count);
    bool IsDestStoreEnd() const;

    Endian endian() const { return m_endian; }

private:
    void writeOrdered(uint64_t value, size_t width);
    bool readOrdered(uint64_t& value, size_t width);

    Endian m_endian;
};
