#pragma once
// The seams between the channel hub and the layers above it.
//
// The hub lives in the lowest layer, but what it sets in motion lives higher
// up: the expression engine evaluates reader instruments, the interface list
// opens and feeds the interfaces, the console and the traffic monitor take
// text, the main window shows the connection state. Each of those layers
// registers its part here at start-up; a hook that was never set does
// nothing (or answers false), so the hub runs on its own in tests and tools.
//
// Hooks are set on the GUI thread before the hub first connects and are not
// changed while it is connected.
//
// TerminationRequested is the one flag that says the program is ending at
// once; a signal handler sets it on any thread, the GUI thread reads it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <atomic>

#include "core/uTypes.h"

class TDWElement; // instrument; only ever handled through pointers here

// The channel filter every interface carries. Channels 0..49 are broadcast
// channels and always pass; a channel of 50 or more passes when the filter is
// off or when FilterLow <= channel <= FilterHigh. The bounds are not compared
// with each other: a low bound above the high bound passes no channel >= 50.
// The fields are written on the GUI thread and read by the transmit and the
// receiving threads, hence atomic.
class TChannelFilter
{
public:
    std::atomic<bool> FilterActive{false};
    std::atomic<std::int32_t> FilterLow{50};
    std::atomic<std::int32_t> FilterHigh{999};

    bool PassesFilter(int channel) const
    {
        if (channel < 50 || !FilterActive.load(std::memory_order_relaxed))
            return true;
        return FilterLow.load(std::memory_order_relaxed) <= channel &&
               channel <= FilterHigh.load(std::memory_order_relaxed);
    }
};

// The list of interfaces as the hub sees it. Implemented by the interface
// layer (the class-wide operations of TDWPort); without it the hub behaves
// as if no interface existed.
class TPortListApi
{
public:
    virtual ~TPortListApi() = default;
    // Opens every enabled interface; true when at least one opened or when
    // none is enabled. GUI thread.
    virtual bool ConnectAll() = 0;
    // Closes every interface and joins its threads. GUI thread.
    virtual void DisconnectAll() = 0;
    // Starts the receiving threads of the enabled, connected interfaces.
    virtual void StartReceiveAll() = 0;
    // Hides the status marks of every interface tile.
    virtual void HideStatusAll() = 0;
    // Closes every connected interface whose link broke; true when one did.
    virtual bool CheckConnections() = 0;
    // True when at least one interface is connected.
    virtual bool AnyConnected() = 0;
    // Hands one queued frame to every connected interface whose filter
    // passes the channel. Transmit thread.
    virtual void SendToAll(int channel, std::string_view frame) = 0;
    // True when SendToAll would hand the channel to at least one interface.
    // Any thread (the senders, under the hub's send lock).
    virtual bool IsChannelRouted(int channel) = 0;
};

// Evaluation of one reader instrument; both run under the hub's receive lock
// on the thread that processes the frame. Plain function pointers: they sit
// on the per-frame path.
using TReaderHook = void (*)(TDWElement *element);

struct THubHooks {
    // Expression engine: run the reader's compiled input and hand it the
    // result (a received number), or hand it the channel's text.
    TReaderHook Calculate = nullptr;
    TReaderHook PassString = nullptr;

    // Interface list.
    TPortListApi *Ports = nullptr;

    // Console: queues the value part of a channel 0 frame (type letter and
    // value, without ";"); answers whether it was taken. Receiving thread,
    // under the receive lock.
    std::function<bool(std::string_view text)> ConsolePut;
    // Console: display or recording switched on; flush its queue.
    std::function<bool()> ConsoleIsOn;
    std::function<void()> ConsoleFlush;
    // Console recording follows the hub's state.
    std::function<void()> ConsoleOnConnect;
    std::function<void()> ConsoleOnDisconnect;

    // Traffic monitor: switched on; draw what was queued; repaint its
    // connection indicator.
    std::function<bool()> MonitorIsActive;
    std::function<void()> MonitorUpdate;
    std::function<void()> MonitorUpdateIndicator;

    // Instruments: remove the compile-state marks; repaint those whose
    // refresh is pending; start and stop the streaming instruments.
    std::function<void()> HideCompileStateAll;
    std::function<void()> RefreshPending;
    std::function<void()> StreamStartAll;
    std::function<void()> StreamStopAll;

    // Main window: connection status (0 disconnected, 1 connecting,
    // 2 connected) with the brush colour of the status light, its caption and
    // whether the activity light is shown.
    std::function<void(int status, TColor brush, std::string_view caption, bool aliveVisible)>
        ShowStatus;
    // Main window: colour of the activity light.
    std::function<void(TColor color)> SetAliveColor;
    // Main window: the edit tab may be chosen or not.
    std::function<void(bool enabled)> SetEditTabEnabled;
    // Main window: select a page of the main tab bar (4 = interface page).
    std::function<void(int index)> SelectPage;

    // One pass of the GUI event loop so that a status change is painted.
    // Without a hook the hub runs one pass that leaves user input waiting.
    // A registered pass must let no user input act either: a connect
    // attempt and a connection test run it and must not see the interface
    // list change or a page change start meanwhile (those check
    // TTerminal::Busy()). The program's own pass lets a close request
    // through, which may set TerminationRequested: the caller looks at it
    // after the pass.
    std::function<void()> ProcessEvents;
};

// The one set of hooks of the program.
extern THubHooks HubHooks;

// The program is ending at once: a termination signal (SIGTERM and the like)
// came, or the main window was asked to close while the start-up, a load, a
// save or a connect attempt ran. Set from a signal handler, so it is a
// lock-free atomic and nothing else; never cleared; read on the GUI thread.
// Every step still to come leaves out what it would start: a load stops
// before its next section, no project is saved any more (a project cut short
// must never replace its file), and a connect attempt opens no interface and
// starts no thread, recording or streaming instrument after it is set.
extern std::atomic<bool> TerminationRequested;
static_assert(std::atomic<bool>::is_always_lock_free);

// One pass of the event loop: the registered hook, or else a pass of the
// running Qt application that leaves user input (clicks, keys) queued.
void HubProcessEvents();

// A wait of the GUI thread that can last longer than a moment (an interface
// opening: a TCP connect, the URL probe, a serial line settling) is cut into
// slices of at most HubWaitSliceMs, with one event pass (HubProcessEvents)
// after each: the window is painted, input is dropped, and a close or a
// signal that comes meanwhile ends the wait. A wait on any other thread is
// not cut and makes no pass (its own stop request ends it).
inline constexpr int HubWaitSliceMs = 50;

// How much of a wait of remainingMs to wait now: at most HubWaitSliceMs on
// the GUI thread, all of it on any other.
[[nodiscard]] int HubWaitSlice(int remainingMs);

// After a slice: on the GUI thread one event pass, then false once the
// program is ending (TerminationRequested), so the wait is given up. Always
// true on any other thread.
[[nodiscard]] bool HubWaitGoesOn();

// Pauses for ms, in slices as above; false when it was given up.
[[nodiscard]] bool HubPause(int ms);
