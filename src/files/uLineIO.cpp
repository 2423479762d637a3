#include "files/uLineIO.h"

#include "files/uFileRead.h"

#include <QString>

std::vector<std::string> SplitLines(std::string_view bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos)
            end = bytes.size();
        else if (end > start && bytes[end - 1] == '\r')
            --end;
        lines.emplace_back(bytes.substr(start, end - start));
        start = next;
    }
    return lines;
}

std::string_view RemoveTrailingControls(std::string_view s)
{
    std::size_t n = s.size();
    while (n > 0 && static_cast<unsigned char>(s[n - 1]) < 33)
        --n;
    return s.substr(0, n);
}

bool ReadLinesFromFile(const std::string &fileName, std::vector<std::string> &lines,
                       TFileReadResult *result)
{
    lines.clear();
    TFileReadResult unused;
    TFileReadResult &res = result ? *result : unused;
    res = TFileReadResult::NotFound;
    // A name made of control characters and blanks only names no file.
    bool onlyControls = true;
    for (const char c : fileName)
        if (static_cast<unsigned char>(c) >= 33)
            onlyControls = false;
    if (onlyControls)
        return false;
    // Only a regular file, with the read bounded: a device or a FIFO given
    // as a project or settings file must not hold up the program.
    QByteArray bytes;
    res = ReadRegularFile(fileName, bytes);
    if (res != TFileReadResult::Ok)
        return false;
    std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // Editors may put a UTF-8 byte order mark in front of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    lines = SplitLines(text);
    return true;
}

bool TLineReader::OpenFile(const std::string &fileName, TFileReadResult *result)
{
    Index = 0;
    return ReadLinesFromFile(fileName, Lines, result);
}

void TLineReader::Close()
{
    Lines.clear();
    Lines.shrink_to_fit();
    Index = 0;
}

bool TLineReader::ReadLine(std::string_view &line)
{
    if (Index >= LineCount())
        return false;
    line = Lines[static_cast<std::size_t>(Index)];
    ++Index;
    return true;
}

void TLineReader::UnreadLine()
{
    if (Index > 0)
        --Index;
}

void TLineWriter::WriteLine(std::string_view line)
{
    Buffer.append(RemoveTrailingControls(line));
    Buffer.push_back('\n');
}
