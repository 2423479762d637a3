#pragma once
// In-window messages in tests: runs an action that shows a message of the
// main window's dialog manager (at once or from the event loop), lets the
// caller look at it, closes it with a click on its OK button as the user
// does and gives its text. GUI thread only.

#include "test_wait.h"

#include "shell/uEmbeddedModal.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// The text of the message `action` showed, empty when none appeared within
// ms milliseconds. `lookAt` (when given) runs while the message is shown,
// before the OK button is clicked.
inline QString TakeMessage(const std::function<void()> &action, const std::function<void()> &lookAt,
                           int ms = 20000)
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
        if (lookAt)
            lookAt();
        QTest::mouseClick(ModalFormManager->OkButton, Qt::LeftButton);
    });
    poll.start();
    action();
    WaitUntil([&] { return seen; }, ms);
    return text;
}

inline QString TakeMessage(const std::function<void()> &action, int ms = 20000)
{
    return TakeMessage(action, {}, ms);
}
