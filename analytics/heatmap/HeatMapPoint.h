#pragma once
// One accepted click, as the event "#page_btn_clicks" carries it.
#include <cstdint>
#include <string>

#include "platform/base/Json.h"

namespace Quorvel::Analytics {

struct HeatMapPoint {
    static constexpr const char* kEventName = "#page_btn_clicks";

    std::string Name = kEventName;  // not written
    std::int32_t X = 0;             // pointer x in screen pixels, fraction cut off
    std::int32_t Y = 0;
    std::string PageName;           // the active scene
    std::string NodePath;           // "Canvas->Panel->Button"
    std::string NodeText;           // label text of a UI hit
    std::int32_t ScreenWidth = 0;   // the collector's last known size
    std::int32_t ScreenHeight = 0;
};

// The event's members, in this order.
inline void to_json(platform::OrderedJson& j, const HeatMapPoint& p) {
    j = platform::OrderedJson{{"#location_x", p.X},        {"#location_y", p.Y},
                              {"#page_name", p.PageName},   {"#click_path", p.NodePath},
                              {"#click_text", p.NodeText},  {"#screen_width", p.ScreenWidth},
                              {"#screen_height", p.ScreenHeight}};
}

}  // namespace Quorvel::Analytics
