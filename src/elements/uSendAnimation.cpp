#include "elements/uSendAnimation.h"

#include "elements/uDrawHelpers.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <mutex>

namespace
{

const QString TrackName = QStringLiteral("SendAnimationTrack");

// The track of a control: paints the bars of the control's running
// animations in the order they started (the newest on top). It never takes
// the mouse and paints nothing of its own, so Qt does not count it among the
// opaque children; made and shown with the control's first send and kept.
class TAnimTrack : public QWidget
{
public:
    explicit TAnimTrack(QWidget *control) : QWidget(control)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(TrackName);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        for (QObject *o : parentWidget()->children())
            if (auto *a = qobject_cast<TAnim *>(o); a && !a->Place.isEmpty())
                p.fillRect(a->Place, a->Fill);
    }
};

// The control's track, made and shown on the first call; it is placed over
// the control's top `height` pixels and kept on top of its siblings. Each
// change here is one of the control's size or children, not of a step.
QWidget *TrackOf(QWidget *control, int height)
{
    // By name: without a meta object of its own the track is any QWidget to
    // findChild.
    auto *track = dynamic_cast<TAnimTrack *>(
        control->findChild<QWidget *>(TrackName, Qt::FindDirectChildrenOnly));
    const bool made = !track;
    if (made)
        track = new TAnimTrack(control);
    const QRect place(0, 0, control->width(), made ? height : std::max(height, track->height()));
    if (track->geometry() != place)
        track->setGeometry(place);
    // A raise costs a pass over the control's siblings: only when another
    // widget of the control lies above the track (the animations themselves
    // are no widgets).
    const QObjectList &children = control->children();
    const auto top = std::find_if(children.crbegin(), children.crend(),
                                  [](const QObject *o) { return o->isWidgetType(); });
    if (top != children.crend() && *top != track)
        track->raise();
    if (track->isHidden())
        track->show();
    return track;
}

// Asks the track to repaint `place` (its coordinates) where its window can
// show it. A control out of its sheet's view (or under many others off the
// view) asks for nothing: Qt would still check the request against each of
// the control's later siblings. Scrolling it into view repaints it whole,
// with the bars where they are then.
void UpdateSeen(QWidget *track, const QRect &place)
{
    QRect seen = place & track->rect();
    for (QWidget *w = track; !seen.isEmpty() && !w->isWindow() && w->parentWidget();
         w = w->parentWidget())
        seen = seen.translated(w->pos()) & w->parentWidget()->rect();
    if (!seen.isEmpty())
        track->update(place);
}

std::mutex ReceiverLock;
QObject *Receiver = nullptr;
QMetaObject::Connection ReceiverGone;

} // namespace

TAnim *TAnim::Create(QWidget *control, int width, int height, int result)
{
    if (!control)
        return nullptr;
    // The track first: as the control's earlier child it goes before the
    // animations when the control is destroyed.
    QWidget *track = TrackOf(control, height);
    return new TAnim(control, track, width, height, result);
}

TAnim::TAnim(QWidget *control, QWidget *track, int width, int height, int result)
    : QObject(control), Track(track)
{
    TColor fill = 0xFFFFFF; // a shape's own fill for an unknown result
    switch (result) {
    case SendResultAccepted:
        fill = 0x008000;
        break;
    case SendResultNotSent:
        fill = 0x00FFFF;
        break;
    case SendResultNotCompiled:
        fill = 0x0000FF;
        break;
    default:
        break;
    }
    Fill = ColorToQColor(fill);
    Place = QRect(width - 80, 0, 40, height);
    UpdateSeen(Track, Place);
    Timer = new QTimer(this);
    Timer->setInterval(StepInterval);
    connect(Timer, &QTimer::timeout, this, &TAnim::Step);
    Timer->start();
    Steps = 0;
    Stride = Place.width() / 3;
}

TAnim::~TAnim()
{
    // When the control goes first, its track is already gone.
    if (Track)
        UpdateSeen(Track, Place);
}

void TAnim::Step()
{
    if (Track) {
        const QRect old = Place;
        Place.translate(Stride, 0);
        UpdateSeen(Track, old.united(Place));
    }
    ++Steps;
    if (Steps < StepCount)
        return;
    Timer->stop();
    deleteLater();
}

void SetSendAnimationReceiver(QObject *receiver)
{
    std::lock_guard<std::mutex> g(ReceiverLock);
    QObject::disconnect(ReceiverGone);
    Receiver = receiver;
    if (receiver)
        ReceiverGone = QObject::connect(receiver, &QObject::destroyed, [receiver] {
            std::lock_guard<std::mutex> g2(ReceiverLock);
            if (Receiver == receiver)
                Receiver = nullptr;
        });
}

QObject *SendAnimationReceiver()
{
    std::lock_guard<std::mutex> g(ReceiverLock);
    return Receiver;
}

void PostSendAnimation(QWidget *element, int result)
{
    std::lock_guard<std::mutex> g(ReceiverLock);
    if (Receiver)
        QCoreApplication::postEvent(Receiver, new TSendAnimationEvent(element, result));
}
