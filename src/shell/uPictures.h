#pragma once
// Built-in pictures of the About box, drawn by the program itself:
// "Background" (144 x 118, 24 bits per pixel) and "RunCheetah1" to
// "RunCheetah8" (133 x 63, 16 colours), the eight steps of a running cheetah.

#include <QImage>
#include <string_view>

// The built-in picture of that name, or a null image for an unknown name.
// GUI thread.
QImage BuiltinPicture(std::string_view name);
