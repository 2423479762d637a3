#pragma once
// Base of the connection threads of the serial, UDP, TCP and URL
// interfaces: a plain POSIX thread with a 4 MiB stack that is created not
// running and stopped by request (its Terminated flag), a wake-up of
// whatever it waits on, and a join. Also the common part of the interfaces
// that own one such thread.
//
// These threads run no event loop, and they are no QThread on purpose: a
// QThread makes an event dispatcher of its own when it starts, and with it a
// wake-up descriptor (an eventfd or a pipe) per thread. A server with many
// clients would spend its open files on them (and GLib aborts the program
// when it cannot make one). A port thread costs its stack and the
// descriptors its link needs, nothing else. What a port thread hands to the
// GUI thread it posts (queued events).
//
// Threads: StartChecked/StartOnce are called by the thread that owns the
// object (the GUI thread, or the accept thread for a server's clients);
// Join by the owner or, for a server's clients, by whichever of the accept
// thread and the GUI thread's disconnect reaps them; all of it guarded by
// an internal mutex. RequestStop from any thread.

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string_view>

#include <pthread.h>
#include <sys/types.h>

#include "interfaces/uDWPort.h"
#include "interfaces/uSockets.h"
#include "interfaces/uWriteAll.h"

class TPortThread
{
public:
    static constexpr std::size_t StackSize = 4u * 1024u * 1024u;

    TPortThread() = default;
    // Joins a thread that was started and not joined yet; owners join
    // before freeing, while the derived object is whole.
    virtual ~TPortThread();
    TPortThread(const TPortThread &) = delete;
    TPortThread &operator=(const TPortThread &) = delete;

    // Told to stop; the loop tests it at least once per receive call.
    std::atomic<bool> Terminated{false};

    void RequestStop() { Terminated.store(true, std::memory_order_release); }
    bool StopRequested() const { return Terminated.load(std::memory_order_acquire); }

    // Starts the thread; false when the system could not create it (then it
    // did not run, and a later start may try again). Once it has run,
    // starting again does nothing and answers true.
    bool StartChecked();
    // Starts the thread unless it was started before: it runs once.
    void StartOnce() { (void)StartChecked(); }

    // Waits until the thread has ended (at once when it never ran). Once it
    // returns, everything the thread did is visible to the caller.
    void Join();

protected:
    // The thread's loop.
    virtual void Execute() = 0;

private:
    static void *Run(void *self);

    std::mutex FLock; // guards the three fields below
    pthread_t FThread{};
    bool FStarted = false; // created once (it runs only once)
    bool FRunning = false; // created and not joined yet
};

// A connection thread with one link (serial line or socket) that the
// transmit thread writes to as well. The thread waits for data without any
// lock, so a send goes through at once even while the link is idle; only
// the read itself, which never blocks, holds Lock, and so does every send:
// a read and a send never overlap, and a send waits at most for one read.
//
// Sending on a stream link (serial line, TCP connection) never waits for the
// peer: SendBuffered writes what the link takes now and keeps the rest in
// Out, which this thread drains whenever the link has room again (its wait
// also watches for room while bytes wait). A text that does not fit into
// Out is dropped and raises the send-loss warning. Out staying full for
// TOutBuffer::StallLimitMs, or a write that
// fails, make SendBroken true: the derived loop then treats the link as
// lost.
class TLinkThread : public TPortThread
{
public:
    // waitMs: how long one wait for data lasts at most. wakeFd: make an
    // eventfd for WakeUp; without it a wait ends after waitMs, or at once
    // when the link's own descriptor is shut down (sockets).
    explicit TLinkThread(int waitMs, bool wakeFd = true);
    ~TLinkThread() override;

    TPortLock Lock;
    // What the peer has not taken yet; guarded by Lock.
    TOutBuffer Out;
    // Error of a write of the link that failed (0: none).
    std::atomic<int> WriteError{0};

    // Transmit thread: writes the text, or keeps it in Out for the peer to
    // take later, without waiting for the peer. A text that does not fit
    // goes nowhere and raises the send-loss warning. Nothing once the
    // thread was told to stop (answers Dropped then, without a warning).
    TOutBuffer::TPush SendBuffered(std::string_view text);
    // Sending has failed, or Out has stayed full for too long.
    bool SendBroken() const
    {
        return WriteError.load(std::memory_order_relaxed) != 0 || Out.Stalled();
    }
    // Error of the last receive step (0 when it got data).
    std::atomic<int> LastError{0};
    // How long one wait for data lasts at most, in ms. A wait that ends
    // without data makes the loop look at its stop request.
    std::atomic<int> ReceiveWaitMs;
    // Number of waits for data begun so far (shows that the thread waits).
    std::atomic<unsigned> ReceiveWaits{0};

    // Any thread: ends a pending wait for data at once, and every later one
    // too; for the stop, after RequestStop.
    void WakeUp();

protected:
    // One receive step on the link with descriptor fd. Waits up to
    // ReceiveWaitMs for the link to become readable (data, end of stream or
    // an error), holding no lock; then runs read() under Lock. read() must
    // not block: it reads what is there and answers its error code.
    // Answers that code, timeoutCode when nothing came (or the wait was
    // woken), or the error of the wait itself; the answer is also stored in
    // LastError.
    // While Out holds bytes, the wait also ends when the link has room, and
    // what it takes is written under the same lock.
    template <class F> int ReceiveStep(int fd, int timeoutCode, F read)
    {
        bool writable = false;
        int err = WaitReadable(fd, timeoutCode, writable);
        if (err == 0 || writable) {
            TPortLock::ReceiveGuard g(Lock);
            if (writable)
                DrainOut();
            if (err == 0)
                err = read();
        }
        LastError.store(err, std::memory_order_relaxed);
        return err;
    }
    // Runs read() under Lock at once, without a wait (to go on reading what
    // has already arrived); answers its code, also stored in LastError.
    template <class F> int ReadNow(F read)
    {
        int err = 0;
        {
            TPortLock::ReceiveGuard g(Lock);
            err = read();
        }
        LastError.store(err, std::memory_order_relaxed);
        return err;
    }
    // Runs send() under Lock; nothing once the thread was told to stop.
    template <class F> void SendLocked(F send)
    {
        TPortLock::SendGuard g(Lock, Terminated);
        if (g.Owns())
            send();
    }

    // Writes up to len bytes to the link without blocking: the count, or -1
    // with errno set (EAGAIN when it takes nothing now). Links that use
    // SendBuffered override it.
    virtual ssize_t WriteLink(const char *p, std::size_t len);
    // Writes what waits in Out and the link takes now. Under Lock.
    void DrainOut();

private:
    // 0 when fd is readable, timeoutCode when it is not within
    // ReceiveWaitMs or the wait was woken, else the errno of the wait.
    // While Out holds bytes the wait also ends when fd has room; writable
    // tells so.
    int WaitReadable(int fd, int timeoutCode, bool &writable);

    int FWakeFd = -1; // eventfd that WakeUp signals; -1 when none could be made
};

// A connection thread on a socket: shutting the socket down wakes a pending
// wait; the descriptor is closed after the join.
template <class TSocket> class TSocketThread : public TLinkThread
{
public:
    explicit TSocketThread(int waitMs) : TLinkThread(waitMs) {}
    // Takes over an accepted connection. Its wake-up is the shutdown of the
    // socket alone: a server's client costs one descriptor, its socket.
    TSocketThread(int waitMs, int acceptedFd) : TLinkThread(waitMs, false), Socket(acceptedFd) {}

    TSocket Socket;

    void WakeUp()
    {
        Socket.Abort();
        TLinkThread::WakeUp();
    }
    void CloseLink() { Socket.Close(); }
};

// A TCP connection thread (the client interface's, or one per client of the
// server): cuts the stream into frames across any number of reads.
class TTcpStreamThread : public TSocketThread<TTcpSocket>
{
public:
    static constexpr int ChunkSize = 8192;
    static constexpr int ReceiveTimeoutMs = 20;

    TTcpStreamThread() : TSocketThread(ReceiveTimeoutMs) {}
    explicit TTcpStreamThread(int acceptedFd) : TSocketThread(ReceiveTimeoutMs, acceptedFd) {}

protected:
    ssize_t WriteLink(const char *p, std::size_t len) override { return Socket.SendSome(p, len); }

    // One receive step of at most ChunkSize bytes: what arrived goes to the
    // framer, followed by a packet end for the port's monitor. Answers the
    // step's error: 0, SockErrTimeout, or that of a connection that was
    // closed or broke.
    int ReadStream(TStreamFramer &framer, TDWPort &port)
    {
        char buf[ChunkSize];
        int n = 0;
        const int err = ReceiveStep(Socket.Handle(), SockErrTimeout, [&] {
            n = Socket.Recv(buf, sizeof(buf), 0);
            return Socket.LastError();
        });
        if (err != 0)
            return err;
        framer.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
        port.MonitorPacketEnd();
        return 0;
    }
};

// An interface with one connection thread (serial, UDP, TCP client), which
// exists between Connect and Disconnect. TThread is a TLinkThread with
// Send(text), WakeUp() (ends a pending wait of the thread) and CloseLink()
// (releases the device once the thread has ended). The derived class's
// destructor calls Disconnect: the thread may use the derived class's
// fields until it is joined.
template <class TThread> class TSingleThreadPort : public TDWPort
{
public:
    TThread *Thread = nullptr; // between Connect and Disconnect

    void Disconnect() override
    {
        if (Thread == nullptr)
            return;
        Connected.store(false);
        Thread->RequestStop();
        Thread->WakeUp();
        Thread->Join(); // at once when the thread never started
        Thread->CloseLink();
        delete Thread;
        Thread = nullptr;
    }
    void StartReceive() override
    {
        if (Thread != nullptr)
            Thread->StartOnce();
    }
    void Send(std::string_view text) override
    {
        if (Connected.load() && Thread != nullptr)
            Thread->Send(text);
    }
};
