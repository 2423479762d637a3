#pragma once
// Reading a file that the user named (a project, the settings, a lookup
// table, a picture): only a regular file is read, and the read itself is
// bounded, not the size the file reports. A device (/dev/zero), a FIFO that
// nobody writes, a folder or a socket is refused at once without a wait:
// the file is opened without blocking and checked before the first byte is
// read.
//
// Plain functions without shared state; any thread.

#include <QByteArray>

#include <cstdint>
#include <string>

enum class TFileReadResult {
    Ok,
    NotFound,   // cannot be opened (missing, no permission, empty name)
    NotRegular, // a device, FIFO, folder or socket
    TooLarge,   // more than the bound
    ReadError,  // a read failed
};

// The bound for a project or settings file, a lookup table, a picture.
inline constexpr std::int64_t MaxUserFileBytes = 64 * 1024 * 1024;

// Reads the whole of the regular file `path` into `bytes`, at most maxBytes
// of it (more is TooLarge, also when the file grows while it is read). On
// any result but Ok, `bytes` is left empty.
[[nodiscard]] TFileReadResult ReadRegularFile(const std::string &path, QByteArray &bytes,
                                              std::int64_t maxBytes = MaxUserFileBytes);
