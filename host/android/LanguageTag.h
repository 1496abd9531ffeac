#pragma once
// The device language as a tag ("zh-CN", "en-US") from the process locale.
#include <string>
#include <string_view>

namespace host::android {

// Maps a POSIX locale name to a language tag: the encoding (".UTF-8") and
// modifier ("@euro") are dropped, "_" becomes "-", the language is written
// in lower case and a two-letter region in upper case ("zh_CN" -> "zh-CN",
// "pt_br" -> "pt-BR", "ja" -> "ja"). "C", "POSIX", an empty name and a name
// with characters other than letters, digits, "_" and "-" give "en-US".
std::string LanguageTagFromLocale(std::string_view locale);

// The locale that names the messages language: the first non-empty of
// LC_ALL, LC_MESSAGES and LANG; empty when none is set.
std::string ProcessMessagesLocale();

}  // namespace host::android
