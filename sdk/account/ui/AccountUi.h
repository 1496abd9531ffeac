#pragma once
// Start-up registration of the account module's UI: its component types
// (the names its resources use) and the main-thread dispatcher of its entry
// points (UiThread). The player calls it after platform::ui::RegisterUiTypes();
// tests after each restart. Main thread.

namespace Quorvel::Sdk::Account {

void RegisterAccountUi();

}  // namespace Quorvel::Sdk::Account
