#pragma once
// TCP client interface: connects from a fixed local address and port to a
// TCP server, sends every outgoing command text over that connection and
// cuts the received byte stream into command frames (a frame split across
// reads is kept). Optionally it reconnects by itself when the connection
// fails or breaks.

#include <atomic>
#include <string>
#include <string_view>

#include "interfaces/uDWPort.h"
#include "interfaces/uPortThread.h"
#include "interfaces/uSockets.h"

class TTCPConnection;
class TFLSet;

namespace uTCPConnectionPort
{

class TTCPThread : public TTcpStreamThread
{
public:
    // A connect attempt takes at most this long.
    static constexpr int ConnectTimeoutMs = 3000;

    explicit TTCPThread(TTCPConnection *owner);

    TTCPConnection *OwnerPort;
    // The socket must be bound and connected again before the next receive.
    // Written by this thread, read by the GUI thread (ConnectionLost) and by
    // Send: while it is set, sends are dropped.
    std::atomic<bool> ReconnectNeeded{false};

    // Writes the text without waiting for the server (transmit thread; see
    // SendBuffered); dropped while the connection is down. A failing write,
    // or an outgoing buffer full for TOutBuffer::StallLimitMs, breaks
    // the connection as a failing read does.
    void Send(std::string_view text);
    // Binds the socket to the owner's Ip/Port and connects it to
    // ClientIp/ClientPort, bounded by ConnectTimeoutMs. A name is looked up
    // off the calling thread: on the GUI thread with event passes until the
    // program ends, on this thread until the interface is disconnected (the
    // socket is aborted).
    bool BindAndConnect();
    // Closes the broken connection and makes a new one. Sends are not held
    // up meanwhile (they are dropped).
    bool DoReconnect();

protected:
    void Execute() override;
};

} // namespace uTCPConnectionPort

class TTCPConnection : public TSingleThreadPort<uTCPConnectionPort::TTCPThread>
{
public:
    using TConnThread = uTCPConnectionPort::TTCPThread;

    TTCPConnection();
    ~TTCPConnection() override;

    std::string Ip = "127.0.0.1";       // local address
    std::string Port = "15005";         // local port
    std::string ClientIp = "127.0.0.1"; // server address
    std::string ClientPort = "8008";    // server port
    std::atomic<bool> AutoReconnect{false};

    static TTCPConnection *PortCreate();

    // With AutoReconnect the interface always counts as connected; its
    // thread makes the connection later.
    void Connect() override;
    // Without AutoReconnect: the connection failed or broke.
    bool ConnectionLost() override;
    // "TCP 127.0.0.1 /8008"
    std::string GetCaption() override;

    bool GetAutoReconnect() const { return AutoReconnect.load(); }
    void SetAutoReconnect(bool b) { AutoReconnect.store(b); }

    // Section DWTCPCONNECTION.
    static void InitFileSet();
    static TFLSet *FileSetDecl;
};
