#pragma once
// UTF-16 inside the program, UTF-8 in the database: the conversions live here and nowhere else.
// On Linux wchar_t holds whole code points; lengths are still counted as UTF-16 would count them.
#include <cstddef>
#include <string>
#include <string_view>

std::string toUtf8(const std::wstring& text);
std::string toUtf8(std::wstring_view text);
// Invalid or truncated sequences become U+FFFD; never throws.
std::wstring fromUtf8(std::string_view text);

// How many UTF-16 units the text takes (a code point above U+FFFF takes two).
std::size_t utf16Units(const std::wstring& text);
// The first n UTF-16 units; when the cut would split a surrogate pair it stops before the pair.
std::wstring leftUnits(const std::wstring& text, std::size_t n);
// The text on one line, for a list's cell: each line break (CR LF, CR or LF) becomes one space,
// so that a message of several lines reads as words rather than as boxes for the breaks.
std::wstring oneLine(const std::wstring& text);
// Removes leading and trailing U+0020 only (tabs and line breaks stay).
std::wstring trimSpaces(const std::wstring& text);
