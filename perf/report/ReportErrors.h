#pragma once
// Errors of the analyzer's byte layer. Readers of the report format let the
// first two end their run.
#include <stdexcept>
#include <string>

namespace Quorvel::Perf {

// A read asked for more bytes than are readable.
class EndOfStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A count read from the data is beyond its limit.
class IndexOutOfRangeError : public std::out_of_range {
public:
    using std::out_of_range::out_of_range;
};

// A text to write is not valid UTF-8.
class EncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Bytes read as a text are not valid UTF-8.
class DecodingError : public EncodingError {
public:
    using EncodingError::EncodingError;
};

// Bytes that are not laid out as a report file (no marker, unknown type).
class ReportFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compression or decompression failed; carries the failure's own text.
class GzipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace Quorvel::Perf
