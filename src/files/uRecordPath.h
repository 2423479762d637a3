#pragma once
// What the recording files share (console recording, file recorder): where a
// stored recording name leads, and the header line that each start of a
// recording writes.
//
// Plain functions; ResolveRecordPath reads ProjectDir, so call it on the GUI
// thread like every other use of the project state.

#include <QDateTime>

#include <string>
#include <string_view>

// Default file name when the stored name is empty.
inline constexpr const char *DefaultRecordFileName = "record.dat";

// The file a recording writes to: "record.dat" in the project directory when
// name is empty; a name beginning with "/" as it stands (whatever dots its
// folders hold); any other name inside the project directory.
std::string ResolveRecordPath(std::string_view name);

// "--- DD.MM.YYYY hh:nn.ss ---" for the given moment (24-hour clock, minutes
// and seconds separated by "."), without a line end.
std::string RecordHeaderLine(const QDateTime &when);
// The same for the current local time.
std::string RecordHeaderLine();
