// One save of a login record with 10 records held: the list is written as
// indented JSON, sealed (AES-256-GCM) and durably replaced (temp file,
// fsync, rename, folder fsync) on the local disk. It runs on the main
// thread at every login success, so its wall time is what a frame loses.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchFolder.h"
#include "host/android/CoreClasses.h"
#include "platform/base/AtomicFile.h"
#include "platform/base/Crypto.h"
#include "platform/engine/Player.h"
#include "sdk/account/LoginHistoryRecord.h"
#include "sdk/core/ZeltoSdk.h"

namespace {

namespace Core = Quorvel::Sdk::Core;
namespace Account = Quorvel::Sdk::Account;

std::string Base64Url(const std::string& bytes) {
    std::string text = platform::Base64Encode(bytes);
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text.substr(0, text.find('='));
}

// A realistic token: a JWT of a few hundred bytes and a refresh token.
Account::InnerTokenPtr TokenOf(int user, int generation) {
    const std::string payload = R"({"sub":"user-)" + std::to_string(user) +
                                R"(","login_category":9,"exp":4102444800,"iat":1700000000,)"
                                R"("iss":"gateway","aud":"bench-app","scope":"game"})";
    const std::string jwt = Base64Url(R"({"alg":"RS256","typ":"JWT","kid":"k1"})") + "." +
                            Base64Url(payload) + "." + Base64Url(platform::RandomBytes(256));
    return std::make_shared<Account::InnerToken>(
        jwt,
        "refresh-" + std::to_string(generation) + "-" + platform::ToHex(platform::RandomBytes(24)),
        7200);
}

Account::UserProfilePtr ProfileOf(int user) {
    auto profile = std::make_shared<Account::UserProfile>();
    profile->ID = "user-" + std::to_string(user);
    profile->DispalyName = "Player " + std::to_string(user);
    profile->Account = "1380000" + std::to_string(1000 + user);
    profile->PrivateInfo = std::make_shared<Account::UserPrivateInfo>();
    profile->PrivateInfo->Gender = "F";
    profile->PrivateInfo->Birthday = "2000-01-01";
    return profile;
}

class HistoryBench {
public:
    HistoryBench() : player_(Options()) {
        host::android::RegisterCoreClasses();
        auto& registry = Core::ModuleRegister::Service();
        registry.Register(std::make_shared<Core::InternalConfiguration>(
            std::make_shared<Core::ZeltoConfiguration>("bench-app",
                                                       Core::ServiceTarget::Mainland)));
        registry.Register(Core::ZeltoDataStorage::Service());
        history_.Initialize();
        for (int user = 0; user < 10; ++user)
            history_.SaveOrUpdateLoginRecord(TokenOf(user, 0), ProfileOf(user));
    }
    Account::LoginHistoryRecord& History() { return history_; }

private:
    platform::PlayerOptions Options() {
        platform::PlayerOptions options;
        options.dataFolder = folder_.Path() / "data";
        options.assetsFolder = folder_.Path() / "assets";
        return options;
    }

    BenchFolder folder_;
    platform::Player player_;
    Account::LoginHistoryRecord history_;
};

void BM_SaveOrUpdateLoginRecordOf10(benchmark::State& state) {
    HistoryBench bench;
    int generation = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // A new account each time, so the list stays at 10: the oldest goes.
        const int user = 10 + generation;
        auto token = TokenOf(user, generation++);
        auto profile = ProfileOf(user);
        state.ResumeTiming();
        bench.History().SaveOrUpdateLoginRecord(token, profile);
    }
    if (bench.History().GetLoginRecords().size() != 10)
        state.SkipWithError("the history does not hold 10 records");
}
BENCHMARK(BM_SaveOrUpdateLoginRecordOf10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The durable replace alone, for the same size: what the disk costs.
void BM_WriteFileAtomicallyOfTheSameSize(benchmark::State& state) {
    BenchFolder folder;
    const std::string content(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) platform::WriteFileAtomically(folder.Path() / "data" / "file", content);
}
BENCHMARK(BM_WriteFileAtomicallyOfTheSameSize)
    ->Arg(12 * 1024)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
