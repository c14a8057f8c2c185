// Little-endian field-by-field encoding and checked decoding of binary files.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace qx {

// Reverses the bytes of an unsigned integer (files are little-endian; this runs on big-endian hosts).
template <typename U> constexpr U ByteSwap(U v)
{
    U r = 0;
    for (size_t i = 0; i < sizeof(U); ++i) r = static_cast<U>((r << 8) | ((v >> (8 * i)) & 0xFFu));
    return r;
}

// Something that takes bytes in order and may fail (a file being written, for instance).
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool Write(std::span<const std::byte> bytes) = 0;
};

// Appends little-endian fields to a byte buffer. Without a sink the buffer holds everything
// written; with a sink it is handed over in chunks, so a huge file never sits in memory whole.
class ByteWriter {
public:
    ByteWriter() = default;
    explicit ByteWriter(ByteSink& sink, size_t chunkBytes = size_t{1} << 20) : sink_(&sink), chunk_(chunkBytes) {}

    void U8(uint8_t v) { Raw(v); }
    void I16(int16_t v) { Raw(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { Raw(static_cast<uint32_t>(v)); }
    void U32(uint32_t v) { Raw(v); }
    void F32(float v) { Raw(std::bit_cast<uint32_t>(v)); }
    void F64(double v) { Raw(std::bit_cast<uint64_t>(v)); }
    void Text(std::string_view s)
    {
        for (char c : s) U8(static_cast<uint8_t>(c));
    }
    void Zeros(size_t n)
    {
        for (size_t i = 0; i < n; ++i) U8(0);
    }
    // Pads with zeros until size bytes are written.
    void PadTo(size_t size)
    {
        if (Size() < size) Zeros(size - Size());
    }
    // Bytes written so far, handed over or not.
    size_t Size() const { return flushed_ + used_; }
    // The bytes held (all of them when there is no sink).
    std::span<const std::byte> Bytes() const { return {bytes_.data(), used_}; }
    std::vector<std::byte> Take()
    {
        bytes_.resize(used_);
        used_ = 0;
        return std::move(bytes_);
    }
    void Reserve(size_t n)
    {
        if (n > bytes_.size()) bytes_.resize(n);
    }
    // Hands the held bytes to the sink; false once any hand-over failed.
    bool Flush()
    {
        if (sink_ && used_ > 0) {
            ok_ = sink_->Write(Bytes()) && ok_;
            flushed_ += used_;
            used_ = 0;
        }
        return ok_;
    }

private:
    void Room(size_t n)
    {
        if (sink_ && used_ + n > chunk_) Flush();
        if (used_ + n > bytes_.size()) bytes_.resize(std::max(bytes_.size() * 2, used_ + n + 256));
    }
    template <typename U> void Raw(U v)
    {
        if constexpr (std::endian::native == std::endian::big) v = ByteSwap(v);
        Room(sizeof(U));
        std::memcpy(bytes_.data() + used_, &v, sizeof(U));
        used_ += sizeof(U);
    }

    ByteSink* sink_ = nullptr;
    size_t chunk_ = 0;
    std::vector<std::byte> bytes_; // bytes_[0 .. used_) are held
    size_t used_ = 0;
    size_t flushed_ = 0;
    bool ok_ = true;
};

// Reads little-endian fields from a byte span. Every read reports whether the bytes were there;
// a failed read leaves the value untouched and the position unchanged.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::byte> data) : data_(data) {}

    bool U8(uint8_t& v) { return Raw(v); }
    bool U16(uint16_t& v) { return Raw(v); }
    bool I16(int16_t& v) { return Signed<uint16_t>(v); }
    bool I32(int32_t& v) { return Signed<uint32_t>(v); }
    bool U32(uint32_t& v) { return Raw(v); }
    bool F32(float& v)
    {
        uint32_t u;
        if (!Raw(u)) return false;
        v = std::bit_cast<float>(u);
        return true;
    }
    bool F64(double& v)
    {
        uint64_t u;
        if (!Raw(u)) return false;
        v = std::bit_cast<double>(u);
        return true;
    }
    bool Skip(size_t n)
    {
        if (Remaining() < n) return false;
        pos_ += n;
        return true;
    }
    bool Seek(size_t pos)
    {
        if (pos > data_.size()) return false;
        pos_ = pos;
        return true;
    }
    size_t Pos() const { return pos_; }
    size_t Remaining() const { return data_.size() - pos_; }
    bool AtEnd() const { return pos_ >= data_.size(); }

private:
    template <typename U> bool Raw(U& v)
    {
        if (Remaining() < sizeof(U)) return false;
        U r;
        std::memcpy(&r, data_.data() + pos_, sizeof(U));
        if constexpr (std::endian::native == std::endian::big) r = ByteSwap(r);
        pos_ += sizeof(U);
        v = r;
        return true;
    }
    template <typename U, typename S> bool Signed(S& v)
    {
        U u;
        if (!Raw(u)) return false;
        v = static_cast<S>(u);
        return true;
    }

    std::span<const std::byte> data_;
    size_t pos_ = 0;
};

// Fields of the controller's packets, which are small byte vectors: little-endian unless the name
// says BE. The readers expect the caller to have checked the length.
inline void PutLE(std::vector<uint8_t>& out, uint32_t v, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
inline void PutU16(std::vector<uint8_t>& out, uint32_t v) { PutLE(out, v, 2); }
inline void PutU24(std::vector<uint8_t>& out, uint32_t v) { PutLE(out, v, 3); }
inline void PutF32(std::vector<uint8_t>& out, float v) { PutLE(out, std::bit_cast<uint32_t>(v), 4); }
inline void PutBE32(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
}

inline uint32_t GetLE(std::span<const uint8_t> b, size_t at, size_t bytes)
{
    uint32_t v = 0;
    for (size_t i = 0; i < bytes; ++i) v |= uint32_t{b[at + i]} << (8 * i);
    return v;
}
inline uint16_t GetU16(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(GetLE(b, at, 2)); }
inline int16_t GetS16(std::span<const uint8_t> b, size_t at) { return static_cast<int16_t>(GetU16(b, at)); }
inline int32_t GetU24(std::span<const uint8_t> b, size_t at) { return static_cast<int32_t>(GetLE(b, at, 3)); }
// A 24-bit two's complement field.
inline int32_t GetS24(std::span<const uint8_t> b, size_t at)
{
    const int32_t v = GetU24(b, at);
    return (b[at + 2] & 0x80) ? v - 0x1000000 : v;
}
inline float GetF32(std::span<const uint8_t> b, size_t at) { return std::bit_cast<float>(GetLE(b, at, 4)); }
inline int32_t GetBE32(std::span<const uint8_t> b, size_t at)
{
    const uint32_t u = (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
    return static_cast<int32_t>(u);
}

} // namespace qx
