#pragma once
// The storage module: values as JSON texts in the platform kit's key-value
// store. No cache and no state of its own; every call goes to the kit on the
// calling thread.
#include <memory>
#include <optional>
#include <string>

#include "sdk/core/PlatformKit.h"
#include "sdk/core/Services.h"

namespace Quorvel::Sdk::Core {

class ZeltoDataStorage final : public IRegisterDataStorage {
public:
    static const std::shared_ptr<ZeltoDataStorage>& Service();  // created on first use

    // Storage on `kit` (the process's kit for Service()).
    explicit ZeltoDataStorage(IPlatformServiceKit& kit) : kit_(kit) {}

    std::string Identifier() const override { return ServiceIdentifier::DataStorage; }
    int Level() const override { return ModuleLevel::DataStorage; }
    // Logs "存储模块初始化成功".
    void Setup() override;

    bool HasKey(const std::string& key) override { return kit_.StorageHasKey(key); }
    void DeleteKey(const std::string& key) override { kit_.StorageDeleteKey(key); }
    void SetText(const std::string& key, const std::string& text) override {
        kit_.StorageSet(key, text);
    }
    std::optional<std::string> GetText(const std::string& key) override {
        return kit_.StorageGet(key, "");
    }

private:
    IPlatformServiceKit& kit_;
};

}  // namespace Quorvel::Sdk::Core
