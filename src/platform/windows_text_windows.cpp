/*
 * Converts between UTF-8 and UTF-16 and fetches the system's error texts. Both conversions call
 * the system twice, first to measure and then to fill a string of that size.
 */
#include "platform/windows_text.hpp"

#include <windows.h>

#include <climits>

namespace quellin::platform {

Result<std::wstring> toWide(std::string_view utf8) {
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (utf8.empty()) return std::wstring();
    if (utf8.size() > static_cast<std::size_t>(INT_MAX)) return fail("text too long", std::make_error_code(std::errc::value_too_large));
    const int inputLength = static_cast<int>(utf8.size());
    // With an explicit input length no terminator is counted, so the result is exactly the text.
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inputLength, nullptr, 0);
    if (length <= 0) return fail("not valid UTF-8", std::make_error_code(std::errc::illegal_byte_sequence));
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), inputLength, wide.data(), length);
    return wide;
}

std::string toUtf8(std::wstring_view wide) {
    // There is no error result: text that is too long comes back empty, like empty text.
    if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int inputLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), inputLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), inputLength, text.data(), length, nullptr, nullptr);
    return text;
}

std::string systemMessage(unsigned long code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer to its own memory in `buffer`, hence the
    // cast. IGNORE_INSERTS is needed because no arguments for placeholders are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring_view text(buffer, buffer != nullptr ? length : 0);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
        text.remove_suffix(1);
    }
    // Copied before LocalFree, as `text` only points into that memory.
    std::string message = toUtf8(text);
    if (buffer != nullptr) LocalFree(buffer);
    if (message.empty()) message = "error " + std::to_string(code);
    return message;
}

}  // namespace quellin::platform
