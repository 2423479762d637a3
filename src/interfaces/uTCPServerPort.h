#pragma once
// TCP server interface: listens on a local address and port and accepts up
// to MaxClients clients at a time; a client beyond that is closed at once.
// Each client has its own thread (a plain thread without an event loop, see
// TPortThread), which cuts the client's byte stream into command frames (a
// frame split across reads is kept); every outgoing command text is written
// to every client. A client costs its thread and one descriptor, its
// socket. When accepting fails for want of descriptors (EMFILE, ENFILE) or
// memory, the accept thread waits a moment and tries again; the connection
// waits in the backlog meanwhile.
//
// Threads: the accept thread (TTCPScanner) adds clients; each client thread
// moves itself from Clients to Finished when it ends; the accept thread and
// Disconnect (GUI thread) join and free the finished ones; the transmit
// thread's Send iterates Clients. ClientsLock guards both lists, and is
// held while Send hands a text to a client, so no client is freed
// meanwhile.

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "interfaces/uDWPort.h"
#include "interfaces/uPortThread.h"
#include "interfaces/uSockets.h"

class TTCPServer;
class TFLSet;

namespace uTCPServerPort
{

// One accepted client.
class TTCPThread : public TTcpStreamThread
{
public:
    // Takes over the accepted connection. Not running yet: the accept
    // thread appends it to the server's Clients and starts it.
    TTCPThread(TTCPServer *owner, int acceptedFd);

    TTCPServer *OwnerPort;

    // Writes the text to the client without waiting for it (transmit
    // thread; see SendBuffered). A failing write, or a client that takes
    // nothing (its outgoing buffer full for TOutBuffer::StallLimitMs),
    // drops the client.
    void Send(std::string_view text);

protected:
    void Execute() override;
};

} // namespace uTCPServerPort

// The accept thread; owns the listening socket.
class TTCPScanner : public TPortThread
{
public:
    explicit TTCPScanner(TTCPServer *owner);

    TTCPServer *OwnerPort;
    TTcpSocket Socket;

    // Binds and listens; sets the owner's Connected from the outcome.
    void Connect();
    // Tells the thread to stop and wakes a pending wait for a connection.
    void Stop();

protected:
    void Execute() override;

private:
    void AddClient(int fd);
};

class TTCPServer : public TDWPort
{
public:
    using TClientThread = uTCPServerPort::TTCPThread;

    // Clients connected at a time at most.
    static constexpr int MaxClients = 100;

    TTCPServer();
    ~TTCPServer() override;

    TTCPScanner *Scanner = nullptr; // between Connect and Disconnect
    std::string Ip = "0.0.0.0";
    std::string Port = "8008";

    // The running client threads, guarded by ClientsLock. A client thread
    // moves itself to Finished when it ends; finished threads are joined
    // and freed by the accept thread and by Disconnect.
    std::vector<TClientThread *> Clients;
    std::vector<TClientThread *> Finished;
    std::mutex ClientsLock;

    static TTCPServer *PortCreate();

    void Connect() override;
    void Disconnect() override;
    void StartReceive() override;
    // To every client, in list order; with no client the text goes nowhere.
    void Send(std::string_view text) override;
    // "TCP Server on 0.0.0.0 /8008"
    std::string GetCaption() override;

    int ClientCount();
    // Joins and frees the client threads that have ended.
    void ReapFinished();

    // Section DWTCPSERVER.
    static void InitFileSet();
    static TFLSet *FileSetDecl;
};
