// The platform's exception classes, their message texts, and the small file
// and path helpers that the readers and the window share. Platform-neutral:
// the readers build on the host too, for sanitizer tests and fuzzing.
//
// Texts here are 8-bit strings in the system's ANSI code page, as the message
// box that finally shows them expects.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

class EFOpenError : public Exception {
    using Exception::Exception;
};
class EReadError : public Exception {
    using Exception::Exception;
};
class EInvalidGraphic : public Exception {
    using Exception::Exception;
};
class ERegistryException : public Exception {
    using Exception::Exception;
};
class EOutOfMemory : public Exception {
    using Exception::Exception;
};

// The platform's own message texts, under the names the framework gives its
// resource strings.
inline constexpr std::string_view SFOpenError = "Cannot open file \"%s\". %s";
inline constexpr std::string_view SInvalidBitmap = "Bitmap image is not valid";
inline constexpr std::string_view SReadError = "Stream read error";
inline constexpr std::string_view SUnknownExtension = "Unknown picture file extension (.%s)";
inline constexpr std::string_view SInvalidRegType = "Invalid data type for '%s'";
inline constexpr std::string_view SRegGetDataFailed = "Failed to get data for '%s'";
inline constexpr std::string_view SOutOfMemory = "Out of memory";

// Replaces each "%s" of fmt, in order, with the next argument.
std::string FormatText(std::string_view fmt, std::initializer_list<std::string_view> args);

// The system's text for an error code as the file-open message quotes it:
// trailing blanks, line breaks and full stops removed.
std::string TrimSystemErrorText(std::string_view text);

// "Cannot open file "<path>". <system text, trimmed>".
std::string FileOpenErrorText(std::string_view path, std::string_view systemText);

// The text that the application's error box shows for an exception message:
// a full stop is added when the message is not empty and its last character
// sorts above '.'. For a double-byte last character the code compared is its
// lead byte; isLeadByte tells which bytes of the ANSI code page lead.
std::string ErrorBoxText(std::string_view message, bool (*isLeadByte)(unsigned char) = nullptr);

// The folder of a path: everything up to and including its last backslash or
// colon; empty when it has neither. The 8-bit path is walked by characters:
// in a double-byte ANSI code page (isLeadByte) the trail byte of a pair may be
// 0x5C, which is then no backslash.
std::string ExtractFilePath(std::string_view path, bool (*isLeadByte)(unsigned char) = nullptr);
std::wstring ExtractFilePath(std::wstring_view path);

// Reads a whole file, opened for reading with others allowed to read but not
// to write meanwhile. Raises EFOpenError with the platform's text when the
// file cannot be opened, EReadError when reading it fails.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
