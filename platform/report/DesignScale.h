#pragma once

#include <cmath>

namespace report {

// The designer draws the page at a fixed scale and places everything on half millimetres.
inline constexpr double kPx = 4.0;       // scene pixels per millimetre
inline constexpr double kCaption = 96.0; // the band captions left of the page
inline constexpr double kGrip = 7.0;     // pixels of an item's resize corner and a band's bottom edge

inline double snap(double mm)
{
    return std::round(mm * 2) / 2;
}

} // namespace report
