/*
 * Implements the URL interface: an HTTP request thread, a watchdog that bounds each request, and
 * the port that owns both. Connect strips credentials from the URL, starts the watchdog and probes
 * the URL with a GET. StartReceive later starts the request thread. Send queues texts, and the
 * request thread drains the queue through PostText, one POST per text, scanning each response
 * body. Before every request the watchdog is armed with the id that request will get, and it is
 * disarmed afterwards. Disconnect stops the request thread, then the watchdog, and frees both.
 */
#include "interfaces/uURLPort.h"

#include <algorithm>
#include <chrono>

#include "core/uHubHooks.h"
#include "core/uLossFlags.h"
#include "core/uTickCounter.h"
#include "files/uFileSet.h"
#include "interfaces/uPortSections.h"

TFLSet *TURLPort::FileSetDecl = nullptr;

// ------------------------------------------------------------ TTimeoutThread

void TTimeoutThread::Arm(int ms, std::uint64_t id)
{
    // Deadline is stored before the release store of ArmedId, so a watchdog that acquires the new
    // id reads this deadline. For example, ms 1000 at tick 5000 gives a deadline of 6000.
    Deadline.store(TickCounter.GetTickCount64() + ms, std::memory_order_relaxed);
    ArmedId.store(id, std::memory_order_release);
    // Wakes the watchdog so it recomputes its wait for the new deadline instead of finishing a 100
    // ms slice.
    FWake.notify_all();
}

void TTimeoutThread::Stop()
{
    {
        // The stop is requested under FWaitLock, so the watchdog is either before its check or
        // inside wait_for, and the notify cannot be lost.
        std::lock_guard<std::mutex> lk(FWaitLock);
        RequestStop();
    }
    FWake.notify_all();
}

void TTimeoutThread::Execute()
{
    std::unique_lock<std::mutex> lk(FWaitLock);
    while (!StopRequested()) {
        const std::uint64_t id = ArmedId.load(std::memory_order_acquire);
        // Disarmed, it looks every 100 ms. Armed, it waits until the deadline when that is sooner;
        // for example, 30 ms left waits 30.
        std::int64_t waitMs = 100;
        if (id != 0) {
            const std::int64_t left =
                Deadline.load(std::memory_order_relaxed) - TickCounter.GetTickCount64();
            if (left <= 0) {
                // Only the request it was armed for; when that one has ended
                // meanwhile, the abort of its id reaches nothing.
                std::uint64_t expected = id;
                if (ArmedId.compare_exchange_strong(expected, 0))
                    Client.Abort(id);
                // Re-checks at once, now disarmed, without waiting.
                continue;
            }
            waitMs = std::min<std::int64_t>(waitMs, left);
        }
        FWake.wait_for(lk, std::chrono::milliseconds(waitMs));
    }
}

// ---------------------------------------------------------------- TURLThread

TURLThread::TURLThread(TURLPort *owner) : OwnerPort(owner)
{
    // A text that does not fit the queue of QueueSize raises the send-loss warning.
    SendQueue.OnOverflow = [] { LossFlags.SignalSendLoss(); };
}

void TURLThread::Send(std::string_view text)
{
    // Once stopping, texts are no longer queued.
    if (StopRequested())
        return;
    SendQueue.Put(text);
    FWake.notify_all();
}

void TURLThread::Stop()
{
    {
        std::lock_guard<std::mutex> lk(FWaitLock);
        RequestStop();
    }
    FWake.notify_all();
    HttpClient.AbortAll();
}

bool TURLThread::Ending() const
{
    return StopRequested() || TerminationRequested.load();
}

void TURLThread::Execute()
{
    std::string text;
    while (!Ending()) {
        // False when nothing is queued. The thread then waits up to 10 ms for Send's notify;
        // checking the stop under the lock keeps Stop's notify from being missed.
        if (!SendQueue.SwapBuffers()) {
            std::unique_lock<std::mutex> lk(FWaitLock);
            if (!StopRequested())
                FWake.wait_for(lk, std::chrono::milliseconds(10));
            continue;
        }
        // Ending is checked before each POST, so no POST starts after a stop or the program's end;
        // texts still queued are not sent.
        while (!Ending() && SendQueue.Get(text))
            OwnerPort->PostText(text);
        OwnerPort->MonitorPacketEnd();
    }
    OwnerPort->MonitorPortClosed();
}

// ------------------------------------------------------------------ TURLPort

TURLPort::TURLPort()
{
    FileSet = FileSetDecl;
    AttachTile();
}

TURLPort::~TURLPort()
{
    Disconnect();
}

TURLPort *TURLPort::PortCreate()
{
    return new TURLPort();
}

int TURLPort::RequestTimeout() const
{
    const int ms = GetTimeout();
    // For example, a timeout of 0 or -5 gives 100, and 2500 stays 2500.
    return ms > 0 ? ms : ShortestTimeout;
}

void TURLPort::Connect()
{
    if (Connected.load())
        return;
    Url = TrimUrl(Url);
    // An empty URL leaves the interface unconnected, and TDWPort::Connect is not called.
    if (Url.empty())
        return;
    // Credentials written in the URL are sent when the user field is empty;
    // the request goes to the URL without them.
    std::string urlUser, urlPassword;
    FRequestUrl = SplitUrlCredentials(THttpClient::EffectiveUrl(Url), urlUser, urlPassword);
    bool ok = false;
    // A URL that is not HTTP creates no threads and leaves ok false.
    if (THttpClient::IsHttpUrl(FRequestUrl)) {
        Thread = new TURLThread(this);
        Watchdog = new TTimeoutThread(Thread->HttpClient);
        // Started before the probe so the probe's deadline is enforced. The request thread itself
        // starts only in StartReceive.
        Watchdog->StartChecked();
        if (Username.empty())
            Thread->HttpClient.SetCredentials(urlUser, urlPassword);
        else
            Thread->HttpClient.SetCredentials(Username, Passwort);
        std::string body;
        // Armed with the id the next request will receive, so an expired deadline aborts exactly
        // this GET.
        Watchdog->Arm(ProbeTimeout, Thread->HttpClient.NextRequestId());
        ok = Thread->HttpClient.Get(FRequestUrl, body);
        Watchdog->Disarm();
    }
    Connected.store(ok);
    // Called whether or not the probe succeeded.
    TDWPort::Connect();
}

void TURLPort::Disconnect()
{
    if (Thread == nullptr)
        return;
    // Cleared first so Send queues nothing further while the threads wind down.
    Connected.store(false);
    // The request thread arms and disarms the watchdog, and the watchdog
    // aborts through the thread's client: the request thread ends first
    // (its running request is aborted), then the watchdog, and only then is
    // either freed.
    Thread->Stop();
    Thread->Join(); // at once when it never started
    if (Watchdog) {
        Watchdog->Stop();
        Watchdog->Join();
        delete Watchdog;
        Watchdog = nullptr;
    }
    delete Thread;
    Thread = nullptr;
}

void TURLPort::StartReceive()
{
    if (Thread != nullptr)
        Thread->StartOnce();
}

void TURLPort::Send(std::string_view text)
{
    // Texts sent while not connected are dropped without a loss warning.
    if (Connected.load() && Thread != nullptr)
        Thread->Send(text);
}

std::string TURLPort::GetCaption()
{
    return "URL " + MaskUrlCredentials(Url);
}

void TURLPort::PostText(const std::string &text)
{
    THttpClient &client = Thread->HttpClient;
    std::string body;
    if (Watchdog)
        Watchdog->Arm(RequestTimeout(), client.NextRequestId());
    const bool ok = client.Post(FRequestUrl, text, body);
    if (Watchdog)
        Watchdog->Disarm();
    if (!ok) {
        // A POST ended by Stop's abort is not counted as a send loss.
        if (!Thread->StopRequested())
            LossFlags.SignalSendLoss();
        return;
    }
    // An empty body yields no frames.
    if (!body.empty())
        ScanPacket(body, false);
}

void TURLPort::InitFileSet()
{
    FileSetDecl =
        TFLSet::Create("DWURLPORT", [] { return static_cast<TFileObject *>(PortCreate()); });
    DeclarePortHeadKeys<TURLPort>();
    DeclarePortTextKey<TURLPort>("url", &TURLPort::Url);
    // The timeout key goes through GetTimeout and SetTimeout because the stored field is atomic.
    TFLEInteger::Create("timeout", GetterOf<TURLPort>(&TURLPort::GetTimeout),
                        SetterOf<TURLPort>(&TURLPort::SetTimeout));
    DeclarePortTextKey<TURLPort>("username", &TURLPort::Username);
    DeclarePortTextKey<TURLPort>("passwort", &TURLPort::Passwort);
    DeclarePortTailKeys<TURLPort>();
}
