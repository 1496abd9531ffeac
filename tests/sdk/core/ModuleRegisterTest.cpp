/*
 * Checks how SDK modules are registered, ordered and set up, first on the registry alone and then
 * through ZeltoInitializer::Start. Fake modules append their identifier to a journal when they are
 * set up, so the journal is the observed order, and a probe on the initialize notification
 * captures what the journal held when it was posted. Registration has to come before set-up:
 * modules are collected first, then run from the highest level down. The later tests cover a
 * throwing set-up, repeated starts, the built-in agreement service and the core modules' own
 * registration.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/core/ZeltoSdk.h"
#include "tests/support/sdk/SdkFixture.h"

namespace {

using namespace Quorvel::Sdk::Core;

// A module that records its set-up in a shared journal.
class FakeModule : public IZeltoModule {
public:
    // The journal is kept by reference, so it has to live at least as long as a set-up of this
    // module can still run.
    FakeModule(std::string id, int level, std::vector<std::string>& journal,
               std::function<void()> onSetup = {})
        : id_(std::move(id)), level_(level), journal_(journal), onSetup_(std::move(onSetup)) {}
    std::string Identifier() const override { return id_; }
    int Level() const override { return level_; }
    void Setup() override {
        // Written before the hook runs, so a module whose hook throws still shows up in the
        // journal as attempted.
        journal_.push_back(id_);
        if (onSetup_)
            onSetup_();
    }

private:
    std::string id_;
    int level_;
    std::vector<std::string>& journal_;
    std::function<void()> onSetup_;
};

// Stands for an integrated privacy module by taking the agreement service's identifier. Its terms
// address differs from the one in Config, so the two sources cannot be confused.
class FakeAgreement final : public IRegisterAgreementService {
public:
    std::string Identifier() const override { return ServiceIdentifier::AgreementService; }
    int Level() const override { return ModuleLevel::AgreementService; }
    void Setup() override {}
    std::string GetTermsOfUseURL() override { return "privacy-module"; }
    std::string GetPrivacyProtocolURL() override { return ""; }
    std::string GetChildProtocolURL() override { return ""; }
};

// Counts the posts of "quorvel.sdk.initialize" and what was set up by then.
struct InitializeProbe {
    // The callback holds this and the journal by reference, so a probe must stay where it was
    // built and be created before the set-up it observes.
    explicit InitializeProbe(const std::vector<std::string>& journal) {
        NotificationCenter::Default().AddObserver(observer, NotificationSdkKeys::Initialize,
                                                  [this, &journal] {
                                                      ++posts;
                                                      // A copy taken at the moment of the post; modules
                                                      // set up afterwards would be missing from it.
                                                      setUpAtPost = journal;
                                                  });
    }
    int posts = 0;
    std::vector<std::string> setUpAtPost;
    // Declared last and therefore destroyed first, ahead of the vector that the callback writes.
    NotificationObserver observer;
};

// Sets the terms address and leaves the privacy and child addresses unset, which the fallback test
// relies on for its two "not configured" lines.
std::shared_ptr<ZeltoConfiguration> Config(const std::string& appId) {
    auto config = std::make_shared<ZeltoConfiguration>(appId, ServiceTarget::Mainland);
    config->TempTermsOfUseURL = "https://example.test/terms";
    return config;
}

TEST(ModuleRegisterTest, SetsUpByDescendingLevelStableForEqualLevelsThenPostsOnce) {
    std::vector<std::string> journal;
    InitializeProbe probe(journal);
    auto& registry = ModuleRegister::Service();
    // Level 999 puts b first and 500 puts e second; a, c and f share 100 and keep the order in
    // which they were registered; d with 0 comes last. An unstable sort could shuffle the three
    // equals.
    for (auto [id, level] : std::vector<std::pair<std::string, int>>{
             {"a", 100}, {"b", 999}, {"c", 100}, {"d", 0}, {"e", 500}, {"f", 100}}) {
        registry.Register(std::make_shared<FakeModule>(id, level, journal));
    }

    registry.Setup();

    EXPECT_EQ(journal, (std::vector<std::string>{"b", "e", "a", "c", "f", "d"}));
    EXPECT_TRUE(registry.SetupDone());
    EXPECT_EQ(probe.posts, 1);
    // Equality with the full journal proves that the post follows the last set-up and not the
    // first.
    EXPECT_EQ(probe.setUpAtPost, journal);

    // Once set-up is done, a further call neither runs a module again nor posts again.
    registry.Setup();
    EXPECT_EQ(journal.size(), 6u);
    EXPECT_EQ(probe.posts, 1);
}

TEST(ModuleRegisterTest, FirstRegistrationWinsAndEmptyIdentifiersAreDropped) {
    std::vector<std::string> journal;
    auto& registry = ModuleRegister::Service();
    auto first = std::make_shared<FakeModule>("x", 1, journal);
    registry.Register(first);
    // Same identifier, higher level: the level does not decide, the earlier registration stays.
    // Both would write "x" to the journal, so the pointer comparison below is what tells them
    // apart.
    registry.Register(std::make_shared<FakeModule>("x", 2, journal));
    registry.Register(std::make_shared<FakeModule>("", 3, journal));
    // A null module is ignored without an exception, like the empty identifier above.
    registry.Register(nullptr);

    EXPECT_EQ(registry.Get("x"), first);
    EXPECT_EQ(registry.Get(""), nullptr);
    EXPECT_EQ(registry.Get("X"), nullptr);  // case-sensitive
    EXPECT_EQ(registry.Modules().size(), 1u);
    registry.Setup();
    EXPECT_EQ(journal, (std::vector<std::string>{"x"}));
}

TEST(ModuleRegisterTest, GetCastsToTheServiceInterfaceOrGivesNull) {
    std::vector<std::string> journal;
    auto& registry = ModuleRegister::Service();
    // A FakeModule under the storage identifier that does not implement the storage interface: the
    // untyped Get finds it, while the typed one fails its cast and gives null. The network lookup
    // gives null for the other reason, that nothing is registered.
    registry.Register(std::make_shared<FakeModule>(ServiceIdentifier::DataStorage, 910, journal));
    EXPECT_NE(registry.Get(ServiceIdentifier::DataStorage), nullptr);
    EXPECT_EQ(registry.Get<IRegisterDataStorage>(ServiceIdentifier::DataStorage), nullptr);
    EXPECT_EQ(registry.Get<IRegisterNetwork>(ServiceIdentifier::Network), nullptr);

    registry.UnRegister(std::string(ServiceIdentifier::DataStorage));
    // An empty identifier is accepted and removes nothing.
    registry.UnRegister("");
    EXPECT_EQ(registry.Get(ServiceIdentifier::DataStorage), nullptr);
}

class ZeltoInitializerTest : public testsupport::SdkFixture {
protected:
    std::vector<std::string> journal_;
};

// Registered as late, flaky, early but run by level as 950, 600, 0. The exception stops the run at
// flaky, so late is not reached in the first start.
TEST_F(ZeltoInitializerTest, ThrowingSetupReachesTheGamePostsNothingAndALaterStartRerunsAll) {
    InitializeProbe probe(journal_);
    int calls = 0;
    auto& registry = ModuleRegister::Service();
    registry.Register(std::make_shared<FakeModule>("late", 0, journal_));
    registry.Register(std::make_shared<FakeModule>("flaky", 600, journal_, [&] {
        // Throws on the first run and passes from the second on, so one module serves both starts.
        if (++calls == 1)
            throw std::runtime_error("flaky set-up");
    }));
    registry.Register(std::make_shared<FakeModule>("early", 950, journal_));

    EXPECT_THROW(ZeltoInitializer::Start(Config("app")), std::runtime_error);
    EXPECT_EQ(journal_, (std::vector<std::string>{"early", "flaky"}));
    // The failed run must not count as done, or the second start below would skip the set-up
    // altogether.
    EXPECT_FALSE(registry.SetupDone());
    EXPECT_EQ(probe.posts, 0);

    ZeltoInitializer::Start(Config("app"));
    // The second run begins again at the top level instead of resuming at flaky, so early is set
    // up twice. A module's Setup has to cope with being repeated after another module failed.
    EXPECT_EQ(journal_, (std::vector<std::string>{"early", "flaky", "early", "flaky", "late"}));
    EXPECT_TRUE(registry.SetupDone());
    EXPECT_EQ(probe.posts, 1);
}

TEST_F(ZeltoInitializerTest, SecondStartChangesNothing) {
    InitializeProbe probe(journal_);
    ModuleRegister::Service().Register(std::make_shared<FakeModule>("m", 10, journal_));
    // The configuration service appears with Start; before that the identifier is free.
    EXPECT_EQ(ModuleRegister::Service().Get(ServiceIdentifier::Configuration), nullptr);

    auto first = Config("first");
    ZeltoInitializer::Start(first);
    // Ignored as a whole: the first configuration stays, m is not set up again and no second
    // notification is posted.
    ZeltoInitializer::Start(Config("second"));

    auto config =
        ModuleRegister::Service().Get<IRegisterConfiguration>(ServiceIdentifier::Configuration);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->AppID(), "first");
    first->AppID = "changed later";  // the object itself is kept, not a copy
    EXPECT_EQ(config->AppID(), "changed later");
    EXPECT_EQ(journal_, (std::vector<std::string>{"m"}));
    EXPECT_EQ(probe.posts, 1);
}

TEST_F(ZeltoInitializerTest, FallbackAgreementServiceWithTheTemporaryAddressesWhenNoPrivacyModule) {
    // Turned on ahead of Start, because the lines checked below are written during it and would
    // otherwise be filtered.
    ZeltoInitializer::SetDebugLog(true);
    ZeltoInitializer::Start(Config("app"));

    auto agreement = ModuleRegister::Service().Get<IRegisterAgreementService>(
        ServiceIdentifier::AgreementService);
    // The cast proves that the built-in class fills the slot, which the address alone would not
    // show.
    ASSERT_NE(std::dynamic_pointer_cast<InnerAgreementService>(agreement), nullptr);
    EXPECT_EQ(agreement->GetTermsOfUseURL(), "https://example.test/terms");
    EXPECT_EQ(agreement->GetPrivacyProtocolURL(), "");
    const auto lines = CoreLines();
    // In order: the configuration module is ready, the built-in agreement service is used for lack
    // of the privacy module, then one line for each address not configured. The terms address is
    // set by Config and so has no line.
    const std::vector<std::string> expected = {"配置模块初始化成功",
                                               "未集成 ZeltoPrivacy 模块，使用内置临时协议服务。",
                                               "未配置 TempPrivacyProtocolURL 地址，请检查。",
                                               "未配置 TempChildProtocolURL 地址，请检查。"};
    // The set-up lines come first; the server-configuration fetch follows them.
    ASSERT_GE(lines.size(), expected.size());
    // Compares the leading lines alone, since the number of lines after them is not fixed.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
}

// Three different addresses, so that two getters with swapped sources would fail.
TEST_F(ZeltoInitializerTest, EachTemporaryAddressReachesItsOwnGetter) {
    ZeltoInitializer::SetDebugLog(true);
    auto config = Config("app");
    config->TempPrivacyProtocolURL = "https://example.test/privacy";
    config->TempChildProtocolURL = "https://example.test/child";
    ZeltoInitializer::Start(config);

    auto agreement = ModuleRegister::Service().Get<IRegisterAgreementService>(
        ServiceIdentifier::AgreementService);
    ASSERT_NE(agreement, nullptr);
    EXPECT_EQ(agreement->GetTermsOfUseURL(), "https://example.test/terms");
    EXPECT_EQ(agreement->GetPrivacyProtocolURL(), "https://example.test/privacy");
    EXPECT_EQ(agreement->GetChildProtocolURL(), "https://example.test/child");
    // With all three addresses given, no "not configured" line may appear. The line about the
    // missing privacy module starts differently and does not match this text.
    for (const auto& line : CoreLines())
        EXPECT_EQ(line.find("未配置 "), std::string::npos) << line;
}

// Start comes after the module's registration and must leave the taken identifier alone, so the
// fallback is not put in its place.
TEST_F(ZeltoInitializerTest, PrivacyModuleKeepsTheAgreementIdentifier) {
    auto privacy = std::make_shared<FakeAgreement>();
    ModuleRegister::Service().Register(privacy);
    ZeltoInitializer::Start(Config("app"));
    EXPECT_EQ(ModuleRegister::Service().Get(ServiceIdentifier::AgreementService), privacy);
}

TEST_F(ZeltoInitializerTest, ModulesFindEveryIntegratedModuleInSetupWhateverTheLevel) {
    std::shared_ptr<IZeltoModule> foundLow, foundConfiguration;
    auto& registry = ModuleRegister::Service();
    // At level 900 this runs before low has been set up. It still finds it, because lookups depend
    // on registration alone; a module found this way may not be ready for use yet.
    registry.Register(std::make_shared<FakeModule>("high", 900, journal_, [&] {
        foundLow = registry.Get("low");
        foundConfiguration = registry.Get(ServiceIdentifier::Configuration);
    }));
    registry.Register(std::make_shared<FakeModule>("low", 0, journal_));

    ZeltoInitializer::Start(Config("app"));

    EXPECT_NE(foundLow, nullptr);
    EXPECT_NE(foundConfiguration, nullptr);
}

// The core hook and another module's hook, in either order, give one set-up order.
class CoreRegistrationOrderTest : public testsupport::SdkFixture,
                                  public ::testing::WithParamInterface<bool> {};

// Registers the core modules with one foreign module before or after them, then checks their
// identifiers, their levels and the start of the log.
TEST_P(CoreRegistrationOrderTest, CoreModulesRegisterAndSetUpByLevel) {
    std::vector<std::string> journal;
    auto registerOther = [&] {
        // Level 110 lies below all four core modules, so this module is set up after them
        // whichever was registered first.
        ModuleRegister::Service().Register(
            std::make_shared<FakeModule>("quorvel.sdk.internal.account.service", 110, journal));
    };
    if (GetParam())
        registerOther();
    RegisterCoreModules();
    if (!GetParam())
        registerOther();
    ZeltoInitializer::SetDebugLog(true);

    std::vector<std::string> core;
    // Read before Start. The expected list has levels 910, 800, 980, 900, so Modules() is not
    // sorted by level at this point. The foreign module is left out because its place depends on
    // the parameter.
    for (const auto& m : ModuleRegister::Service().Modules()) {
        if (m->Identifier() != "quorvel.sdk.internal.account.service")
            core.push_back(m->Identifier());
    }
    EXPECT_EQ(core, (std::vector<std::string>{
                        ServiceIdentifier::DataStorage, ServiceIdentifier::NativePlatformInfo,
                        ServiceIdentifier::Localization, ServiceIdentifier::Network}));
    EXPECT_EQ(ModuleRegister::Service().Get(ServiceIdentifier::DataStorage)->Level(), 910);
    EXPECT_EQ(ModuleRegister::Service().Get(ServiceIdentifier::NativePlatformInfo)->Level(), 800);
    EXPECT_EQ(ModuleRegister::Service().Get(ServiceIdentifier::Localization)->Level(), 980);
    EXPECT_EQ(ModuleRegister::Service().Get(ServiceIdentifier::Network)->Level(), 900);

    ZeltoInitializer::Start(Config("app"));

    const auto lines = CoreLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "配置模块初始化成功");
    // Localization has the higher level, 980 against 910, yet the storage line comes directly
    // after the configuration line: localization's set-up is not expected to log in between.
    EXPECT_EQ(lines[1], "存储模块初始化成功");
    EXPECT_EQ(journal, (std::vector<std::string>{"quorvel.sdk.internal.account.service"}));
}

// Bool() yields false and true: the foreign module is registered after the core modules, then
// before them.
INSTANTIATE_TEST_SUITE_P(EitherOrder, CoreRegistrationOrderTest, ::testing::Bool());

}  // namespace
