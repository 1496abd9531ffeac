/*
 * Splits delimited text into rows of cells in one pass, looking one character ahead and switching
 * between plain and quoted mode.
 */
#include "sdk/core/ZeltoCSV.h"

namespace Quorvel::Sdk::Core {

std::vector<std::vector<std::string>> ZeltoCSV::LoadText(std::string_view text, char separator) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char c = text[i];
        const char next = i + 1 < n ? text[i + 1] : '\0';
        if (!quoted) {
            if (c == '\r' || c == '\n') {
                if (!cell.empty())
                    row.push_back(cell);
                if (!row.empty()) {
                    rows.push_back(std::move(row));
                    // A moved-from vector has no guaranteed content, so it is emptied before the
                    // next row uses it.
                    row.clear();
                }
                cell.clear();
            } else if (c == separator) {
                row.push_back(cell);
                cell.clear();
            } else if (c == '"') {
                quoted = true;
            } else {
                cell += c;
            }
            continue;
        }
        // Tested before the lone quote below, which would otherwise end the cell at the first half
        // of a pair: "a""b" gives the one cell a"b.
        if ((c == '\\' || c == '"') && next == '"' && i + 1 < n) {
            cell += '"';
            ++i;
        } else if (c == '\\' && next == 'n') {
            cell += '\n';
            ++i;
        } else if (c == '"') {
            row.push_back(cell);
            cell.clear();
            quoted = false;
            // The quote has already ended the cell, so reading the separator too would add an
            // empty one: "a",b gives a and b, not a, an empty cell and b.
            if (i + 1 < n && next == separator)
                ++i;
        } else {
            cell += c;
        }
    }
    // Text may stop without a line end or inside an open quote; what was gathered still becomes
    // the last cell and row.
    if (!cell.empty())
        row.push_back(cell);
    if (!row.empty())
        rows.push_back(std::move(row));
    return rows;
}

}  // namespace Quorvel::Sdk::Core
