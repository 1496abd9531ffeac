/*
 * Checks that listeners added through ButtonUtil become entries on the object's event trigger,
 * fire by event type and are undone by removal, and that null, destroyed and graphic-less objects
 * are covered too. Each test makes its objects in the fixture's player and inspects the component
 * afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "perf/capture/device/ButtonUtil.h"
#include "platform/engine/Player.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "tests/support/PlayerFixture.h"

namespace {

using Quorvel::Perf::ButtonUtil;
using platform::ui::EventTrigger;
using platform::ui::EventTriggerType;

class ButtonUtilTest : public testsupport::PlayerFixture {};

TEST_F(ButtonUtilTest, AddsEntriesToATriggerMadeWhenMissingAndMakesTheGraphicATarget) {
    auto button = P().CreateObject("Button");
    auto& image = button->AddComponent<platform::ui::Image>();
    // Starts as false so that the true seen after adding must come from ButtonUtil.
    image.raycastTarget = false;
    std::vector<int> fired;
    ButtonUtil::AddTriggerListener(button.get(), EventTriggerType::PointerClick,
                                   [&](platform::ui::BaseEventData&) { fired.push_back(1); });
    ButtonUtil::AddTriggerListener(button.get(), EventTriggerType::PointerDown,
                                   [&](platform::ui::BaseEventData&) { fired.push_back(2); });
    auto* trigger = button->GetComponent<EventTrigger>();
    ASSERT_NE(trigger, nullptr);
    ASSERT_TRUE(trigger->triggers.has_value());
    ASSERT_EQ(trigger->triggers->size(), 2u);
    EXPECT_EQ((*trigger->triggers)[0].eventID, EventTriggerType::PointerClick);
    EXPECT_TRUE(image.raycastTarget);
    // Fired in the reverse of the adding order: {2, 1} shows that the event type picks the entry,
    // not its position.
    trigger->Fire(EventTriggerType::PointerDown);
    trigger->Fire(EventTriggerType::PointerClick);
    EXPECT_EQ(fired, (std::vector<int>{2, 1}));

    // Removal empties the list but keeps the component, so `trigger` stays usable and the click
    // below adds nothing to `fired`.
    ButtonUtil::RemoveTriggerListener(button.get());
    EXPECT_TRUE(trigger->triggers->empty());
    EXPECT_FALSE(image.raycastTarget);
    trigger->Fire(EventTriggerType::PointerClick);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(ButtonUtilTest, AMissingOrDestroyedObjectIsLeftAlone) {
    ButtonUtil::AddTriggerListener(nullptr, EventTriggerType::PointerClick, {});
    ButtonUtil::RemoveTriggerListener(nullptr);
    auto gone = P().CreateObject("Gone");
    P().Destroy(*gone);
    P().RunFrame(16);
    // `gone` still holds the object, so this passes a non-null pointer to something already
    // destroyed, unlike the null case above.
    ButtonUtil::AddTriggerListener(gone.get(), EventTriggerType::PointerClick, {});
    EXPECT_EQ(gone->GetComponent<EventTrigger>(), nullptr);
    // No graphic: only the trigger changes.
    auto plain = P().CreateObject("Plain");
    ButtonUtil::AddTriggerListener(plain.get(), EventTriggerType::Submit, {});
    EXPECT_EQ(plain->GetComponent<EventTrigger>()->triggers->size(), 1u);
}

}  // namespace
