/*
 * Builds the whole POST in memory: MultipartPost first picks a boundary that no part contains,
 * then frames each part with it, and last sets the matching Content-Type header. The boundary has
 * to be settled first because both the body and the header repeat it.
 */
#include "platform/net/MultipartForm.h"

#include <algorithm>
#include <cctype>

#include "platform/base/Crypto.h"

namespace platform {
namespace {

std::string QuotedName(const std::string& name) {
    std::string out = "\"";
    for (char c : name) {
        switch (c) {
            case '"': out += "%22"; break;
            case '\r': out += "%0D"; break;
            case '\n': out += "%0A"; break;
            default: out += c;
        }
    }
    return out + "\"";
}

// kName is already lower case, so only the caller's side is folded. The sizes are compared first
// because std::equal takes its length from the first range.
bool IsContentType(const std::string& name) {
    static constexpr std::string_view kName = "content-type";
    return name.size() == kName.size() &&
           std::equal(name.begin(), name.end(), kName.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

}  // namespace

HttpRequest MultipartPost(std::string url, HeaderList headers,
                          const std::vector<FormFilePart>& parts) {
    std::string boundary;
    const auto occurs = [&](const std::string& b) {
        return std::any_of(parts.begin(), parts.end(), [&](const FormFilePart& p) {
            return p.data.find(b) != std::string::npos || p.fileName.find(b) != std::string::npos ||
                   p.fieldName.find(b) != std::string::npos;
        });
    };
    do {
        boundary = "----QuorvelFormBoundary" + ToHex(RandomBytes(16));
    } while (occurs(boundary));

    std::string body;
    for (const auto& part : parts) {
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + QuotedName(part.fieldName) +
                "; filename=" + QuotedName(part.fileName) + "\r\n\r\n";
        body += part.data;
        body += "\r\n";
    }
    // The closing delimiter carries two extra dashes; with no parts it is the entire body.
    body += "--" + boundary + "--\r\n";

    // Removing every spelling of the header first leaves exactly one Content-Type, the one that
    // names this boundary.
    std::erase_if(headers, [](const auto& h) { return IsContentType(h.first); });
    headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    HttpRequest request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    return request;
}

}  // namespace platform
