/*
 * Fills the account drop-down with copies of a template row and reacts to clicks on them. Each row
 * reports through two actions that capture the list, so a click runs from the row's button to its
 * action and then to RowSelected or RowRemoved. contentList_ holds references rather than owning
 * the rows, and each use checks whether the row still exists.
 */
#include "sdk/account/ui/QVInputRecordScrollView.h"

#include <algorithm>

#include "platform/engine/Player.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIResource.h"
#include "sdk/account/Logger.h"
#include "sdk/account/ui/ILoginUIHandler.h"

namespace Quorvel::Sdk::Account {

void SDKUIRecordItem::Setup(const std::string& title) {
    if (auto* label = titleLabel.Get())
        label->text = title;
    if (auto* b = selectButton.Get()) {
        // The action and the title are read at the click, not now, which is why Show may set the
        // actions after calling Setup.
        b->onClick.AddListener([this] {
            if (onSelectedAction)
                onSelectedAction(Title());
        });
    }
    if (auto* b = removeButton.Get())
        b->onClick.AddListener([this] { Remove(); });
}

std::string SDKUIRecordItem::Title() const {
    const auto* label = titleLabel.Get();
    return label ? label->text : std::string();
}

void SDKUIRecordItem::Remove() {
    // A further click on a row that is already destroyed must not delete its account a second
    // time.
    if (Owner().IsDestroyed())
        return;
    // Runs while the row and its label still exist: the list needs the title to delete the account
    // and the row's address to find its entry.
    if (onRemoveAction)
        onRemoveAction(*this, Title());
    for (const auto* button : {&selectButton, &removeButton}) {
        if (auto* b = button->Get())
            b->onClick.RemoveAllListeners();
    }
    onSelectedAction = nullptr;
    onRemoveAction = nullptr;
    GetPlayer().Destroy(Owner());
}

void QVInputRecordScrollView::Show() {
    const std::vector<std::string> accounts = Handler ? Handler->GetAccounts() : std::vector<std::string>{};
    platform::GameObject* content = scrollContent.Get();
    platform::GameObject* templ = itemTemplate.Get();
    for (const auto& account : accounts) {
        // Without a content object or template no rows are made, but the list itself is still
        // shown below.
        if (!content || !templ)
            break;
        std::shared_ptr<platform::GameObject> row;
        try {
            row = platform::ui::InstantiateCopy(*templ, content);
        } catch (const std::exception& e) {
            Logger::Error(std::string("The history row cannot be made: ") + e.what());
            // Every row comes from the same template, so one failure ends the loop; rows made
            // before it stay.
            break;
        }
        auto* rowItem = row->GetComponentInChildren<SDKUIRecordItem>(true);
        if (!rowItem) {
            Logger::Error("The history row template has no SDKUIRecordItem");
            GetPlayer().Destroy(*row);
            break;
        }
        rowItem->Setup(account);
        rowItem->onRemoveAction = [this](SDKUIRecordItem& r, const std::string& text) { RowRemoved(r, text); };
        rowItem->onSelectedAction = [this](const std::string& text) { RowSelected(text); };
        if (auto* rt = row->GetComponent<platform::ui::RectTransform>())
            rt->localScale = {1, 1};
        row->SetActive(true);
        contentList_.emplace_back(rowItem);
    }
    Owner().SetActive(true);
}

void QVInputRecordScrollView::Hide() {
    Owner().SetActive(false);
    for (const auto& row : contentList_) {
        // A reference may be empty here when its row was destroyed by other means.
        if (auto* r = row.Get())
            GetPlayer().Destroy(r->Owner());
    }
    contentList_.clear();
}

void QVInputRecordScrollView::OnPointerClick(const platform::ui::PointerEventData&) {
    Hide();
}

void QVInputRecordScrollView::RowSelected(const std::string& text) {
    onSelectRecord.Invoke(text);
    Hide();
}

void QVInputRecordScrollView::RowRemoved(SDKUIRecordItem& row, const std::string& text) {
    if (Handler)
        Handler->DeleteSelectedAccount(text);
    // Entries whose row no longer exists go too, so an empty list means no live row: with rows A
    // and B, B already gone, removing A leaves 0 entries and hides the list. The removed row is
    // out of contentList_ before Hide runs, so Hide does not destroy it; SDKUIRecordItem::Remove
    // does that after this returns.
    std::erase_if(contentList_, [&row](const auto& r) { return r.Get() == &row || !r.Get(); });
    if (contentList_.empty()) {
        Hide();
        onRemoveAllItem.Invoke();
    }
}

}  // namespace Quorvel::Sdk::Account
