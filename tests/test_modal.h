#pragma once
// In-window messages in tests: runs an action that shows a message of the
// main window's dialog manager (at once or from the event loop), confirms
// it and gives its text.

#include "test_wait.h"

#include "shell/uEmbeddedModal.h"

#include <QPlainTextEdit>
#include <QTimer>

#include <functional>

// The text of the message `action` showed, empty when none appeared within
// ms milliseconds.
inline QString TakeMessage(const std::function<void()> &action, int ms = 20000)
{
    QString text;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seen || !ModalFormManager || !ModalFormManager->isVisible())
            return;
        seen = true;
        text = ModalFormManager->MessageText->toPlainText();
        ModalFormManager->OkClick();
    });
    poll.start();
    action();
    WaitUntil([&] { return seen; }, ms);
    return text;
}
