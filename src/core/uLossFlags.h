#pragma once
// The three loss warnings: send loss, receive loss and connection lost. Any
// thread raises a flag where the event happens; the hub's 400 ms timer calls
// Refresh on the GUI thread, which clears each raised flag and enables its
// warning label on the main window. Reset (connect, compile, value reset)
// clears the flags and disables the labels again.

#include <atomic>
#include <functional>

enum class TLossKind { SendLoss = 0, RecvLoss = 1, ConnLost = 2 };

// Enables or disables the warning label of one loss kind. Registered by the
// main window at start-up; called on the GUI thread only.
using TLossLabelHook = std::function<void(TLossKind kind, bool enabled)>;

struct TLossNotification {
    std::atomic<bool> SendLoss{false};
    std::atomic<bool> RecvLoss{false};
    // Set directly by the interface list on a failed connect or a lost link.
    std::atomic<bool> ConnLost{false};

    // Main window labels; may be empty (nothing is shown then).
    TLossLabelHook LabelHook;

    // Any thread. Usable as queue overflow callbacks.
    void SignalSendLoss() { SendLoss.store(true, std::memory_order_relaxed); }
    void SignalRecvLoss() { RecvLoss.store(true, std::memory_order_relaxed); }

    // GUI thread: clears all three flags and disables the three labels.
    void Reset();
    // GUI thread: for each raised flag, in the order send loss, receive loss,
    // connection lost, clears it and enables its label. A label stays enabled
    // until the next Reset.
    void Refresh();
};

extern TLossNotification LossFlags;
