#pragma once
// The file side of the file recorder, without widgets: the text of one
// recorded row (the file itself is a TRecordFile, which keeps rows whole
// when a write fails). The recorder uses both on the GUI thread only.
//
// A line holds, joined by the separator (";" in csv mode, else a blank): the
// row number, the timestamp, then one field per column: a number in the
// general format (15 significant digits, the program's decimal separator), a
// text as received (a line break in it written as a blank, so every row
// stays one line), or nothing for an empty column.

#include "core/uBuffers.h"
#include "files/uRecordFile.h"

#include <cstdint>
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
