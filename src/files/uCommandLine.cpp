/*
 * Reads the start-up arguments by prefix. BeginsWithOption lowers only the argument's A to Z, so
 * option texts must be given in lower case, and HasCmdOption tries every argument. ParseCmdLine
 * reads the options allowed anywhere first, then stops if the first argument starts with '-'.
 * Otherwise it takes a '.dash' first argument as the project and reads the rest.
 */
#include "files/uCommandLine.h"

#include "files/uPaths.h"

namespace
{

char LowerAscii(char c)
{
    // Only ASCII A to Z change, so other bytes, including those of multibyte characters, compare
    // unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool BeginsWithOption(std::string_view arg, std::string_view option)
{
    if (arg.size() < option.size())
        return false;
    for (std::size_t i = 0; i < option.size(); ++i)
        if (LowerAscii(arg[i]) != option[i])
            return false;
    return true;
}

bool EndsWith(std::string_view s, std::string_view tail)
{
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

} // namespace

bool HasCmdOption(const std::vector<std::string> &args, std::string_view option)
{
    for (const std::string &a : args)
        if (BeginsWithOption(a, option))
            return true;
    return false;
}

TCmdLineOptions ParseCmdLine(const std::vector<std::string> &args)
{
    TCmdLineOptions o;
    // With no arguments, Any stays false and FirstIsOption keeps its default.
    if (args.empty())
        return o;
    o.Any = true;
    for (const char *code : {"de", "en", "zh"})
        if (HasCmdOption(args, std::string("-lang=") + code))
            o.Language = code;
    o.WindowMaximized = HasCmdOption(args, "-windowmaximized");
    o.WindowMinimized = HasCmdOption(args, "-windowminimized");
    o.FullScreen = HasCmdOption(args, "-fullscreen");
    o.FullWindow = HasCmdOption(args, "-fullwindow");

    const std::string &first = args.front();
    // An empty first argument counts as not an option.
    o.FirstIsOption = !first.empty() && first.front() == '-';
    if (o.FirstIsOption)
        return o;
    if (EndsWith(first, ".dash"))
        o.ProjectArg = first;
    o.MinimizedStart = o.WindowMinimized;
    o.RunMode = HasCmdOption(args, "-runmode");
    o.Connect = HasCmdOption(args, "-connect");
    return o;
}

std::string CmdLineProjectFile(std::string_view arg, std::string_view workingDir)
{
    if (IsAbsolutePath(arg))
        return std::string(arg);
    return WithTrailingSlash(workingDir) + std::string(arg);
}
