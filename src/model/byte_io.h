// Little-endian field-by-field encoding and checked decoding of binary files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace qx {

// Appends little-endian fields to a byte buffer.
class ByteWriter {
public:
    void U8(uint8_t v) { bytes_.push_back(static_cast<std::byte>(v)); }
    void I16(int16_t v) { Raw(static_cast<uint16_t>(v)); }
    void I32(int32_t v) { Raw(static_cast<uint32_t>(v)); }
    void U32(uint32_t v) { Raw(v); }
    void F32(float v) { Raw(std::bit_cast<uint32_t>(v)); }
    void F64(double v) { Raw(std::bit_cast<uint64_t>(v)); }
    void Text(std::string_view s)
    {
        for (char c : s) U8(static_cast<uint8_t>(c));
    }
    void Zeros(size_t n) { bytes_.resize(bytes_.size() + n, std::byte{0}); }
    // Pads with zeros until the buffer holds size bytes.
    void PadTo(size_t size)
    {
        if (bytes_.size() < size) bytes_.resize(size, std::byte{0});
    }
    size_t Size() const { return bytes_.size(); }
    const std::vector<std::byte>& Bytes() const { return bytes_; }
    std::vector<std::byte> Take() { return std::move(bytes_); }
    void Reserve(size_t n) { bytes_.reserve(n); }

private:
    template <typename U> void Raw(U v)
    {
        std::byte b[sizeof(U)];
        for (size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<std::byte>((v >> (8 * i)) & 0xFFu);
        bytes_.insert(bytes_.end(), b, b + sizeof(U));
    }
    std::vector<std::byte> bytes_;
};

// Reads little-endian fields from a byte span. Every read reports whether the bytes were there;
// a failed read leaves the value untouched and the position unchanged.
class ByteReader {
public:
    explicit ByteReader(std::span<const std::byte> data) : data_(data) {}

    bool U8(uint8_t& v) { return Raw(v); }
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
        U r = 0;
        for (size_t i = 0; i < sizeof(U); ++i) r |= static_cast<U>(static_cast<U>(data_[pos_ + i]) << (8 * i));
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

} // namespace qx
