// Blocking serial line over the Linux tty layer: open a device, set baud
// rate (any rate, also those without a fixed constant), data bits, parity
// and stop bits, read one byte with a timeout, write, close.
//
// Error codes: 0 is success; SerialErrTimeout when a read saw no byte within
// its timeout; SerialErrLost (5, the system's EIO) when the line has gone
// away (end of file, hang-up, EIO, ENXIO, ENODEV); any other value is the
// errno of the failing call.
//
// A line belongs to one thread at a time (its receiving thread, or the
// transmit thread inside the interface's send lock); the receiving thread's
// wait for data on the descriptor, outside that lock, is the one exception.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

constexpr int SerialErrTimeout = 9997;
constexpr int SerialErrLost = 5;

class TSerialLine
{
public:
    TSerialLine() = default;
    ~TSerialLine();
    TSerialLine(const TSerialLine &) = delete;
    TSerialLine &operator=(const TSerialLine &) = delete;

    bool Open(const std::string &device);
    // parity: 'N' none, 'E' even, 'O' odd, 'M' mark, 'S' space;
    // stopCode: 0 one stop bit, 1 or 2 two stop bits. Any rate through the
    // termios2 call; where that call is missing, the classic call sets the
    // standard rates, and a non-standard rate fails (EINVAL) with a warning
    // on the program's log.
    bool Configure(int baud, int dataBits, char parity, int stopCode, bool softFlow, bool hardFlow);
    // Reads one byte, waiting up to timeoutMs. False with LastError set on
    // timeout or error.
    bool RecvByte(std::uint8_t &b, int timeoutMs);
    // Reads what has arrived, at most size bytes, waiting up to timeoutMs
    // (0: does not wait). Returns the byte count, or 0 with LastError set.
    int Recv(char *buf, int size, int timeoutMs);
    bool SendByte(std::uint8_t b, int timeoutMs = 3000);
    // Writes all bytes of the text; each wait for room is bounded by
    // timeoutMs.
    bool SendText(std::string_view text, int timeoutMs = 3000);
    // Writes what the line takes now, at most len bytes, without waiting:
    // the count, or -1 with errno set (EAGAIN: no room now).
    ssize_t WriteSome(const char *p, std::size_t len);
    // Throws away what was written but has not gone out on the line yet,
    // after giving it up to graceMs to go out.
    void DiscardOutput(int graceMs);
    void Close();

    bool IsOpen() const { return FHandle >= 0; }
    int Handle() const { return FHandle; }
    int LastError() const { return FLastError.load(std::memory_order_relaxed); }

    // Configure behaves as where the termios2 call is missing (for tests).
    static std::atomic<bool> ClassicOnly;

private:
    bool Fail(int err);
    // One read from the device into buf, waiting up to timeoutMs.
    int ReadDevice(unsigned char *buf, int size, int timeoutMs);
    bool Succeed()
    {
        FLastError.store(0, std::memory_order_relaxed);
        return true;
    }

    int FHandle = -1;
    std::string FDevice;
    std::atomic<int> FLastError{0};
    // Bytes already read from the device but not yet handed out.
    unsigned char FBuf[4096];
    int FBufPos = 0;
    int FBufLen = 0;
};
