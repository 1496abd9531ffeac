#pragma once
// The link labels' shared cases on fixed metrics (the unit's link records,
// boxes and clicks with a label's default action): each product label runs
// them with its own opener. Link ids "usage" and "privacy" open pages,
// "child" is a refused address (what a label opens instead is its own),
// "faq" opens nothing. Header-only.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/LinkText.h"

namespace testsupport {

struct LinkTextCase {
    const char* name;
    std::string text;
    platform::ui::Vector2 size;
    std::vector<std::tuple<std::string, int, int, std::size_t>> links;  // id, start, end, boxes
    std::vector<std::string> opens;  // the ids whose page a click on each link's boxes opens, in order
};

inline std::vector<LinkTextCase> LinkTextCases() {
    return {
        {"no links", "plain text", {400, 200}, {}, {}},
        {"two links around a character", "ab<a i=usage>cdef</a>g<a i=privacy>hijk</a>", {400, 200},
         {{"usage", 8, 23, 1}, {"privacy", 28, 43, 1}}, {"usage", "privacy"}},
        {"a wrapped link: two boxes", "abcdefgh <a i=usage>ijklmnop qrstuvwx</a>", {100, 200},
         {{"usage", 32, 95, 2}}, {"usage"}},
        {"a link cut off below the rectangle", "ab\n\n\n\n\n<a i=usage>cd</a>", {400, 40}, {{"usage", 8, 15, 0}}, {}},
        {"an unknown id opens nothing, a refused address is not opened", "<a i=faq>ab</a><a i=child>cd</a>",
         {400, 200}, {{"faq", 0, 7, 1}, {"child", 8, 15, 1}}, {"child"}},
        {"an id with a space is no link", "<a i=a b>x</a>", {400, 200}, {}, {}},
        {"an id with a full-width space is no link", "<a i=a\u3000b>x</a>", {400, 200}, {}, {}},
    };
}

// Runs the cases: `make` draws a label of the text and size (a frame run),
// `click` clicks a label-local point, `opened` holds the addresses opened so
// far, `urlOf` maps an id to the address it opens ("" for none), `destroy`
// removes the label.
inline void RunLinkTextCases(const std::function<platform::ui::LinkText&(const std::string&, platform::ui::Vector2)>& make,
                             const std::function<void(platform::ui::LinkText&, platform::ui::Vector2)>& click,
                             std::vector<std::string>& opened,
                             const std::function<std::string(const std::string&)>& urlOf,
                             const std::function<void(platform::ui::LinkText&)>& destroy) {
    for (const LinkTextCase& c : LinkTextCases()) {
        SCOPED_TRACE(c.name);
        opened.clear();
        auto& label = make(c.text, c.size);
        ASSERT_EQ(label.m_HrefInfos.size(), c.links.size());
        for (std::size_t i = 0; i < c.links.size(); ++i) {
            const auto& [id, start, end, boxes] = c.links[i];
            EXPECT_EQ(label.m_HrefInfos[i].name, id);
            EXPECT_EQ(label.m_HrefInfos[i].startIndex, start);
            EXPECT_EQ(label.m_HrefInfos[i].endIndex, end);
            EXPECT_EQ(label.m_HrefInfos[i].boxes.size(), boxes);
        }
        EXPECT_EQ(label.text, c.text) << "the stored text keeps its markup";
        if (c.links.empty()) {
            EXPECT_EQ(label.m_OutputText, c.text) << "without links the text is drawn as it stands";
        }
        for (const platform::ui::HrefInfo_& link : label.m_HrefInfos) {
            for (const auto& box : link.boxes) {
                const std::size_t before = opened.size();
                click(label, box.Center());
                EXPECT_LE(opened.size(), before + 1) << "once per click";
            }
        }
        std::vector<std::string> firstOpens;
        for (std::size_t i = 0; i < opened.size(); ++i)
            if (i == 0 || opened[i] != opened[i - 1])
                firstOpens.push_back(opened[i]);
        std::vector<std::string> expected;
        for (const auto& id : c.opens)
            if (const std::string url = urlOf(id); !url.empty())
                expected.push_back(url);
        EXPECT_EQ(firstOpens, expected);
        destroy(label);
    }
}

}  // namespace testsupport
