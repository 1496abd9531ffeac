/*
 * Turns values into text and fills them into brace patterns. FormatList does the filling and sees
 * only ready strings, so the FormatArg overloads decide how a value looks before the pattern is
 * read. Doubles and floats share one template, which takes the shortest digits from std::to_chars
 * and lays them out itself. FormatFixed falls back to that same layout when it can't write a
 * fixed-point result.
 */
#include "platform/base/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace platform {
namespace {

// Writes the shortest round-trip digits of v in the general form: plain
// notation for decimal exponents in [-5, precision), else "d.dddE+XX".
template <class F>
std::string ShortestText(F v, int precision) {
    // NaN and infinities leave here, because the steps below rely on finding digits and an 'e' in
    // the text.
    if (std::isnan(v)) {
        return "NaN";
    }
    if (std::isinf(v)) {
        return v < 0 ? "-Infinity" : "Infinity";
    }
    char buf[64];
    // Without a precision argument to_chars writes the fewest digits that read back as the same
    // value, so `precision` never rounds; it only sets where plain notation ends.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    if (ec != std::errc{}) {
        return "NaN";
    }
    std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    const bool negative = sci.front() == '-';
    if (negative) {
        sci.remove_prefix(1);
    }
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos)) {
        if (c != '.') {
            digits += c;
        }
    }
    // The copy gives atoi the terminating zero that a string_view lacks. 1234.5 arrives as
    // "1.2345e+03" and leaves digits "12345" and exponent 3.
    const int exponent = std::atoi(std::string(sci.substr(ePos + 1)).c_str());

    std::string out = negative ? "-" : "";
    // 0.0001 has exponent -4 and stays plain, 0.00001 becomes "1E-05"; with precision 15, 1e15
    // becomes "1E+15".
    if (exponent >= precision || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += exponent < 0 ? "E-" : "E+";
        const int absExp = exponent < 0 ? -exponent : exponent;
        if (absExp < 10) {
            out += '0';
        }
        out += std::to_string(absExp);
        return out;
    }
    if (exponent < 0) {
        out += "0.";
        // 0.00012 has exponent -4 and digits "12": three zeros follow the point.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
        return out;
    }
    const auto intDigits = static_cast<std::size_t>(exponent) + 1;
    // Digits that end before the decimal point are padded: 1500 has digits "15" and four integer
    // places, so two zeros follow. 1234.5 takes the other branch and is split after "1234".
    if (digits.size() <= intDigits) {
        out += digits;
        out.append(intDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, intDigits);
        out += '.';
        out.append(digits, intDigits, std::string::npos);
    }
    return out;
}

}  // namespace

std::string FormatArg(const std::string& v) {
    return v;
}
std::string FormatArg(std::string_view v) {
    return std::string(v);
}
std::string FormatArg(const char* v) {
    // A null pointer prints as empty text, since building a std::string from null is undefined.
    return v ? std::string(v) : std::string();
}
std::string FormatArg(bool v) {
    return v ? "True" : "False";
}
std::string FormatArg(char v) {
    return std::string(1, v);
}
std::string FormatArg(int v) {
    return std::to_string(v);
}
std::string FormatArg(long v) {
    return std::to_string(v);
}
std::string FormatArg(long long v) {
    return std::to_string(v);
}
std::string FormatArg(unsigned v) {
    return std::to_string(v);
}
std::string FormatArg(unsigned long v) {
    return std::to_string(v);
}
std::string FormatArg(unsigned long long v) {
    return std::to_string(v);
}
std::string FormatArg(double v) {
    return ShortestText(v, 15);
}
std::string FormatArg(float v) {
    return ShortestText(v, 7);
}

std::string FormatFixed(double v, int decimals) {
    if (!std::isfinite(v)) {
        return FormatArg(v);
    }
    if (decimals < 0) {
        decimals = 0;
    }
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    // The only failure is a result longer than the buffer; it comes out in the shortest form
    // instead.
    if (ec != std::errc{}) {
        return FormatArg(v);
    }
    return std::string(buf, end);
}

std::string FormatList(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(pattern.size());
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        // Doubled braces are tested before placeholders, so "{{0}}" gives "{0}" and not the
        // argument.
        if (c == '{' && i + 1 < pattern.size() && pattern[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        if (c == '}' && i + 1 < pattern.size() && pattern[i + 1] == '}') {
            out += '}';
            i += 2;
            continue;
        }
        if (c == '{') {
            std::size_t j = i + 1;
            std::size_t index = 0;
            bool overflow = false;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
                const auto digit = static_cast<std::size_t>(pattern[j] - '0');
                // Tests before multiplying, so the index can't wrap round to a valid argument. The
                // scan still runs on to the last digit.
                if (index > (std::numeric_limits<std::size_t>::max() - digit) / 10) {
                    overflow = true;
                } else {
                    index = index * 10 + digit;
                }
                ++j;
            }
            if (j > i + 1 && j < pattern.size() && pattern[j] == '}' && !overflow &&
                index < args.size()) {
                // The argument goes straight to the output and is not scanned again, so braces
                // inside it stay literal.
                out += args[index];
                i = j + 1;
                continue;
            }
        }
        // Anything that is no complete placeholder, such as "{x}" or "{0:N}", is copied one
        // character at a time from its brace on.
        out += c;
        ++i;
    }
    return out;
}

}  // namespace platform
