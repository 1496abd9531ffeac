// Entry points called from another thread take effect at the next frame,
// in call order; on the main thread at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "sdk/account/ui/Alert.h"
#include "sdk/account/ui/Loader.h"
#include "sdk/account/ui/ToastUI.h"
#include "tests/sdk/account/ui/AccountUiFixture.h"

namespace {

using namespace Quorvel::Sdk::Account;

class AccountUiThreads : public accounttest::AccountUiFixture {
protected:
    std::vector<std::string> RootNames() {
        std::vector<std::string> names;
        for (const auto& root : P().Roots()) names.push_back(root->Name());
        return names;
    }
};

TEST_F(AccountUiThreads, CallsFromAWorkerRunAtTheNextFrameInCallOrder) {
    Loader loader;
    std::thread worker([&] {
        ToastUI().ShowFail("网络错误", 1.0f);
        loader.ShowIndicator();
        ZeltoUIToast::ShowWarning("请先绑定手机号", 1.0f);
        Alert::Show("提示", "内容", std::nullopt, std::nullopt);
        loader.HideIndicator();
        loader.ShowIndicator();
    });
    worker.join();
    EXPECT_TRUE(RootNames().empty());
    P().RunFrame(16);
    // The first indicator was destroyed by the hide (it leaves at the end of
    // the frame); the second show made a new one.
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"ZSDKToast", "ZeltoUIToast", "AlertView", "Loading"}));
    EXPECT_TRUE(loader.IsLoaded());
}

TEST_F(AccountUiThreads, CallsOnTheMainThreadRunAtOnce) {
    Loader loader;
    ToastUI().ShowSuccess("成功", 1.0f);
    loader.ShowIndicator();
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"ZSDKToast", "Loading"}));
}

TEST_F(AccountUiThreads, ACallWaitingForTheNextFrameOutlivesItsLoader) {
    {
        Loader loader;
        std::thread worker([&] { loader.ShowIndicator(); });
        worker.join();
    }
    P().RunFrame(16);
    EXPECT_EQ(RootNames(), (std::vector<std::string>{"Loading"}));
}

}  // namespace
