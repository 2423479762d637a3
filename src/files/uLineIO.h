#pragma once
// Line input and output of project and settings files: the whole file is
// read into memory and handed out line by line with one step of look-back;
// written text is collected in memory and committed by the caller.

#include <string>
#include <string_view>
#include <vector>

enum class TFileReadResult; // files/uFileRead.h

// Splits bytes into lines at LF; a CR right before the LF is dropped. A last
// line without LF is kept; the LF that ends the text opens no empty line. Any
// other byte (NUL, CR alone, invalid UTF-8) stays part of its line.
std::vector<std::string> SplitLines(std::string_view bytes);

// Reads the whole file into lines. False when the name is empty or holds only
// characters below code 33, or when the file cannot be opened or read, is no
// regular file or is larger than MaxUserFileBytes; the lines are then left
// empty. `result` (when given) tells which (NotFound for such a name).
bool ReadLinesFromFile(const std::string &fileName, std::vector<std::string> &lines,
                       TFileReadResult *result = nullptr);

// s without its trailing characters of code below 33.
std::string_view RemoveTrailingControls(std::string_view s);

class TLineReader
{
public:
    TLineReader() = default;
    explicit TLineReader(std::vector<std::string> lines) : Lines(std::move(lines)) {}
    explicit TLineReader(std::string_view text) : Lines(SplitLines(text)) {}

    // Reads the file into Lines and starts at the first line (OpenRead);
    // `result` as for ReadLinesFromFile.
    bool OpenFile(const std::string &fileName, TFileReadResult *result = nullptr);
    // Empties the lines (CloseRead).
    void Close();

    // The next line (valid until Lines changes); false at the end.
    bool ReadLine(std::string_view &line);
    // Steps back by one line, never below the first.
    void UnreadLine();

    int LineCount() const { return static_cast<int>(Lines.size()); }
    int LineIndex() const { return Index; }

    std::vector<std::string> Lines;

private:
    int Index = 0;
};

class TLineWriter
{
public:
    // Appends the line without its trailing characters below code 33, then LF.
    void WriteLine(std::string_view line);

    const std::string &Text() const { return Buffer; }
    std::string TakeText() { return std::move(Buffer); }

private:
    std::string Buffer;
};
