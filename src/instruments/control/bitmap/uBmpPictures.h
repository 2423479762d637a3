#pragma once
// The built-in pictures of the bitmap instruments, drawn by the program
// itself at their fixed sizes:
//   slider  "DWBmpSliderBar", "DWBmpSliderMarked" (60 x 219),
//           "DWBmpSliderHandle", "DWBmpSliderHandleMarked" (30 x 71);
//   button  "DWBmpButtonUp", "DWBmpButtonDown", "DWBmpButtonOver" (86 x 28);
//   switch  "DWBmpSwitchOff", "DWBmpSwitchOn", "DWBmpSwitchMarked" (43 x 76).
// The marked pictures of the slider and the switch are transparent inside:
// they lie over the plain picture and only add a highlight.
//
// Threads: GUI thread only (the pictures are drawn on first use).

#include <QImage>

#include <string_view>

// The built-in picture of that name, or a null image for an unknown name.
QImage BmpBuiltinPicture(std::string_view name);
