/*
 * Loads a UI resource by path and turns both a null result and a std::exception into one logged
 * error and a null return for the caller to check.
 */
#include "sdk/account/ui/ViewLoader.h"

#include "sdk/account/Logger.h"

namespace Quorvel::Sdk::Account {

void LogViewError(const std::string& text) {
    Logger::Error(text);
}

std::shared_ptr<const platform::ui::UIResource> LoadView(const char* path) {
    try {
        if (auto resource = platform::ui::UIResource::Load(path))
            return resource;
        LogViewError(std::string("UI resource \"") + path + "\" is missing");
    } catch (const std::exception& e) {
        LogViewError(e.what());
    }
    return nullptr;
}

}  // namespace Quorvel::Sdk::Account
