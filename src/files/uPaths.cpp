/*
 * Keeps the current project file name and its directory as globals, and derives from them the
 * relative and absolute forms of stored file names and the window title. MakeRelativePath and
 * MakeAbsolutePath read ProjectDir at each call, so it must be set before they are used on a
 * project's files.
 */
#include "files/uPaths.h"

#include "core/uVersion.h"

std::string ProjectFileName;
std::string ProjectDir;

std::string ExtractDir(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return {};
    return std::string(path.substr(0, slash + 1));
}

std::string StripExtension(std::string_view path)
{
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

bool IsAbsolutePath(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

std::string MakeRelativePath(std::string_view path)
{
    const std::string dir = ExtractDir(path);
    // Only a file lying directly in ProjectDir becomes relative. With ProjectDir "/p/", "/p/a.dwp"
    // gives "a.dwp", while "/p/sub/a.dwp" is returned whole.
    if (dir != ProjectDir)
        return std::string(path);
    return std::string(path.substr(dir.size()));
}

std::string MakeAbsolutePath(std::string_view path)
{
    if (path.empty() || IsAbsolutePath(path))
        return std::string(path);
    return ProjectDir + std::string(path);
}

std::string WithTrailingSlash(std::string_view dir)
{
    std::string d(dir);
    if (!d.empty() && d.back() != '/')
        d += '/';
    return d;
}

std::string FirstChars(std::string_view s, int n)
{
    if (n <= 0)
        return {};
    int chars = 0;
    std::size_t i = 0;
    // Counts only bytes that are not continuation bytes (10xxxxxx). For "äb" (C3 A4 62) with n =
    // 1, C3 counts as the first character and A4 is skipped. At 62, chars already equals 1, so the
    // loop stops and two bytes are returned.
    for (; i < s.size(); ++i) {
        // A character is a lead byte with its continuation bytes.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (chars == n)
                break;
            ++chars;
        }
    }
    return std::string(s.substr(0, i));
}

std::string ProjectWindowTitle(bool withName)
{
    if (!withName)
        return dw::ProgramName;
    const std::string name =
        FirstChars(StripExtension(MakeRelativePath(ProjectFileName)), TitleNameLength);
    return name + " - " + dw::ProgramName;
}
