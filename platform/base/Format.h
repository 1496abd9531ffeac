#pragma once
// Composite format texts as the product uses them: "{0} - {1}".
// Booleans print as "True"/"False" here (JSON and headers use true/false).
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace platform {

// Text form of one format argument.
std::string FormatArg(const std::string& v);
std::string FormatArg(std::string_view v);
std::string FormatArg(const char* v);
std::string FormatArg(bool v);
std::string FormatArg(char v);
std::string FormatArg(int v);
std::string FormatArg(long v);
std::string FormatArg(long long v);
std::string FormatArg(unsigned v);
std::string FormatArg(unsigned long v);
std::string FormatArg(unsigned long long v);
std::string FormatArg(double v);  // shortest round-trip form, "1.5", "15"
std::string FormatArg(float v);

// Fixed-point text with exactly `decimals` digits after the point ("6.00").
std::string FormatFixed(double v, int decimals);

// Replaces "{n}" by the n-th argument; "{{" and "}}" are literal braces.
// An index without an argument stays as written.
std::string FormatList(std::string_view pattern, const std::vector<std::string>& args);

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    return FormatList(pattern, std::vector<std::string>{FormatArg(args)...});
}

}  // namespace platform
