#pragma once
// The CSV reader of the localization tables.
//
// Outside quotes: CR or LF ends the line (a non-empty cell joins the row, a
// non-empty row joins the result: an empty last cell is dropped and blank
// lines give no rows); the separator ends a cell (empty ones too); a double
// quote starts quoted mode anywhere in a cell; a backslash is ordinary.
// Inside quotes: \" and "" give one double quote, \n a line feed; a lone
// double quote ends the cell at once (a separator right after it is
// skipped); anything else, line ends included, is kept.
#include <string>
#include <string_view>
#include <vector>

namespace Quorvel::Sdk::Core {

class ZeltoCSV {
public:
    static std::vector<std::vector<std::string>> LoadText(std::string_view text, char separator);
};

}  // namespace Quorvel::Sdk::Core
