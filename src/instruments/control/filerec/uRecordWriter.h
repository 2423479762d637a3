#pragma once
// The file side of the file recorder, without widgets: the text of one
// recorded row and the recording file itself. The recorder uses both on the
// GUI thread only.
//
// A line holds, joined by the separator (";" in csv mode, else a blank): the
// row number, the timestamp, then one field per column: a number in the
// general format (15 significant digits, the program's decimal separator), a
// text as received (a line break in it written as a blank, so every row
// stays one line), or nothing for an empty column.

#include "core/uBuffers.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Forms of the timestamp.
enum TRecordTimeMode : int { rtmRelative = 0, rtmDateTime = 1, rtmTime = 2 };

struct TRecordFormat {
    bool Ordinal = true;
    bool Timestamp = false;
    int TimeMode = rtmRelative;
    bool Csv = false;
    int Columns = 1; // cells 1..Columns of a row
};

// The timestamp text of cell 0: relative milliseconds as seconds with two
// decimals ("12.34"), or a local date-time given in milliseconds since the
// epoch as "DD.MM.YYYY/hh:nn.ss" or "hh:nn.ss"; empty for any other mode.
std::string FormatRecordTimestamp(double t, int timeMode);

// Appends the line of the current row of `rows` (after NextRow gave true),
// numbered `rowNumber`, and a line feed.
void AppendRecordLine(std::string &out, const TKombiArrayExtendBuffer &rows, std::int64_t rowNumber,
                      const TRecordFormat &format);

// The recording file: opened for rewriting (created or emptied) or for
// appending, written in UTF-8 bytes as given.
class TRecordFile
{
public:
    TRecordFile() = default;
    ~TRecordFile() { Close(); }
    TRecordFile(const TRecordFile &) = delete;
    TRecordFile &operator=(const TRecordFile &) = delete;

    // Opens `path`; a failed open is tried once more. False when both
    // failed (LastError says why).
    [[nodiscard]] bool Open(const std::string &path, bool rewrite);
    // Flushes and closes; false when what was buffered could not be
    // written.
    bool Close();
    bool IsOpen() const { return FFile != nullptr; }
    // Writes the text (through the runtime's buffer); false (LastError set)
    // when it could not be written.
    [[nodiscard]] bool Write(std::string_view text);
    std::string LastError;

private:
    std::FILE *FFile = nullptr;
};
