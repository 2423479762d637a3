#include "interfaces/uTCPConnectionPort.h"

#include <thread>

#include "files/uFileSet.h"
#include "interfaces/uPortSections.h"

TFLSet *TTCPConnection::FileSetDecl = nullptr;

namespace
{
constexpr int ReconnectPauseMs = 100;
} // namespace

namespace uTCPConnectionPort
{

TTCPThread::TTCPThread(TTCPConnection *owner) : OwnerPort(owner)
{
    Socket.SetReuseAddress(true); // the fixed local port is bound again at once
}

void TTCPThread::Send(std::string_view text)
{
    if (!ReconnectNeeded.load(std::memory_order_acquire))
        (void)SendBuffered(text); // a failing write ends the connection in Execute
}

bool TTCPThread::BindAndConnect()
{
    return Socket.Bind(OwnerPort->Ip, OwnerPort->Port) &&
           Socket.Connect(OwnerPort->ClientIp, OwnerPort->ClientPort, ConnectTimeoutMs);
}

bool TTCPThread::DoReconnect()
{
    {
        // Sends are dropped while ReconnectNeeded is set; the lock only
        // waits for one that is already writing to the old socket.
        TPortLock::ReceiveGuard g(Lock);
        // What the old connection did not take is not sent on the new one.
        Out.Clear();
        WriteError.store(0, std::memory_order_relaxed);
        if (!Socket.Reset())
            return false; // aborted: the interface is being disconnected
    }
    if (!BindAndConnect())
        return false;
    TPortLock::ReceiveGuard g(Lock);
    ReconnectNeeded.store(false, std::memory_order_release);
    return true;
}

void TTCPThread::Execute()
{
    TStreamFramer framer(OwnerPort);
    while (!StopRequested()) {
        if (ReconnectNeeded.load(std::memory_order_acquire)) {
            framer.Reset();
            if (!DoReconnect()) {
                for (int i = 0; i < ReconnectPauseMs / 10 && !StopRequested(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
        }
        const int err = SendBroken() ? SockErrClosed : ReadStream(framer, *OwnerPort);
        if (err == 0 || err == SockErrTimeout)
            continue;
        // A partly received frame is lost with the connection.
        framer.Reset();
        ReconnectNeeded.store(true, std::memory_order_release);
        if (!OwnerPort->AutoReconnect)
            break;
    }
    OwnerPort->MonitorPortClosed();
}

} // namespace uTCPConnectionPort

TTCPConnection::TTCPConnection()
{
    FileSet = FileSetDecl;
    AttachTile();
}

TTCPConnection::~TTCPConnection()
{
    Disconnect();
}

TTCPConnection *TTCPConnection::PortCreate()
{
    return new TTCPConnection();
}

void TTCPConnection::Connect()
{
    if (Connected.load())
        return;
    Thread = new TConnThread(this);
    const bool ok = Thread->BindAndConnect();
    Thread->ReconnectNeeded.store(!ok);
    Connected.store(ok || AutoReconnect);
    TDWPort::Connect();
}

bool TTCPConnection::ConnectionLost()
{
    if (AutoReconnect)
        return false;
    return Thread != nullptr && Thread->ReconnectNeeded.load(std::memory_order_acquire);
}

std::string TTCPConnection::GetCaption()
{
    return "TCP " + ClientIp + " /" + ClientPort;
}

void TTCPConnection::InitFileSet()
{
    FileSetDecl =
        TFLSet::Create("DWTCPCONNECTION", [] { return static_cast<TFileObject *>(PortCreate()); });
    DeclarePortHeadKeys<TTCPConnection>();
    DeclarePortTextKey<TTCPConnection>("ip", &TTCPConnection::Ip);
    DeclarePortTextKey<TTCPConnection>("port", &TTCPConnection::Port);
    DeclarePortTextKey<TTCPConnection>("clientIp", &TTCPConnection::ClientIp);
    DeclarePortTextKey<TTCPConnection>("clientPort", &TTCPConnection::ClientPort);
    TFLEBool::Create("autoReconnect", GetterOf<TTCPConnection>(&TTCPConnection::GetAutoReconnect),
                     SetterOf<TTCPConnection>(&TTCPConnection::SetAutoReconnect));
    DeclarePortTailKeys<TTCPConnection>();
}
