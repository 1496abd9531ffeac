/*
 * Takes gzip-packed screenshots from a multipart upload, inflates them under a size cap and stores
 * them as numbered files. Install ties the route to this object, so it must outlive the server's
 * request handling. The list of stored files also supplies the next number, which is why
 * numbering, writing and listing share one lock.
 */
#include "devserver/PerfImageBackend.h"

#include <cstdio>

#include "perf/report/PerfAnalyzerGZIP.h"
#include "perf/report/ReportErrors.h"
#include "platform/base/AtomicFile.h"

namespace devserver {
namespace {

// 64 MiB, handed to GzipDecompress as the bound on the inflated picture, which can be far larger
// than the upload.
constexpr std::size_t kMaxPictureBytes = 64u * 1024u * 1024u;

// Works on bytes: "a/b c" becomes "a_b_c", and a two-byte UTF-8 letter becomes two underscores.
// Replacing the slash keeps the name a single path component; the cut at 128 bytes keeps it short.
std::string SafeName(const std::string& name) {
    std::string out;
    for (char c : name.substr(0, 128)) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        out += keep ? c : '_';
    }
    return out;
}

// The message goes into the JSON text unescaped, so it must hold no quotes or backslashes.
void Refuse(httplib::Response& res, const std::string& message) {
    res.status = 400;
    res.set_content(R"({"code":400,"message":")" + message + R"("})", "application/json");
}

}  // namespace

PerfImageBackend::PerfImageBackend(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

void PerfImageBackend::Install(DevServer& server) {
    server.AddRouteWithoutBody("POST", "/1\\.0/report/upload_image",
                               [this, &server](const httplib::Request& req, httplib::Response& res) {
                                   Upload(server, req, res);
                               });
}

void PerfImageBackend::Upload(DevServer& server, const httplib::Request& req,
                              httplib::Response& res) {
    if (req.get_header_value("Authorization").empty())
        return Refuse(res, "no token");
    if (!req.has_file("image"))
        return Refuse(res, "no image part");
    const auto part = req.get_file_value("image");
    std::vector<std::uint8_t> jpg;
    try {
        jpg = Quorvel::Perf::PerfAnalyzerGZIP::GzipDecompress(
            {reinterpret_cast<const std::uint8_t*>(part.content.data()), part.content.size()},
            kMaxPictureBytes);
    } catch (const Quorvel::Perf::GzipError&) {
        return Refuse(res, "the image is not gzip");
    }
    std::filesystem::path file;
    {
        // Two uploads at once would otherwise see the same size and pick the same number.
        std::lock_guard lock(mutex_);
        char number[16];
        // The width is a minimum: 001 comes first, and 1000 simply takes four digits.
        std::snprintf(number, sizeof number, "%03zu", received_.size() + 1);
        file = folder_ / ("shot-" + std::string(number) + "-" + SafeName(part.filename) + ".jpg");
        platform::WriteFileAtomically(file, std::string(jpg.begin(), jpg.end()));
        // Reached only after a successful write, so a number whose write threw is used again.
        received_.push_back(file);
    }
    server.Note("perf screenshot \"" + SafeName(part.filename) + "\" " +
                std::to_string(jpg.size()) + " bytes -> " + file.string());
    res.set_content("\"ok\"", "application/json");
}

std::vector<std::filesystem::path> PerfImageBackend::Received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

}  // namespace devserver
