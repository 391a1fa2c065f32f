// Tiny pictures written as text, one character a pixel, for the outline's
// tests on the host and under Wine.
#pragma once

#include "WindowOutline.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// One pixel per character, blue-green-red bytes: K the key colour, A and .
// ordinary colours, 1 2 3 the colours one step away from the key.
inline void PutPixel(std::uint8_t* p, char c)
{
    struct Colour {
        char c;
        std::uint8_t b, g, r;
    } static const colours[] = {
        {'K', 0xFF, 0x00, 0xFF}, {'A', 0x10, 0x80, 0x30},
        {'.', 0x00, 0x00, 0x00}, {'1', 0xFE, 0x00, 0xFF}, // RGB(255, 0, 254)
        {'2', 0xFF, 0x00, 0xFE},                          // RGB(254, 0, 255)
        {'3', 0xFF, 0x01, 0xFF},                          // RGB(255, 1, 255)
    };
    for (const Colour& colour : colours)
        if (colour.c == c) {
            p[0] = colour.b, p[1] = colour.g, p[2] = colour.r;
            return;
        }
    ADD_FAILURE() << "no colour for '" << c << "'";
}

inline std::string Show(const std::vector<OutlineRow>& rows)
{
    std::string s;
    for (const OutlineRow& r : rows)
        s += "{y" + std::to_string(r.Y) + " [" + std::to_string(r.X1) + "," + std::to_string(r.X2) + ")} ";
    return s.empty() ? "nothing" : s;
}

inline std::string ShowRows(const std::vector<std::string>& rows)
{
    std::string s;
    for (const std::string& row : rows)
        s += row + "/";
    return s;
}
