/*
 * Implements the UDP interface's receive thread and its port object. TUDPThread::Execute waits on
 * the socket, reads arriving datagrams in batches into FBatch, and passes each one whose sender
 * address matches the peer to the owner's ScanPacket. It keeps reading at once while batches come
 * back full, and pauses briefly after a read error. Send writes one datagram under SendLocked.
 * TUDPPort::Connect creates the thread, binds the local address, sets the peer and records the
 * outcome in Connected. InitFileSet declares the keys of the DWUDPPORT section.
 */
#include "interfaces/uUDPPort.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "core/uLossFlags.h"
#include "files/uFileSet.h"
#include "interfaces/uPortSections.h"

TFLSet *TUDPPort::FileSetDecl = nullptr;

// ---------------------------------------------------------------- TUDPThread

TUDPThread::TUDPThread(TUDPPort *owner) : TSocketThread(ReceiveTimeoutMs), OwnerPort(owner) {}

void TUDPThread::Send(std::string_view text)
{
    SendLocked([&] {
        if (!Socket.SendText(text) &&
            (Socket.LastError() == EAGAIN || Socket.LastError() == ENOBUFS))
            LossFlags.SignalSendLoss();
    });
}

void TUDPThread::DeliverBatch()
{
    for (int i = 0; i < FBatch.Count; ++i) {
        // Only the peer's address is heard; devices often answer from
        // another port, so the port is not compared.
        if (FBatch.From(i).sin_addr.s_addr != Socket.Peer().sin_addr.s_addr)
            continue;
        OwnerPort->ScanPacket(FBatch.Datagram(i));
    }
}

void TUDPThread::Execute()
{
    const auto read = [this] { return Socket.RecvBatch(FBatch); };
    while (!StopRequested()) {
        // A result of 0 means the read filled FBatch. SockErrTimeout is a quiet spell with nothing
        // to read.
        int err = ReceiveStep(Socket.Handle(), SockErrTimeout, read);
        while (err == 0) {
            DeliverBatch();
            // A full batch (Count equal to TUdpBatch::Size) means more datagrams may be waiting,
            // so ReadNow reads again without waiting. A short batch means the socket is drained.
            if (FBatch.Count < TUdpBatch::Size || StopRequested())
                break; // the socket is empty (or about to be closed)
            err = ReadNow(read);
        }
        // An error (not a quiet spell): a pause before the next wait.
        if (err != 0 && err != SockErrTimeout && !StopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Runs once the loop has ended because a stop was requested.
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
    // SetPeer runs only after Bind succeeds, because && short-circuits; a failure of either leaves
    // ok false.
    const bool ok = Thread->Socket.Bind(Ip, Port) && Thread->Socket.SetPeer(ClientIp, ClientPort);
    // The larger buffer is asked for only on a working socket, and its outcome does not change ok.
    if (ok)
        Thread->Socket.SetReceiveBuffer(TUDPThread::ReceiveBufferBytes);
    Connected.store(ok);
    // Runs on both outcomes, with Connected already set.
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
