#pragma once
// A growable little-endian writer and reader over one byte array: the
// encoding of every value of the analyzer's binary report format.
//
// Not thread-safe: a buffer belongs to one thread from its creation (or the
// pool's Allocate) to its Dispose.
//
// A buffer either owns its array or, made by Wrap or SetRawBuffer, is a view
// of the caller's array without a copy: the caller keeps that array alive
// until Dispose (or until the buffer is re-pointed or destroyed). Writes
// within its length land in the caller's array; a write that needs more room
// first copies the bytes into an array of the buffer's own, so the caller's
// array is never written past its end.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "perf/report/ReportErrors.h"
#include "platform/ui/Quaternion.h"
#include "platform/ui/Vector2.h"
#include "platform/ui/Vector3.h"
#include "platform/ui/Vector4.h"

namespace Quorvel::Perf {

class ByteBuffer {
public:
    static constexpr std::int32_t MaxStringLength = 1024;
    using DisposeCallback = std::function<void(ByteBuffer&)>;

    // A buffer without an array (as a moved-from one); the first write makes one.
    ByteBuffer() = default;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer() = default;

    // An owned, zero-filled array of `capacity` bytes; both indexes 0.
    static ByteBuffer Allocate(std::int32_t capacity);
    // A view of `data`: read index 0, write index = capacity = its length.
    static ByteBuffer Wrap(std::span<std::uint8_t> data);
    // Re-points this buffer as Wrap does (an owned array is freed).
    void SetRawBuffer(std::span<std::uint8_t> data);
    void SetOnDispose(DisposeCallback callback);

    // Fixed-size values are inline: they are the bulk of every record.
    void Write(std::uint8_t value) {
        EnsureCapacity(1);
        raw_[writeIndex_++] = value;
    }
    void Write(bool value) { Write(static_cast<std::uint8_t>(value ? 1 : 0)); }
    void Write(std::int16_t value) { Write(static_cast<std::uint16_t>(value)); }
    void Write(std::uint16_t value) {
        EnsureCapacity(2);
        Put<std::uint16_t>(value);
    }
    void Write(std::int32_t value) { Write(static_cast<std::uint32_t>(value)); }
    void Write(std::uint32_t value) {
        EnsureCapacity(4);
        Put<std::uint32_t>(value);
    }
    void Write(std::int64_t value) { Write(static_cast<std::uint64_t>(value)); }
    void Write(std::uint64_t value) {
        EnsureCapacity(8);
        Put<std::uint64_t>(value);
    }
    void Write(float value) { Write(std::bit_cast<std::uint32_t>(value)); }  // as an i32
    void Write(double value) { Write(std::bit_cast<std::uint64_t>(value)); }  // as an i64
    // A u16 count of UTF-8 bytes, then the bytes. An empty text, or one of
    // more than MaxStringLength bytes, is the count 0 alone. Throws
    // EncodingError for a text that is not valid UTF-8.
    void Write(std::string_view text);
    void Write(const char* text);  // null: a missing text, the count 0
    void Write(const std::string& text) { Write(std::string_view(text)); }
    void Write(platform::ui::Vector2 value);
    void Write(platform::ui::Vector3 value);
    void Write(platform::ui::Vector4 value);
    void Write(platform::ui::Quaternion value);
    // The bytes as they are.
    void Write(std::span<const std::uint8_t> bytes);
    // The other buffer's readable bytes; the other buffer is not changed.
    void Write(const ByteBuffer& other);

    // Each checks that enough bytes are readable (EndOfStreamError, nothing
    // consumed) and advances the read index.
    std::uint8_t ReadByte() {
        CheckLength(1);
        return raw_[readIndex_++];
    }
    bool ReadBoolean() { return ReadByte() != 0; }  // any non-zero byte is true
    std::int16_t ReadShort() { return static_cast<std::int16_t>(Get<std::uint16_t>()); }
    std::uint16_t ReadUShort() { return Get<std::uint16_t>(); }
    std::int32_t ReadInt() { return static_cast<std::int32_t>(Get<std::uint32_t>()); }
    std::uint32_t ReadUInt() { return Get<std::uint32_t>(); }
    std::int64_t ReadLong() { return static_cast<std::int64_t>(Get<std::uint64_t>()); }
    std::uint64_t ReadULong() { return Get<std::uint64_t>(); }
    float ReadFloat() { return std::bit_cast<float>(Get<std::uint32_t>()); }
    double ReadDouble() { return std::bit_cast<double>(Get<std::uint64_t>()); }
    // Count 0: "". Count above MaxStringLength: IndexOutOfRangeError with
    // the two count bytes consumed. Bytes that are not UTF-8: DecodingError,
    // the text's bytes not consumed.
    std::string ReadString();
    platform::ui::Vector2 ReadVector2();
    platform::ui::Vector3 ReadVector3();
    platform::ui::Vector4 ReadVector4();
    platform::ui::Quaternion ReadQuaternion();
    // Copies min(destination size, readable bytes) bytes and advances the
    // read index by that number; returns it. Never fails for lack of data.
    std::int32_t Read(std::span<std::uint8_t> destination);

    std::int32_t ReadIndex() const { return readIndex_; }
    std::int32_t WriteIndex() const { return writeIndex_; }
    // The whole array (capacity bytes), empty for a buffer without one.
    std::span<const std::uint8_t> RawBuffer() const {
        return {raw_, static_cast<std::size_t>(maxCapacity_)};
    }
    std::int32_t ReadableLength() const { return writeIndex_ - readIndex_; }
    std::int32_t WritableLength() const { return maxCapacity_ - writeIndex_; }
    bool IsWrap() const { return isWrap_; }
    // False only for a buffer without an array (default-made or moved from).
    bool HasArray() const { return raw_ != nullptr || isWrap_; }

    // Both indexes 0; content and capacity stay.
    void Reset();
    // Takes the callback, sets both indexes to 0, then calls the callback
    // with this buffer. A second Dispose only resets the indexes.
    void Dispose();

private:
    // Makes room for n more bytes (see Grow).
    void EnsureCapacity(std::size_t n) {
        if (static_cast<std::size_t>(maxCapacity_ - writeIndex_) < n) {
            Grow(n);
        }
    }
    // New capacity max(writeIndex + n, 2 x capacity), content kept.
    void Grow(std::size_t n);
    void CheckLength(std::int32_t n) const {
        if (writeIndex_ - readIndex_ < n) {
            ThrowEndOfStream(n);
        }
    }
    [[noreturn]] void ThrowEndOfStream(std::int32_t n) const;

    // Little-endian, byte by byte, at the write index (room already made).
    template <typename U>
    void Put(U value) {
        std::uint8_t* p = raw_ + writeIndex_;
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            p[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        writeIndex_ += static_cast<std::int32_t>(sizeof(U));
    }
    // Little-endian at the read index, once CheckLength let it.
    template <typename U>
    U Get() {
        CheckLength(static_cast<std::int32_t>(sizeof(U)));
        const std::uint8_t* p = raw_ + readIndex_;
        readIndex_ += static_cast<std::int32_t>(sizeof(U));
        U value = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) {
            value = static_cast<U>(value | static_cast<U>(static_cast<U>(p[i]) << (8 * i)));
        }
        return value;
    }

    // All fields: the buffer's owning thread.
    bool isWrap_ = false;
    std::int32_t readIndex_ = 0;
    std::int32_t writeIndex_ = 0;
    std::int32_t maxCapacity_ = 0;
    std::uint8_t* raw_ = nullptr;           // owned_ or the caller's array
    std::unique_ptr<std::uint8_t[]> owned_;  // null while wrapping
    std::unique_ptr<std::uint8_t[]> stringBuffer_;  // MaxStringLength bytes, made on first use
    DisposeCallback onDisposeCallBack_;
};

}  // namespace Quorvel::Perf
