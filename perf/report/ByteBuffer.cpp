/*
 * Lays values out in one byte array and reads them back, with a write index that appends and a
 * read index that follows it. A write first makes room, growing the array when needed, then
 * stores; a read first checks the span between the two indexes. All access goes through raw_,
 * which must be set again whenever the array behind it changes. Vectors ask for their whole size
 * up front, so running short leaves no half-written or half-consumed value.
 */
#include "perf/report/ByteBuffer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/base/Text.h"

namespace Quorvel::Perf {
namespace {

constexpr std::int64_t kMaxCapacity = std::numeric_limits<std::int32_t>::max();

// Refuses a size before it is narrowed, since the indexes and the capacity are 32-bit.
std::int32_t CheckedLength(std::size_t size) {
    if (size > static_cast<std::size_t>(kMaxCapacity)) {
        throw std::length_error("ByteBuffer: an array of more than 2147483647 bytes");
    }
    return static_cast<std::int32_t>(size);
}

}  // namespace

// The heap array stays in place when its owner moves, so the copied raw_ remains valid. The
// exchanges leave the source like a default-made buffer, whose next write grows from capacity 0.
ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : isWrap_(std::exchange(other.isWrap_, false)),
      readIndex_(std::exchange(other.readIndex_, 0)),
      writeIndex_(std::exchange(other.writeIndex_, 0)),
      maxCapacity_(std::exchange(other.maxCapacity_, 0)),
      raw_(std::exchange(other.raw_, nullptr)),
      owned_(std::move(other.owned_)),
      stringBuffer_(std::move(other.stringBuffer_)),
      onDisposeCallBack_(std::exchange(other.onDisposeCallBack_, nullptr)) {}

// The array owned so far is freed and the callback held so far is dropped without being called, so
// a buffer that must be handed back has to be disposed before it is assigned to.
ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept {
    if (this != &other) {
        isWrap_ = std::exchange(other.isWrap_, false);
        readIndex_ = std::exchange(other.readIndex_, 0);
        writeIndex_ = std::exchange(other.writeIndex_, 0);
        maxCapacity_ = std::exchange(other.maxCapacity_, 0);
        raw_ = std::exchange(other.raw_, nullptr);
        owned_ = std::move(other.owned_);
        stringBuffer_ = std::move(other.stringBuffer_);
        onDisposeCallBack_ = std::exchange(other.onDisposeCallBack_, nullptr);
    }
    return *this;
}

ByteBuffer ByteBuffer::Allocate(std::int32_t capacity) {
    if (capacity < 0) {
        throw std::length_error("ByteBuffer: negative capacity " + std::to_string(capacity));
    }
    ByteBuffer buffer;
    // The trailing parentheses zero the bytes. A capacity of 0 still yields a non-null pointer, so
    // HasArray is true for it.
    buffer.owned_.reset(new std::uint8_t[static_cast<std::size_t>(capacity)]());
    buffer.raw_ = buffer.owned_.get();
    buffer.maxCapacity_ = capacity;
    return buffer;
}

ByteBuffer ByteBuffer::Wrap(std::span<std::uint8_t> data) {
    ByteBuffer buffer;
    buffer.SetRawBuffer(data);
    return buffer;
}

void ByteBuffer::SetRawBuffer(std::span<std::uint8_t> data) {
    // Checked before anything changes, so a refused length leaves the buffer as it was.
    const std::int32_t length = CheckedLength(data.size());
    owned_.reset();
    isWrap_ = true;
    readIndex_ = 0;
    raw_ = data.data();
    // The caller's bytes count as written and can be read at once; writing over them from the
    // start takes a Reset first.
    writeIndex_ = length;
    maxCapacity_ = length;
}

void ByteBuffer::SetOnDispose(DisposeCallback callback) {
    onDisposeCallBack_ = std::move(callback);
}

// Write index 10, capacity 16 and n 20 give needed 30 and, by doubling, a capacity of 32. isWrap_
// is left alone, so a view that grew still answers true to IsWrap.
void ByteBuffer::Grow(std::size_t n) {
    const std::int64_t needed = static_cast<std::int64_t>(writeIndex_) + CheckedLength(n);
    if (needed > kMaxCapacity) {
        throw std::length_error("ByteBuffer: more than 2147483647 bytes");
    }
    const std::int64_t capacity =
        std::min(std::max(needed, 2 * static_cast<std::int64_t>(maxCapacity_)), kMaxCapacity);
    // Allocated before any field changes, so a failed allocation leaves the buffer intact.
    std::unique_ptr<std::uint8_t[]> grown(new std::uint8_t[static_cast<std::size_t>(capacity)]());
    if (maxCapacity_ > 0) {
        std::memcpy(grown.get(), raw_, static_cast<std::size_t>(maxCapacity_));
    }
    owned_ = std::move(grown);
    raw_ = owned_.get();
    maxCapacity_ = static_cast<std::int32_t>(capacity);
}

void ByteBuffer::Write(std::string_view text) {
    if (text.empty()) {
        Write(static_cast<std::uint16_t>(0));
        return;
    }
    // Checked ahead of the length, so an invalid text throws even when it is too long to be
    // stored.
    if (!platform::IsValidUtf8(text)) {
        throw EncodingError("ByteBuffer: the text to write is not valid UTF-8");
    }
    if (text.size() > static_cast<std::size_t>(MaxStringLength)) {
        Write(static_cast<std::uint16_t>(0));
        return;
    }
    if (!stringBuffer_) {
        stringBuffer_.reset(new std::uint8_t[MaxStringLength]);
    }
    // The text may lie in this buffer's own array, which EnsureCapacity can free, so it is put
    // aside first. "abc" then takes 5 bytes: 3, 0 and the three characters.
    std::memcpy(stringBuffer_.get(), text.data(), text.size());
    EnsureCapacity(2 + text.size());
    Put<std::uint16_t>(static_cast<std::uint16_t>(text.size()));
    std::memcpy(raw_ + writeIndex_, stringBuffer_.get(), text.size());
    writeIndex_ += static_cast<std::int32_t>(text.size());
}

void ByteBuffer::Write(const char* text) {
    Write(text ? std::string_view(text) : std::string_view());
}

void ByteBuffer::Write(platform::ui::Vector2 value) {
    EnsureCapacity(8);
    Put<std::uint32_t>(std::bit_cast<std::uint32_t>(value.x));
    Put<std::uint32_t>(std::bit_cast<std::uint32_t>(value.y));
}

void ByteBuffer::Write(platform::ui::Vector3 value) {
    EnsureCapacity(12);
    Put<std::uint32_t>(std::bit_cast<std::uint32_t>(value.x));
    Put<std::uint32_t>(std::bit_cast<std::uint32_t>(value.y));
    Put<std::uint32_t>(std::bit_cast<std::uint32_t>(value.z));
}

void ByteBuffer::Write(platform::ui::Vector4 value) {
    EnsureCapacity(16);
    Put<std::uint32_t>(std::bit_cast<std::uint32_t>(value.x));
    Put<std::uint32_t>(std::bit_cast<std::uint32_t>(value.y));
    Put<std::uint32_t>(std::bit_cast<std::uint32_t>(value.z));
    Put<std::uint32_t>(std::bit_cast<std::uint32_t>(value.w));
}

void ByteBuffer::Write(platform::ui::Quaternion value) {
    Write(platform::ui::Vector4{value.x, value.y, value.z, value.w});
}

void ByteBuffer::Write(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return;
    }
    // The bytes may lie in this buffer's own array, which growing replaces.
    const std::uint8_t* source = bytes.data();
    // std::less orders pointers into unrelated arrays too, where a plain < gives no dependable
    // answer.
    const bool inside = raw_ != nullptr && !std::less<const std::uint8_t*>{}(source, raw_) &&
                        std::less<const std::uint8_t*>{}(source, raw_ + maxCapacity_);
    const std::ptrdiff_t offset = inside ? source - raw_ : 0;
    EnsureCapacity(bytes.size());
    if (inside) {
        source = raw_ + offset;
    }
    // memmove, because source and target may overlap when the bytes come from this array.
    std::memmove(raw_ + writeIndex_, source, bytes.size());
    writeIndex_ += static_cast<std::int32_t>(bytes.size());
}

// The other buffer may be this one: the span overload then finds the bytes inside the array and
// follows them through a growth.
void ByteBuffer::Write(const ByteBuffer& other) {
    if (other.ReadableLength() <= 0) {
        return;
    }
    Write(std::span<const std::uint8_t>(other.raw_ + other.readIndex_,
                                        static_cast<std::size_t>(other.ReadableLength())));
}

void ByteBuffer::ThrowEndOfStream(std::int32_t n) const {
    throw EndOfStreamError("raw buffer out of range current readable length=" +
                           std::to_string(writeIndex_ - readIndex_) + ",ready length=" +
                           std::to_string(n));
}

std::string ByteBuffer::ReadString() {
    const std::uint16_t count = ReadUShort();
    if (count == 0) {
        return {};
    }
    if (count > MaxStringLength) {
        throw IndexOutOfRangeError("ByteBuffer.ReadString() too long: " + std::to_string(count) +
                                   ". Limit: " + std::to_string(MaxStringLength));
    }
    // The count is already consumed, so running short here leaves the read index just past it.
    CheckLength(count);
    const std::string_view bytes(reinterpret_cast<const char*>(raw_ + readIndex_), count);
    if (!platform::IsValidUtf8(bytes)) {
        throw DecodingError("ByteBuffer.ReadString(): the bytes are not valid UTF-8");
    }
    readIndex_ += count;
    return std::string(bytes);
}

platform::ui::Vector2 ByteBuffer::ReadVector2() {
    CheckLength(8);
    const float x = ReadFloat();
    const float y = ReadFloat();
    return {x, y};
}

platform::ui::Vector3 ByteBuffer::ReadVector3() {
    CheckLength(12);
    const float x = ReadFloat();
    const float y = ReadFloat();
    const float z = ReadFloat();
    return {x, y, z};
}

platform::ui::Vector4 ByteBuffer::ReadVector4() {
    CheckLength(16);
    const float x = ReadFloat();
    const float y = ReadFloat();
    const float z = ReadFloat();
    const float w = ReadFloat();
    return {x, y, z, w};
}

platform::ui::Quaternion ByteBuffer::ReadQuaternion() {
    const platform::ui::Vector4 v = ReadVector4();
    return {v.x, v.y, v.z, v.w};
}

std::int32_t ByteBuffer::Read(std::span<std::uint8_t> destination) {
    const std::int32_t count = static_cast<std::int32_t>(
        std::min<std::size_t>(destination.size(), static_cast<std::size_t>(ReadableLength())));
    if (count > 0) {
        std::memcpy(destination.data(), raw_ + readIndex_, static_cast<std::size_t>(count));
        readIndex_ += count;
    }
    return count;
}

void ByteBuffer::Reset() {
    readIndex_ = 0;
    writeIndex_ = 0;
}

void ByteBuffer::Dispose() {
    // Moved out first, because the callback may move this buffer elsewhere, as the pool's Recycle
    // does, and must not be destroyed while it runs. With the member empty, a second Dispose finds
    // nothing to call.
    DisposeCallback callback = std::move(onDisposeCallBack_);
    readIndex_ = 0;
    writeIndex_ = 0;
    onDisposeCallBack_ = nullptr;
    if (callback) {
        callback(*this);
    }
}

}  // namespace Quorvel::Perf
