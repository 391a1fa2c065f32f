// The resources a form's layout comes with: the layout text and the
// design-time pictures it names, in one module of the program.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class TGraphic;

// The resources a layout comes with: the layout text and the design-time
// pictures it names, in one module.
class TFormResources {
public:
    explicit TFormResources(HINSTANCE module) : module_(module) {}

    // The bytes of a resource of type RCDATA; raises Exception when there is
    // none of that name.
    std::vector<std::uint8_t> Bytes(const std::string& name) const;
    // Loads a design-time picture into graphic.
    void LoadPicture(TGraphic& graphic, const std::string& name) const;

private:
    HINSTANCE module_;
};
