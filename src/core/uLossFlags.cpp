/*
 * Defines the shared loss flags; Reset switches all three labels off whether or not a flag was
 * raised, Refresh switches on only the labels whose flags it clears.
 */
#include "core/uLossFlags.h"

TLossNotification LossFlags;

void TLossNotification::Reset()
{
    SendLoss.store(false, std::memory_order_relaxed);
    RecvLoss.store(false, std::memory_order_relaxed);
    ConnLost.store(false, std::memory_order_relaxed);
    if (LabelHook) {
        LabelHook(TLossKind::SendLoss, false);
        LabelHook(TLossKind::RecvLoss, false);
        LabelHook(TLossKind::ConnLost, false);
    }
}

void TLossNotification::Refresh()
{
    const std::pair<std::atomic<bool> *, TLossKind> flags[] = {
        {&SendLoss, TLossKind::SendLoss},
        {&RecvLoss, TLossKind::RecvLoss},
        {&ConnLost, TLossKind::ConnLost},
    };
    for (auto [flag, kind] : flags) {
        // exchange reads and clears in one atomic step, so a flag raised by another thread in
        // between is shown now or at the next Refresh, never dropped.
        if (flag->exchange(false, std::memory_order_relaxed) && LabelHook)
            LabelHook(kind, true);
    }
}
