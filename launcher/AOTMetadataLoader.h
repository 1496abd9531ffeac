#pragma once
// Registers the supplementary metadata of the modules compiled ahead of time
// (AppConfig::AOTMetaAssemblies) with the interpreter, reading one file per
// module from the read-only assets folder. A file that cannot be read or
// registered after AppConfig::MaxRetryCount attempts is logged and skipped.
// Main thread; the waits resume in the frame.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/engine/Cancellation.h"
#include "platform/engine/Task.h"

namespace Quorvel::Launcher {

class AOTMetadataLoader {
public:
    // Every module in list order. Passes a cancellation on; otherwise ends
    // normally whatever happened to single files.
    static platform::Task<void> Load(platform::CancellationToken cancellationToken);
    // True when the module's metadata is registered.
    static platform::Task<bool> LoadSingleMetadata(std::string dllName,
                                                   platform::CancellationToken cancellationToken);
    // Registers the bytes in superset mode. Empty bytes count as missing. On
    // failure `error` holds the reason; on success it is cleared.
    static bool LoadMetadataBytes(std::string_view dllName, std::string_view bytes,
                                  std::string& error);

    // "<dllName>.bytes".
    static std::string GetMetadataFileName(std::string_view dllName);
    // "<read-only assets folder>/AOTDlls/<fileName>".
    static std::filesystem::path GetMetadataPath(std::string_view fileName);

private:
    // Mini-game build only: metadata cached by the host. Android: false.
    static bool TryLoadMiniGameCacheMetadata(std::string_view dllName, std::string_view fileName);
    // Mini-game build only. Android: nothing.
    static void CacheMiniGameMetadata(std::string_view fileName, std::string_view bytes);
};

}  // namespace Quorvel::Launcher
