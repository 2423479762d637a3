#pragma once
// The send animation: a small coloured bar that slides along the top edge of
// a control and vanishes after six steps of 25 ms. Green: the command was
// queued for an interface; yellow: it did not go out; red: the output is not
// compiled. The animation belongs to its control and dies with it.
//
// The bars are painted by one track per control: a see-through child widget
// made and shown with the first send and kept; a step repaints the bar's old
// and new place only. No widget is shown, moved, hidden or deleted per step,
// so Qt keeps its cache of the sheet's opaque children (rebuilding it walks
// every instrument of the sheet). Each repaint is still checked by Qt against
// the control's later siblings. GUI thread.
//
// Senders on the GUI thread create a TAnim directly; a sender on another
// thread calls PostSendAnimation, whose event the run sheet turns into a
// TAnim on the GUI thread.

#include <QColor>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QTimer;

// Send results.
inline constexpr int SendResultAccepted = 1;    // green $008000
inline constexpr int SendResultNotSent = 2;     // yellow $00FFFF
inline constexpr int SendResultNotCompiled = 3; // red $0000FF

class TAnim : public QObject
{
    Q_OBJECT
public:
    // Starts an animation on `control`: `width` is the control's width,
    // `height` the bar's height (6 everywhere). Returns nullptr without control.
    static TAnim *Create(QWidget *control, int width, int height, int result);

    // The control's track, which paints this bar among the others.
    QPointer<QWidget> Track;
    // The bar's place and fill in the control's coordinates.
    QRect Place;
    QColor Fill;
    QTimer *Timer = nullptr;
    int Steps = 0;
    int Stride = 0;

    static constexpr int StepInterval = 25; // ms
    static constexpr int StepCount = 6;

private:
    TAnim(QWidget *control, QWidget *track, int width, int height, int result);
    ~TAnim() override;
    void Step();
};

// The deferred request of a worker thread: message 1125 with the element and
// the send result.
inline constexpr QEvent::Type MsgSendAnimation = QEvent::Type(1125);

class TSendAnimationEvent : public QEvent
{
public:
    TSendAnimationEvent(QWidget *element, int result)
        : QEvent(MsgSendAnimation), Element(element), Guard(element), Result(result)
    {
    }
    // The element as posted; compare it only, use it after checking that it
    // still stands on a sheet (or that Guard is still set).
    QWidget *const Element;
    const QPointer<QWidget> Guard;
    const int Result;
};

// Registers the object that receives the events of PostSendAnimation (the run
// sheet); nullptr unregisters. The registration ends by itself when the
// receiver is destroyed. GUI thread.
void SetSendAnimationReceiver(QObject *receiver);
QObject *SendAnimationReceiver();

// Posts a TSendAnimationEvent to the registered receiver and returns at once;
// without a receiver nothing happens. Any thread.
void PostSendAnimation(QWidget *element, int result);
