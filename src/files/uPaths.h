#pragma once
// The project's file name and directory, and the path rules with which stored
// file names are made relative to the project directory and absolute again.
//
// Paths are UTF-8 texts. The directory of a path is everything up to and
// including its last "/"; a name that begins with "/" is absolute, any other
// name is relative. Directories end with "/".

#include <string>
#include <string_view>

// The current project file; empty for a new, unsaved project.
extern std::string ProjectFileName;
// The directory that relative file names refer to (ends with "/", or empty).
extern std::string ProjectDir;

// The path up to and including its last "/"; empty when it has none.
std::string ExtractDir(std::string_view path);
// The path without the text from its last "." on; a path without "." whole.
std::string StripExtension(std::string_view path);
// True for a name that begins with "/".
bool IsAbsolutePath(std::string_view path);
// The part after ProjectDir when the path's directory is ProjectDir exactly;
// otherwise the path unchanged.
std::string MakeRelativePath(std::string_view path);
// An empty path stays empty, an absolute path is returned unchanged, a
// relative one gets ProjectDir in front.
std::string MakeAbsolutePath(std::string_view path);
// A directory with "/" appended when it does not end with one (empty stays
// empty).
std::string WithTrailingSlash(std::string_view dir);

// The first n characters of a UTF-8 text (a character is a lead byte with
// its continuation bytes); empty for n <= 0.
std::string FirstChars(std::string_view s, int n);

// Longest project name shown in the window title, in characters.
inline constexpr int TitleNameLength = 32;
// The window title: "Dashwerk", or with name the project file's name (made
// relative to ProjectDir, without extension, cut to 32 characters) followed
// by " - Dashwerk".
std::string ProjectWindowTitle(bool withName);
