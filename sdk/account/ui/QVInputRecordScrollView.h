#pragma once
// The drop-down list of typed accounts under an account field. Show asks
// the handler for the accounts (newest first) and appends one row each
// (Show twice shows every account twice), then shows the list; Hide hides
// it and destroys its rows. A click on the list outside the rows hides it.
// Selecting a row raises onSelectRecord, then hides; removing one deletes
// the account, and removing the last hides the list and raises
// onRemoveAllItem. Main thread.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Scene.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIEvent.h"

namespace Quorvel::Sdk::Account {

class ILoginUIHandler;

// One row: Setup writes the title and binds the buttons. Remove calls
// onRemoveAction, unbinds, forgets both actions and destroys the row.
class SDKUIRecordItem : public platform::Component {
public:
    platform::ComponentRef<platform::ui::Text> titleLabel;
    platform::ComponentRef<platform::ui::Button> selectButton;
    platform::ComponentRef<platform::ui::Button> removeButton;
    std::function<void(const std::string&)> onSelectedAction;
    std::function<void(SDKUIRecordItem&, const std::string&)> onRemoveAction;

    void Setup(const std::string& title);

private:
    std::string Title() const;
    void Remove();
};

class QVInputRecordScrollView : public platform::Component, public platform::ui::IPointerClickHandler {
public:
    platform::ObjectRef scrollContent;
    platform::ObjectRef itemTemplate;
    platform::ui::UIEvent<std::string> onSelectRecord;
    platform::ui::UIEvent<> onRemoveAllItem;
    // Set by the page that owns the list; forgotten when destroyed.
    ILoginUIHandler* Handler = nullptr;

    void Show();
    void Hide();
    std::size_t RowCount() const { return contentList_.size(); }

    void OnPointerClick(const platform::ui::PointerEventData& event) override;
    void OnDestroy() override { Handler = nullptr; }

private:
    void RowSelected(const std::string& text);
    void RowRemoved(SDKUIRecordItem& row, const std::string& text);

    std::vector<platform::ComponentRef<SDKUIRecordItem>> contentList_;
};

}  // namespace Quorvel::Sdk::Account
