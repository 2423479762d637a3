#pragma once
// The channel hub: 1000 channels with their last number and text and the
// instruments that read and write them; processing of received command
// frames; the send queue; connecting and disconnecting everything that moves
// data, with the transmit thread and the two hub timers.
//
// A command frame is "#", one to three channel digits, "F" and a number or
// "S" and a text, and ";", at most 255 bytes, e.g. "#5F12,3;" or
// "#17S Pumpe an;".
//
// Locks, always taken in this order: ReceiveLock, then SendLock, then the
// send queue's own lock. Nothing takes ReceiveLock while holding SendLock.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include "core/uBuffers.h"
#include "core/uHubHooks.h"
#include "core/uLists.h"

class QTimer;
class TTransmitThread;
class TDWElement;

inline constexpr int ChannelCount = 1000;
inline constexpr int MaxFrameLength = 255; // bytes, "#" and ";" included

// One channel.
class TKanal
{
public:
    double Value = 0;  // last number received; written under ReceiveLock
    std::string Text;  // last text received; written under ReceiveLock
    bool Used = false; // a reader is registered
    TPtrList Readers;  // instruments whose input reads the channel
    TPtrList Writers;  // instruments whose output is the channel

    // Appends the instrument unless it is listed already; sets Used.
    void AddReader(TDWElement *element);
    // Appends the instrument unless it is listed already.
    void AddWriter(TDWElement *element);
};

class TTerminal
{
public:
    TTerminal();
    ~TTerminal();
    TTerminal(const TTerminal &) = delete;
    TTerminal &operator=(const TTerminal &) = delete;

    TKanal Channels[ChannelCount];

    // The hub is connected. Written on the GUI thread only, read anywhere.
    std::atomic<bool> Connected{false};

    // 400 ms refresh/blink timer and 100 ms poll timer; created on the GUI
    // thread by the first connect, running only while connected.
    QTimer *Timer400 = nullptr;
    QTimer *Timer100 = nullptr;

    // Outgoing (frame, channel) pairs: 15 slots growing by 15, limit 100;
    // an overflow raises the send-loss flag.
    TStringIntExtendBuffer SendQueue;

    // Exists between connecting and stopping.
    TTransmitThread *TransmitThread = nullptr;

    std::mutex ReceiveLock;
    std::mutex SendLock;

    // State of the activity light.
    bool BlinkState = false;

    // Processes one received frame (without the "/" prefix; notify is false
    // for a frame that had one). port: the receiving interface's channel
    // filter, nullptr for simulated input. ok: the value reached at least
    // one reader, or, on channel 0, the console took the text.
    void ProcessCommand(std::string_view frame, const TChannelFilter *port, bool notify, bool &ok);
    bool ProcessCommand(std::string_view frame, const TChannelFilter *port, bool notify)
    {
        bool ok = false;
        ProcessCommand(frame, port, notify, ok);
        return ok;
    }

    // Evaluates one instrument's compiled input under ReceiveLock (used
    // outside frame processing: time chart sampling, clocked output).
    void EvaluateLocked(TDWElement *element);
    // The same, waiting for ReceiveLock at most `bound` (a GUI-thread caller
    // must not stall behind a long frame burst). False, and nothing
    // evaluated, when the lock could not be had in time.
    [[nodiscard]] bool TryEvaluateFor(TDWElement *element, std::chrono::milliseconds bound);

    // Queues one outgoing frame while connected. routed: some connected
    // interface accepts the channel (no delivery confirmation).
    void SendCommand(int channel, std::string_view frame, bool &routed);
    bool SendCommand(int channel, std::string_view frame)
    {
        bool routed = false;
        SendCommand(channel, frame, routed);
        return routed;
    }

    // Value := 0, Used := false and no readers on every channel; texts and
    // writers stay. Called by the constructor.
    void ResetChannels();
    // Value := 0 on every channel, under ReceiveLock; texts stay.
    void ClearValues();

    void AddReader(int channel, TDWElement *element) { Channels[channel].AddReader(element); }
    void AddWriter(int channel, TDWElement *element) { Channels[channel].AddWriter(element); }
    // Empty the reader / writer lists of every channel (Used stays).
    void ClearReaders();
    void ClearWriters();

    // Connection lifecycle; GUI thread. Connect does nothing once the
    // program is ending (TerminationRequested), and looks again after its
    // event pass, after opening the interfaces (each open that can wait
    // does so in slices with event passes, and one more pass follows the
    // last open) and before each step of Start: from the moment the flag is
    // set nothing more is opened or started (a disconnect, such as the
    // close's, stops what already ran).
    void Connect();
    void Disconnect();
    void Start();
    void Stop();
    // 0 disconnected, 1 connecting, 2 connected.
    void SetStatus(int status);
    void ToggleBlink();
    // The 400 ms and 100 ms handlers.
    void BlinkTimer();
    void PollTimer();

    // A connect attempt or a connection test is running: it passes the event
    // loop, and meanwhile no second attempt, no test and no page change may
    // start. BeginBusy answers false when one already runs.
    bool Busy() const { return FBusy.load(std::memory_order_acquire); }
    bool BeginBusy();
    void EndBusy();

    // Frees the timers and ends a transmit thread still running. Called
    // after the event loop has returned; the destructor does it as well.
    void Destroy();

private:
    static bool Ending() { return TerminationRequested.load(std::memory_order_acquire); }
    void EnsureTimers();
    void ShutdownTransmitThread();

    std::atomic<bool> FBusy{false};
};

// The program's one channel hub.
extern TTerminal Terminal;
