#pragma once
// URL interface: talks to a web server over plain HTTP. Connecting probes
// the URL with a GET (any response counts, a 404 included); every outgoing
// command text is then posted as the body of its own POST to the same URL,
// one request after the other, and the first 256 bytes of each response
// body are cut into command frames as one packet.
//
// Threads:
// - Connect, Disconnect and the settings: GUI thread. The settings change
//   only while the interface is closed; Timeout is atomic because the page
//   may show it while the request thread reads it.
// - Send (transmit thread) only appends to the request thread's queue,
//   which locks itself; an overflow raises the send-loss warning.
// - TURLThread performs the queued POSTs; it alone uses the HTTP client
//   once it runs (the probe in Connect runs before it starts). It ends at
//   a stop request (Disconnect) and as soon as the program is ending
//   (TerminationRequested, set at once by a signal): no POST starts after
//   either; the one that runs then ends with the disconnect that follows.
// - TTimeoutThread, the watchdog, aborts a request that runs past its
//   deadline. Deadline and ArmedId are atomics; the watchdog aborts only the
//   request it was armed for, so a stale deadline never reaches the next
//   request. Disconnect aborts a running request at once.
// - The host's name is looked up by the HTTP client on a lookup thread of
//   its own, never by curl (uHttpClient.h): the probe waits for it in slices
//   with event passes, bounded by the watchdog as the request is, and a
//   request given up (the watchdog, Disconnect, the program's end) leaves
//   its lookup to finish alone. Neither Disconnect nor the end waits for a
//   lookup.
// - Thread and Watchdog are set by Connect before the request thread starts
//   and cleared by Disconnect after it has ended: Disconnect stops and joins
//   the request thread first (it arms the watchdog), then the watchdog (it
//   aborts through the thread's client), and frees both only then.
// - Credentials: the user and password fields when the user field is set;
//   otherwise those written in the URL ("http://user:pw@host/"), which are
//   taken out of the URL the requests go to. Wherever the URL is shown its
//   password is masked.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/uBuffers.h"
#include "interfaces/uDWPort.h"
#include "interfaces/uHttpClient.h"
#include "interfaces/uPortThread.h"

class TURLPort;
class TFLSet;

class TTimeoutThread : public TPortThread
{
public:
    explicit TTimeoutThread(THttpClient &client) : Client(client) {}

    // Aborts the client's request id once ms milliseconds have passed.
    void Arm(int ms, std::uint64_t id);
    void Disarm() { ArmedId.store(0, std::memory_order_release); }
    // Tells the thread to stop and wakes it.
    void Stop();

    std::atomic<std::int64_t> Deadline{0};
    std::atomic<std::uint64_t> ArmedId{0}; // 0: disarmed

protected:
    void Execute() override;

private:
    THttpClient &Client;
    std::mutex FWaitLock;
    std::condition_variable FWake;
};

class TURLThread : public TPortThread
{
public:
    static constexpr int QueueSize = 100;

    explicit TURLThread(TURLPort *owner);

    TURLPort *OwnerPort;
    THttpClient HttpClient;
    TStringBuffer SendQueue{QueueSize};

    // Queues one text unless the thread was told to stop (any thread).
    void Send(std::string_view text);
    // Tells the thread to stop and ends its running request.
    void Stop();
    // Told to stop, or the program is ending (a signal sets
    // TerminationRequested before the disconnect comes): no request starts
    // after either, and the thread ends.
    [[nodiscard]] bool Ending() const;

protected:
    void Execute() override;

private:
    std::mutex FWaitLock;
    std::condition_variable FWake;
};

class TURLPort : public TDWPort
{
public:
    static constexpr int DefaultTimeout = 60000;
    // A timeout of 0 or below bounds each POST by this: a watchdog that
    // looks every 100 ms lets a request whose deadline has already passed
    // run at most that long, and cutting it at once would drop every text
    // before a server could answer.
    static constexpr int ShortestTimeout = 100;
    static constexpr int ProbeTimeout = 1000;

    TURLPort();
    ~TURLPort() override;

    TURLThread *Thread = nullptr;       // between Connect and Disconnect
    TTimeoutThread *Watchdog = nullptr; // between Connect and Disconnect

    std::string Url;
    std::string Username;
    std::string Passwort;

    static TURLPort *PortCreate();

    // Longest time a POST may take, in ms, kept as set (the file and the
    // page show it as it was given).
    int GetTimeout() const { return FTimeout.load(std::memory_order_relaxed); }
    void SetTimeout(int ms) { FTimeout.store(ms, std::memory_order_relaxed); }
    // The bound each POST runs under: the timeout, or ShortestTimeout for 0
    // and below.
    [[nodiscard]] int RequestTimeout() const;

    // Trims the URL, probes it with a GET under the 1000 ms watchdog.
    void Connect() override;
    void Disconnect() override;
    void StartReceive() override;
    void Send(std::string_view text) override;
    // "URL " + the URL, with credentials written in it hidden.
    std::string GetCaption() override;

    // Request thread: one POST of text; frames of the response go to the
    // hub. A failed or timed-out POST raises the send-loss warning.
    void PostText(const std::string &text);

    // Section DWURLPORT.
    static void InitFileSet();
    static TFLSet *FileSetDecl;

private:
    std::atomic<int> FTimeout{DefaultTimeout};
    // The URL the requests go to, fixed by Connect for the request thread.
    std::string FRequestUrl;
};
