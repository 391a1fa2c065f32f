/*
 * Copies named RCDATA resources of one module into byte vectors, and loads picture resources into
 * a graphic from those bytes.
 */
#include "FormResources.h"

#include "Graphics.h"
#include "SysUtils.h"

std::vector<std::uint8_t> TFormResources::Bytes(const std::string& name) const
{
    // Each step runs only when the one before it succeeded, so a missing name, a failed load or a
    // failed lock all end in the same not-found Exception.
    HRSRC found = FindResourceA(module_, name.c_str(), reinterpret_cast<LPCSTR>(RT_RCDATA));
    HGLOBAL loaded = found ? LoadResource(module_, found) : nullptr;
    const auto* data = loaded ? static_cast<const std::uint8_t*>(LockResource(loaded)) : nullptr;
    if (!data)
        throw Exception(FormatText("Resource %s not found", {name}));
    // The bytes are copied into the vector, with the length taken from SizeofResource.
    return std::vector<std::uint8_t>(data, data + SizeofResource(module_, found));
}

void TFormResources::LoadPicture(TGraphic& graphic, const std::string& name) const
{
    std::vector<std::uint8_t> bytes = Bytes(name);
    graphic.LoadFromMemory(bytes.data(), bytes.size());
}
