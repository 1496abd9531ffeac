#pragma once
// A Player on the manual clock with the account module's shipped UI
// resources as its resources root, the widget and account UI types
// registered, fixed font metrics and a 1920x1080 screen.
#include "sdk/account/ui/AccountUi.h"
#include "tests/support/ui/UiFixture.h"

#ifndef QUORVEL_ACCOUNT_UI_ASSETS
#error "QUORVEL_ACCOUNT_UI_ASSETS names the shipped assets folder"
#endif

namespace accounttest {

class AccountUiFixture : public testsupport::UiFixture {
protected:
    platform::PlayerOptions MakeOptions() override {
        auto options = UiFixture::MakeOptions();
        options.assetsFolder = QUORVEL_ACCOUNT_UI_ASSETS;
        options.facts.screenWidth = 1920;
        options.facts.screenHeight = 1080;
        return options;
    }
    void SetUp() override {
        UiFixture::SetUp();
        Quorvel::Sdk::Account::RegisterAccountUi();
    }
    // Frames of 16 ms (60 a second, as close as whole milliseconds go).
    void Frames(int count) { P().RunFrames(count, 16); }
};

}  // namespace accounttest
