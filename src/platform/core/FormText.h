// The text form of a form's layout, as stored in the program's resources:
//
//   object FrmMain: TFrmMain
//     ClientWidth = 708
//     Caption = 'FrmMain'
//     OnCreate = FormCreate
//     object Image: TImage
//       Left = 50
//     end
//   end
//
// Platform-neutral, so the reader is tested and fuzzed on the host.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct TFormObject {
    std::string Name;
    std::string ClassName;
    // Properties in file order; a quoted value is stored without its quotes.
    std::vector<std::pair<std::string, std::string>> Properties;
    std::vector<TFormObject> Children;

    const std::string* Find(std::string_view property) const;
    std::optional<long> FindInt(std::string_view property) const;
};

// A layout property's whole text as a decimal number in the range of int;
// nothing when it is not one.
std::optional<long> ParseLayoutInt(std::string_view value);

// What reading a layout raises when a name does not bind or a value does not
// fit, each an EReadError. A property's setter raises the value's error; the
// reader names the component and the property around it:
//   "Error reading btnClose.OnClick: Method btnCloseClik does not exist"
inline constexpr std::string_view SPropertyError = "Error reading %s.%s: %s";
inline constexpr std::string_view SUnknownProperty = "Property %s does not exist";
inline constexpr std::string_view SUnknownMethod = "Method %s does not exist";
inline constexpr std::string_view SInvalidPropertyValue = "Invalid property value '%s'";

[[noreturn]] void RaiseInvalidPropertyValue(std::string_view value);
[[noreturn]] void RaiseUnknownMethod(std::string_view name);
// The value as ParseLayoutInt reads it; raises the value's error otherwise.
int LayoutInt(std::string_view value);
// A handler that the form found for the name the layout gives; raises the
// method's error when it found none.
template <class Handler> Handler BoundHandler(Handler handler, std::string_view name)
{
    if (!handler)
        RaiseUnknownMethod(name);
    return handler;
}

// Parses one top-level object. Raises EReadError ("Stream read error") on
// malformed text.
TFormObject ParseFormText(std::string_view text);

// The layout's scaling when the form's font measures another text height at
// run time than at design time: each edge is scaled and rounded to the
// nearest pixel, halves away from zero.
int ScaleEdge(int edge, int measured, int designed);
