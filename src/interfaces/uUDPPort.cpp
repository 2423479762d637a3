#include "interfaces/uUDPPort.h"

#include <thread>

#include "files/uFileSet.h"
#include "interfaces/uPortSections.h"

TFLSet *TUDPPort::FileSetDecl = nullptr;

// ---------------------------------------------------------------- TUDPThread

TUDPThread::TUDPThread(TUDPPort *owner)
    : TSocketThread(ReceiveTimeoutMs), OwnerPort(owner), FBuf(65536)
{
}

void TUDPThread::Send(std::string_view text)
{
    SendLocked([&] { Socket.SendText(text); });
}

void TUDPThread::Execute()
{
    while (!StopRequested()) {
        sockaddr_in from{};
        int n = 0;
        const int err = ReceiveStep(Socket.Handle(), SockErrTimeout, [&] {
            n = Socket.Recv(FBuf.data(), static_cast<int>(FBuf.size()), 0, &from);
            return Socket.LastError();
        });
        if (err != 0) {
            // Nothing came, or an error: a pause before the next wait.
            if (!StopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // Only the peer's address is heard; devices often answer from
        // another port, so the port is not compared.
        if (from.sin_addr.s_addr != Socket.Peer().sin_addr.s_addr)
            continue;
        OwnerPort->ScanPacket(std::string_view(FBuf.data(), static_cast<std::size_t>(n)));
    }
    OwnerPort->MonitorPortClosed();
}

// ------------------------------------------------------------------ TUDPPort

TUDPPort::TUDPPort()
{
    FileSet = FileSetDecl;
    AttachTile();
}

TUDPPort::~TUDPPort()
{
    Disconnect();
}

TUDPPort *TUDPPort::PortCreate()
{
    return new TUDPPort();
}

void TUDPPort::Connect()
{
    if (Connected.load())
        return;
    Thread = new TUDPThread(this);
    const bool ok = Thread->Socket.Bind(Ip, Port) && Thread->Socket.SetPeer(ClientIp, ClientPort);
    Connected.store(ok);
    TDWPort::Connect();
}

std::string TUDPPort::GetCaption()
{
    return "UDP " + ClientIp + " /" + ClientPort;
}

void TUDPPort::InitFileSet()
{
    FileSetDecl =
        TFLSet::Create("DWUDPPORT", [] { return static_cast<TFileObject *>(PortCreate()); });
    DeclarePortHeadKeys<TUDPPort>();
    DeclarePortTextKey<TUDPPort>("ip", &TUDPPort::Ip);
    DeclarePortTextKey<TUDPPort>("port", &TUDPPort::Port);
    DeclarePortTextKey<TUDPPort>("clientIp", &TUDPPort::ClientIp);
    DeclarePortTextKey<TUDPPort>("clientPort", &TUDPPort::ClientPort);
    DeclarePortTailKeys<TUDPPort>();
}

void TUDPPort::GetLocalIPs(std::vector<std::string> &list)
{
    list = ::GetLocalIPs();
}
