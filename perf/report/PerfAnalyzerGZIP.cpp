/*
 * Compresses a byte range into one gzip member and expands gzip data again, through zlib's
 * streaming calls. Small owner classes hold the zlib state and release it in their destructors, so
 * a throw from inside a loop does not leak it. Both entry points run inside AsGzipError, and calls
 * share no state.
 */
#include "perf/report/PerfAnalyzerGZIP.h"

#include <zlib.h>

#include <algorithm>
#include <exception>
#include <string>

#include "perf/report/ReportErrors.h"

namespace Quorvel::Perf {
namespace {

// 15 is zlib's largest window (32 KB); adding 16 selects the gzip header and trailer, so the
// inflater rejects plain zlib data.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kReadChunk = 4096;

std::string ZlibText(const z_stream& stream, int code) {
    // msg can be null, for instance after a failed init, and zError then supplies a text for the
    // code.
    return stream.msg ? stream.msg : zError(code);
}

// Any failure of `run` reaches the caller as a GzipError with its text.
template <typename Run>
std::vector<std::uint8_t> AsGzipError(Run run) {
    try {
        return run();
    } catch (const GzipError&) {
        // Must come before the general handler, so that a GzipError is passed on as it is.
        throw;
    } catch (const std::exception& e) {
        throw GzipError(e.what());
    }
}

// Not copyable, because two objects would end the same zlib state. If the constructor throws, the
// destructor does not run.
class Deflater {
public:
    Deflater() {
        const int code = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits,
                                      kMemoryLevel, Z_DEFAULT_STRATEGY);
        if (code != Z_OK) {
            throw GzipError(ZlibText(stream_, code));
        }
    }
    ~Deflater() { deflateEnd(&stream_); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    z_stream& Stream() { return stream_; }

private:
    // Zeroed allocator fields make zlib use its own allocator; they must be set before init.
    z_stream stream_{};
};

class Inflater {
public:
    Inflater() {
        const int code = inflateInit2(&stream_, kGzipWindowBits);
        if (code != Z_OK) {
            throw GzipError(ZlibText(stream_, code));
        }
    }
    ~Inflater() { inflateEnd(&stream_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& Stream() { return stream_; }

private:
    z_stream stream_{};
};

}  // namespace

std::vector<std::uint8_t> PerfAnalyzerGZIP::GZipBytes(std::span<const std::uint8_t> data,
                                                      std::int32_t size) {
    return AsGzipError([&] {
        // Size 0 passes and yields a valid member with no content.
        if (size < 0 || static_cast<std::size_t>(size) > data.size()) {
            throw GzipError("GZipBytes: size " + std::to_string(size) + " outside the " +
                            std::to_string(data.size()) + " bytes given");
        }
        Deflater deflater;
        z_stream& stream = deflater.Stream();
        std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(size)));
        stream.next_in = const_cast<Bytef*>(data.data());
        stream.avail_in = static_cast<uInt>(size);
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        int code = Z_OK;
        while ((code = deflate(&stream, Z_FINISH)) == Z_OK || code == Z_BUF_ERROR) {
            // Free room without an end of stream means that growing the output would not help, so
            // the loop must stop.
            if (stream.avail_out != 0) {
                throw GzipError(ZlibText(stream, code));
            }
            const std::size_t used = out.size();
            out.resize(used * 2);
            // resize may move the array, so the pointer is taken afresh. A full 100 bytes become
            // 200, with writing resumed at 100.
            stream.next_out = out.data() + used;
            stream.avail_out = static_cast<uInt>(out.size() - used);
        }
        if (code != Z_STREAM_END) {
            throw GzipError(ZlibText(stream, code));
        }
        out.resize(stream.total_out);
        return out;
    });
}

std::vector<std::uint8_t> PerfAnalyzerGZIP::GzipDecompress(std::span<const std::uint8_t> data,
                                                           std::size_t maxOutput) {
    return AsGzipError([&] {
        Inflater inflater;
        z_stream& stream = inflater.Stream();
        std::vector<std::uint8_t> out;
        std::uint8_t chunk[kReadChunk];
        std::size_t offset = 0;
        bool ended = false;
        while (true) {
            // Refilled only once the last slice is used up, as unread input would otherwise be
            // lost.
            if (stream.avail_in == 0 && offset < data.size()) {
                const std::size_t take = std::min(kReadChunk, data.size() - offset);
                stream.next_in = const_cast<Bytef*>(data.data() + offset);
                stream.avail_in = static_cast<uInt>(take);
                offset += take;
            }
            // Checked after the refill, so no input here means the data is finished. If a member
            // ends at byte 4,096 of 5,000, the other 904 are already loaded.
            if (ended) {
                if (stream.avail_in == 0) {
                    break;
                }
                // Another member follows.
                const int reset = inflateReset(&stream);
                // The reset keeps next_in and avail_in, so the new member starts at the next
                // unread byte.
                if (reset != Z_OK) {
                    throw GzipError(ZlibText(stream, reset));
                }
                ended = false;
            }
            stream.next_out = chunk;
            stream.avail_out = sizeof chunk;
            const int code = inflate(&stream, Z_NO_FLUSH);
            if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
                throw GzipError(ZlibText(stream, code));
            }
            const std::size_t produced = sizeof chunk - stream.avail_out;
            // Subtracting cannot underflow, since this check runs before every insert. With a
            // limit of 10,000 and 8,192 held, 1,808 more bytes are allowed.
            if (produced > maxOutput - out.size()) {
                throw GzipError("gzip data inflates to more than " + std::to_string(maxOutput) +
                                " bytes");
            }
            out.insert(out.end(), chunk, chunk + produced);
            if (code == Z_STREAM_END) {
                ended = true;
            } else if (stream.avail_in == 0 && offset >= data.size() && stream.avail_out != 0) {
                break;  // all input read, the stream wants more
            }
        }
        // Empty input also ends here.
        if (!ended) {
            throw GzipError("gzip data ends before the end of its stream");
        }
        return out;
    });
}

}  // namespace Quorvel::Perf
