/*
 * Normalises the analytics settings on their way into the object: both keys lose surrounding white
 * space, and each address loses at most one closing slash.
 */
#include "analytics/ZeltoDBConfig.h"

#include "platform/base/Text.h"

namespace Quorvel::Analytics {

std::string WithoutTrailingSlash(const std::string& url) {
    if (!url.empty() && url.back() == '/')
        return url.substr(0, url.size() - 1);
    return url;
}

ZeltoDBConfig::ZeltoDBConfig(const std::string& keyIdText, const std::string& keySecretText,
                             const std::string& endPointText)
    : keyID(platform::TrimUnicodeWhiteSpace(keyIdText)),
      keySecret(platform::TrimUnicodeWhiteSpace(keySecretText)),
      endPoint(WithoutTrailingSlash(endPointText)) {}

void ZeltoDBConfig::SetEndPoint(const std::string& url) {
    endPoint = WithoutTrailingSlash(url);
}

// An earlier address survives an empty argument, whereas SetEndPoint would overwrite its own.
void ZeltoDBConfig::SetABTestEndPoint(const std::string& url) {
    if (!url.empty())
        abTestEndPoint = WithoutTrailingSlash(url);
}

// The type tells how the string is to be read, so both change together.
void ZeltoDBConfig::OAIDEnable(ZeltoOaidConfigType type, const std::string& dataOrName) {
    oaidType = type;
    oaidData = dataOrName;
    oaidEnable = true;
}

}  // namespace Quorvel::Analytics
