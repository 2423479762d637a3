#pragma once
// Serial interface: one device on a serial line (USB serial adapter,
// on-board UART). Its receiving thread reads what arrives on the line and
// cuts it into command frames across reads; outgoing texts are written from
// the transmit thread.

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/uDWPort.h"
#include "interfaces/uPortThread.h"
#include "interfaces/uSerialLine.h"

class TComPort;
class TFLSet;

// LastError of the last receive step: 0, SerialErrTimeout, SerialErrLost
// (5) or another errno.
class TComThread : public TLinkThread
{
public:
    static constexpr int ReceiveTimeoutMs = 10;
    static constexpr int ChunkSize = 4096;

    explicit TComThread(TComPort *owner) : TLinkThread(ReceiveTimeoutMs), OwnerPort(owner) {}

    TComPort *OwnerPort;
    TSerialLine Serial;

    // Writes the text without waiting for the device (transmit thread; see
    // SendBuffered). Nothing once the thread was told to stop.
    void Send(std::string_view text);
    // Closes the line; what the device has not taken is thrown away (after
    // a short grace), so the close never waits long for a device that
    // takes nothing.
    void CloseLink();

protected:
    // A line whose outgoing buffer stays full for TOutBuffer::StallLimitMs, or
    // whose write fails, counts as lost (LastError SerialErrLost).
    void Execute() override;
    ssize_t WriteLink(const char *p, std::size_t len) override { return Serial.WriteSome(p, len); }
};

class TComPort : public TSingleThreadPort<TComThread>
{
public:
    TComPort();
    ~TComPort() override;

    // The pause after the line opened, for the device to settle.
    static constexpr int SettleMs = 100;

    std::string PortName = "COM5";
    char Parity = 'N'; // N, E, O, M, S
    int Baudrate = 115200;
    int Databit = 8;
    int Stopbit = 0; // 0 one stop bit, 2 two

    // A new interface with the defaults, appended to PortList.
    static TComPort *PortCreate();

    void Connect() override;
    // The hub is not connected, or the line has gone away.
    bool ConnectionLost() override;
    // "COM5 | 115200"
    std::string GetCaption() override;

    // Section DWCOMPORT.
    static void InitFileSet();
    static TFLSet *FileSetDecl;

    // The serial devices present: one entry each, "-" when there is none.
    static void FillSerialPortList(std::vector<std::string> &list);

    // Section accessors.
    std::string GetParityText() const { return std::string(1, Parity); }
    // Takes the first character; an empty text keeps the parity.
    void SetParityText(const std::string &s);
};
