/*
 * Chooses the icon of a first-look toast; Normal has none.
 */
#pragma once

namespace Quorvel::Sdk::Account {

enum class ToastStyle { Normal = 0, Success = 1, Fail = 2 };

}  // namespace Quorvel::Sdk::Account
