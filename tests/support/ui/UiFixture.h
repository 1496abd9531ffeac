#pragma once
// A Player (manual clock) with the UI layer: the widget types registered,
// fixed font metrics, an 800x600 screen, and resource files written into
// the temp assets folder. Header-only: link platform_ui.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FontMetrics.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TypeRegistry.h"
#include "tests/support/PlayerFixture.h"

namespace testsupport {

class UiFixture : public PlayerFixture {
protected:
    static constexpr int kScreenWidth = 800;
    static constexpr int kScreenHeight = 600;

    platform::PlayerOptions MakeOptions() override {
        auto options = PlayerFixture::MakeOptions();
        options.facts.screenWidth = kScreenWidth;
        options.facts.screenHeight = kScreenHeight;
        return options;
    }
    void SetUp() override {
        PlayerFixture::SetUp();
        platform::ui::RegisterUiTypes();
        platform::ui::SetDefaultFontMetrics(nullptr);  // fixed metrics
        platform::ui::Screen::ResetOrientation();
    }

    // Writes "<assets>/Resources/<relative>".
    void WriteResource(const std::string& relative, const std::string& text) {
        const auto file = assetsDir_.Path() / "Resources" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    // A root canvas filling the screen (scale 1) with a RectTransform.
    std::shared_ptr<platform::GameObject> MakeCanvas(const std::string& name = "Canvas",
                                                     int sortingOrder = 0) {
        auto object = P().CreateObject(name);
        object->AddComponent<platform::ui::RectTransform>();
        object->AddComponent<platform::ui::Canvas>().sortingOrder = sortingOrder;
        return object;
    }
    // A child with a RectTransform of that size at `position` from the
    // parent's centre.
    std::shared_ptr<platform::GameObject> MakeRect(const std::string& name, platform::GameObject& parent,
                                                   platform::ui::Vector2 size,
                                                   platform::ui::Vector2 position = {0, 0}) {
        auto object = P().CreateObject(name, &parent);
        auto& rt = object->AddComponent<platform::ui::RectTransform>();
        rt.sizeDelta = size;
        rt.anchoredPosition = position;
        return object;
    }
};

}  // namespace testsupport
