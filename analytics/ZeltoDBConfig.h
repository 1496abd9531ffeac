#pragma once
// The game's analytics configuration. Each operation changes only the object.
#include <string>

#include "analytics/ZeltoDBEnums.h"

namespace Quorvel::Analytics {

class ZeltoDBConfig {
public:
    // keyID and keySecret stored trimmed (Unicode white space); a non-empty
    // endPoint less one trailing "/".
    ZeltoDBConfig(const std::string& keyID, const std::string& keySecret,
                  const std::string& endPoint);

    void SetEndPoint(const std::string& url);        // empty stores empty
    void SetABTestEndPoint(const std::string& url);  // empty is ignored
    void SetClientVersion(const std::string& version) { clientVersion = version; }
    void SetDeviceID(const std::string& id) { deviceID = id; }
    void SetChannel(const std::string& value) { channel = value; }
    void OAIDEnable(ZeltoOaidConfigType type, const std::string& dataOrName);

    std::string keyID;
    std::string keySecret;  // never logged
    std::string endPoint;
    std::string deviceID;
    bool oaidEnable = false;
    ZeltoOaidConfigType oaidType = ZeltoOaidConfigType::CertData;
    std::string oaidData;
    std::string channel;
    std::string abTestEndPoint;
    std::string clientVersion;
};

// `url` less one trailing "/" ("a//" gives "a/").
std::string WithoutTrailingSlash(const std::string& url);

}  // namespace Quorvel::Analytics
