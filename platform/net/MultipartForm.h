#pragma once
// A multipart/form-data POST (RFC 7578) for HttpClient: file parts with a
// field name, a file name and the bytes, no content type of their own. The
// boundary is fresh and random and never occurs in the data; quotes, CR and
// LF in a name are percent-encoded (as browsers send them), so no name can
// end its header early. Any thread.
#include <string>
#include <vector>

#include "platform/net/HttpClient.h"

namespace platform {

struct FormFilePart {
    std::string fieldName;
    std::string fileName;
    std::string data;
};

// The request: `headers` first, then "Content-Type: multipart/form-data;
// boundary=..." (a caller's own Content-Type is replaced).
HttpRequest MultipartPost(std::string url, HeaderList headers,
                          const std::vector<FormFilePart>& parts);

}  // namespace platform
