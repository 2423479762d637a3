#include "interfaces/uTCPServerPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

#include <unistd.h>

#include "files/uFileSet.h"
#include "interfaces/uPortSections.h"

TFLSet *TTCPServer::FileSetDecl = nullptr;

namespace
{
constexpr int AcceptWaitMs = 1000;
// Pause before the next accept when the process or the system is out of
// descriptors (or memory): the connection waits in the backlog meanwhile.
constexpr int AcceptRetryMs = 100;
} // namespace

// ------------------------------------------------------------ client thread

namespace uTCPServerPort
{

TTCPThread::TTCPThread(TTCPServer *owner, int acceptedFd)
    : TTcpStreamThread(acceptedFd), OwnerPort(owner)
{
}

void TTCPThread::Send(std::string_view text)
{
    if (SendBuffered(text) == TOutBuffer::TPush::Failed)
        RequestStop(); // the client is dropped
}

void TTCPThread::Execute()
{
    TStreamFramer framer(OwnerPort);
    while (!StopRequested() && !SendBroken()) {
        const int err = ReadStream(framer, *OwnerPort);
        if (err != 0 && err != SockErrTimeout)
            break; // the client closed the connection, or it broke
    }
    RequestStop();
    OwnerPort->MonitorPortClosed();
    {
        std::lock_guard<std::mutex> lk(OwnerPort->ClientsLock);
        auto &c = OwnerPort->Clients;
        c.erase(std::remove(c.begin(), c.end(), this), c.end());
        OwnerPort->Finished.push_back(this);
    }
    // Out of the list: no send can reach the socket any more.
    Socket.Close();
}

} // namespace uTCPServerPort

// ---------------------------------------------------------------- TTCPScanner

TTCPScanner::TTCPScanner(TTCPServer *owner) : OwnerPort(owner)
{
    Socket.SetReuseAddress(true);
    Socket.SetLingerZero(true);
}

void TTCPScanner::Connect()
{
    const bool ok = Socket.Bind(OwnerPort->Ip, OwnerPort->Port) && Socket.Listen();
    OwnerPort->Connected.store(ok);
}

void TTCPScanner::Stop()
{
    RequestStop();
    Socket.Abort();
    OwnerPort->Connected.store(false);
}

void TTCPScanner::AddClient(int fd)
{
    if (OwnerPort->ClientCount() >= TTCPServer::MaxClients) {
        // Full: the client is closed at once (a reset, by the zero linger
        // the connection takes over from the listening socket).
        ::close(fd);
        return;
    }
    uTCPServerPort::TTCPThread *t = nullptr;
    try {
        t = new uTCPServerPort::TTCPThread(OwnerPort, fd);
    } catch (const std::bad_alloc &) {
        ::close(fd);
        return;
    }
    std::lock_guard<std::mutex> lk(OwnerPort->ClientsLock);
    try {
        OwnerPort->Clients.push_back(t);
    } catch (const std::bad_alloc &) {
        delete t; // closes the connection
        return;
    }
    if (!t->StartChecked()) {
        // No thread for this client: close it at once.
        OwnerPort->Clients.pop_back();
        delete t;
    }
}

void TTCPScanner::Execute()
{
    while (!StopRequested()) {
        OwnerPort->ReapFinished();
        if (!Socket.CanAccept(AcceptWaitMs) || StopRequested())
            continue;
        const int fd = Socket.Accept();
        if (fd >= 0) {
            AddClient(fd);
            continue;
        }
        const int err = Socket.LastError();
        if (err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM)
            std::this_thread::sleep_for(std::chrono::milliseconds(AcceptRetryMs));
    }
    OwnerPort->MonitorPortClosed();
}

// ----------------------------------------------------------------- TTCPServer

TTCPServer::TTCPServer()
{
    FileSet = FileSetDecl;
    AttachTile();
}

TTCPServer::~TTCPServer()
{
    Disconnect();
}

TTCPServer *TTCPServer::PortCreate()
{
    return new TTCPServer();
}

void TTCPServer::Connect()
{
    if (Connected.load())
        return;
    Scanner = new TTCPScanner(this);
    Scanner->Connect();
    TDWPort::Connect();
}

void TTCPServer::StartReceive()
{
    if (Scanner != nullptr)
        Scanner->StartOnce();
}

void TTCPServer::Disconnect()
{
    if (Scanner == nullptr)
        return;
    Scanner->Stop();
    Scanner->Join(); // no client is added from now on
    {
        std::lock_guard<std::mutex> lk(ClientsLock);
        for (TClientThread *c : Clients) {
            c->RequestStop();
            c->WakeUp();
        }
    }
    // Every client ends within one receive call and moves itself to
    // Finished.
    for (;;) {
        {
            std::lock_guard<std::mutex> lk(ClientsLock);
            if (Clients.empty())
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ReapFinished();
    Scanner->Socket.Close();
    delete Scanner;
    Scanner = nullptr;
    Connected.store(false);
}

void TTCPServer::ReapFinished()
{
    std::vector<TClientThread *> done;
    {
        std::lock_guard<std::mutex> lk(ClientsLock);
        done.swap(Finished);
    }
    for (TClientThread *c : done) {
        c->Join();
        delete c;
    }
}

int TTCPServer::ClientCount()
{
    std::lock_guard<std::mutex> lk(ClientsLock);
    return static_cast<int>(Clients.size());
}

void TTCPServer::Send(std::string_view text)
{
    if (!Connected.load())
        return;
    std::lock_guard<std::mutex> lk(ClientsLock);
    for (TClientThread *c : Clients)
        c->Send(text);
}

std::string TTCPServer::GetCaption()
{
    return "TCP Server on " + Ip + " /" + Port;
}

void TTCPServer::InitFileSet()
{
    FileSetDecl =
        TFLSet::Create("DWTCPSERVER", [] { return static_cast<TFileObject *>(PortCreate()); });
    DeclarePortHeadKeys<TTCPServer>();
    DeclarePortTextKey<TTCPServer>("ip", &TTCPServer::Ip);
    DeclarePortTextKey<TTCPServer>("port", &TTCPServer::Port);
    DeclarePortTailKeys<TTCPServer>();
}
