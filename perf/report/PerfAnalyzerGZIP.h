#pragma once
// gzip compression of the analyzer's report bodies, sync files and
// screenshots. Every failure is a GzipError carrying the failure's text.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Quorvel::Perf {

class PerfAnalyzerGZIP {
public:
    static constexpr std::size_t DefaultMaxOutput = 256u * 1024 * 1024;

    // One gzip member (RFC 1952, zlib's default level) of the first `size`
    // bytes of `data`, exactly as long as it is.
    static std::vector<std::uint8_t> GZipBytes(std::span<const std::uint8_t> data, std::int32_t size);
    // The bytes of a gzip stream (members one after another). Its input is
    // outside input: output beyond `maxOutput` bytes, a truncated stream or
    // anything after it that is not a member is a GzipError.
    static std::vector<std::uint8_t> GzipDecompress(std::span<const std::uint8_t> data,
                                                    std::size_t maxOutput = DefaultMaxOutput);
};

}  // namespace Quorvel::Perf
