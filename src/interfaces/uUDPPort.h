#pragma once
// UDP interface: binds a local address and port, sends every outgoing
// command text as one datagram to its peer, and cuts every datagram that
// comes from the peer's address into command frames by itself.

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/uDWPort.h"
#include "interfaces/uPortThread.h"
#include "interfaces/uSockets.h"

class TUDPPort;
class TFLSet;

class TUDPThread : public TSocketThread<TUdpSocket>
{
public:
    static constexpr int ReceiveTimeoutMs = 10;
    // Asked for on the socket, so that a short pause of the reader does not
    // drop datagrams.
    static constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

    explicit TUDPThread(TUDPPort *owner);

    TUDPPort *OwnerPort;

    // One datagram to the peer (transmit thread), without waiting: one the
    // system cannot take now raises the send-loss warning; other errors are
    // ignored.
    void Send(std::string_view text);

protected:
    // Reads what has arrived, a batch of datagrams per lock, until the
    // socket is empty; then waits again.
    void Execute() override;

private:
    void DeliverBatch();

    TUdpBatch FBatch;
};

class TUDPPort : public TSingleThreadPort<TUDPThread>
{
public:
    TUDPPort();
    ~TUDPPort() override;

    std::string Ip = "192.168.2.8";       // local address
    std::string Port = "15005";           // local port
    std::string ClientIp = "192.168.2.7"; // peer address
    std::string ClientPort = "15005";     // peer port

    static TUDPPort *PortCreate();

    // Binds Ip/Port and resolves the peer; names are resolved here only (a
    // name off the GUI thread, waited for with event passes: ResolveIPv4).
    // A name that does not resolve leaves the interface closed.
    void Connect() override;
    // "UDP 192.168.2.7 /15005"
    std::string GetCaption() override;

    // Section DWUDPPORT.
    static void InitFileSet();
    static TFLSet *FileSetDecl;

    // The IPv4 addresses of the local host. Waits for the lookup, so never
    // on the GUI thread (the interface page uses StartLocalIPs).
    static void GetLocalIPs(std::vector<std::string> &list);
};
