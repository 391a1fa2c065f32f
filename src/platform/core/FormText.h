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

// A layout property's whole text as a decimal number; nothing when it is not
// one.
std::optional<long> ParseLayoutInt(std::string_view value);

// Parses one top-level object. Raises EReadError ("Stream read error") on
// malformed text.
TFormObject ParseFormText(std::string_view text);

// The layout's scaling when the form's font measures another text height at
// run time than at design time: each edge is scaled and rounded to the
// nearest pixel, halves away from zero.
int ScaleEdge(int edge, int measured, int designed);
