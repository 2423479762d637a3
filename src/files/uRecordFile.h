#pragma once
// What the recording files share (the file recorder's file and the console
// recording): where an entered file name leads, and the header line that
// opens every recording, "--- DD.MM.YYYY hh:nn.ss ---" in local time.

#include <QDateTime>

#include <string>
#include <string_view>

// The file recorded to when no name is entered, in the project directory.
inline constexpr std::string_view DefaultRecordFileName = "record.dat";

// The path a recording goes to: "record.dat" in the project directory for an
// empty name, an absolute name ("/" first) unchanged, any other name
// relative to the project directory.
std::string RecordingPath(std::string_view name);

// The program's short date and long time texts: "DD.MM.YYYY" and
// "hh:nn.ss" (hours:minutes.seconds).
std::string RecordDateText(const QDateTime &t);
std::string RecordTimeText(const QDateTime &t);

// "--- " date " " time " ---" (no line end).
std::string RecordHeaderLine(const QDateTime &t);
