/*
 * Reads the identifier from its file and, when the content does not qualify, makes a new one and
 * tries to store it; a failed write costs only its persistence.
 */
#include "host/android/DeviceIdentifierFile.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/base/AtomicFile.h"
#include "platform/base/Crypto.h"
#include "platform/base/Text.h"

namespace host::android {
namespace {

// A GUID written with hyphens has 36 characters and fails on length; upper-case digits fail too,
// so either form is replaced by a new identifier.
bool IsIdentifier(const std::string& s) {
    if (s.size() != 32)
        return false;
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

}  // namespace

std::string LoadOrCreateDeviceIdentifier(const std::filesystem::path& file, std::string& error) {
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            const std::string id = platform::TrimAscii(text.str());
            if (IsIdentifier(id))
                return id;
        }
    }
    const std::string id = platform::NewGuidN();
    try {
        if (!file.parent_path().empty())
            std::filesystem::create_directories(file.parent_path());
        platform::WriteFileAtomically(file, id);
    } catch (const std::system_error& e) {
        // Failures of create_directories arrive here too, since filesystem_error derives from
        // system_error.
        error = e.what();
    }
    return id;
}

}  // namespace host::android
