/*
 * Holds the stage names as plain text constants, with no logic and no check that stages come in
 * the order listed. An event that carries one of them as its stage takes the text into its JSON,
 * its log lines and the key of its daily limit. Changing a text therefore changes what is sent and
 * starts a new count for that stage.
 */
#pragma once
// Stage names of the launch trace. The boot records the first nine; the
// others are offered to the game logic. Any text is accepted as a stage.

namespace Quorvel::Launcher {

// Used without an instance. The constexpr members are implicitly inline, so the header can be
// included in many sources without a separate definition.
struct LaunchTraceStage {
    // As the stage of an event, this gives a limit key with "_launcher_start_" between app version
    // and type. Compare such constants as std::string or std::string_view, since == on two const
    // char* compares addresses.
    static constexpr const char* LauncherStart = "launcher_start";
    static constexpr const char* AssetInitialize = "asset_initialize";
    static constexpr const char* PackageInitialize = "package_initialize";
    static constexpr const char* RequestPackageVersion = "request_package_version";
    static constexpr const char* UpdateManifest = "update_manifest";
    static constexpr const char* LoadAotMetadata = "load_aot_metadata";
    static constexpr const char* DownloadHotfixDll = "download_hotfix_dll";
    static constexpr const char* LoadHotfixAssembly = "load_hotfix_assembly";
    static constexpr const char* InvokeGameEntry = "invoke_game_entry";
    static constexpr const char* LoadLoadingScene = "load_loading_scene";
    static constexpr const char* BusinessLoadingStart = "business_loading_start";
    static constexpr const char* LoadDefaultPackage = "load_default_package";
    static constexpr const char* LoadFont = "load_font";
    static constexpr const char* PreloadCreateRoleAssets = "preload_create_role_assets";
    static constexpr const char* InitLoadingTip = "init_loading_tip";
    static constexpr const char* LoadConfigFilelist = "load_config_filelist";
    static constexpr const char* ReadConfigCache = "read_config_cache";
    static constexpr const char* DownloadConfigZip = "download_config_zip";
    static constexpr const char* LoadConfigFiles = "load_config_files";
    static constexpr const char* BuildConfigTables = "build_config_tables";
    static constexpr const char* PlatformLogin = "platform_login";
    static constexpr const char* PostLoginData = "post_login_data";
    static constexpr const char* WaitAllReady = "wait_all_ready";
    static constexpr const char* PrepareJumpStage = "prepare_jump_stage";
    static constexpr const char* LoadCreateRoleView = "load_create_role_view";
    static constexpr const char* ShowCrossScene = "show_cross_scene";
    static constexpr const char* LoadCharacterTemplate = "load_character_template";
    static constexpr const char* WaitConfigReady = "wait_config_ready";
    static constexpr const char* LoadStage = "load_stage";
};

}  // namespace Quorvel::Launcher
