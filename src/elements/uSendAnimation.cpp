#include "elements/uSendAnimation.h"

#include "elements/uDrawHelpers.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>
#include <mutex>

namespace
{

// The bar: a filled rectangle without outline.
class TAnimBar : public QWidget
{
public:
    TAnimBar(QWidget *parent, const QColor &fill) : QWidget(parent), Fill(fill)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Fill);
    }

private:
    QColor Fill;
};

std::mutex ReceiverLock;
QObject *Receiver = nullptr;
QMetaObject::Connection ReceiverGone;

} // namespace

TAnim *TAnim::Create(QWidget *control, int width, int height, int result)
{
    if (!control)
        return nullptr;
    return new TAnim(control, width, height, result);
}

TAnim::TAnim(QWidget *control, int width, int height, int result) : QObject(control)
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
    auto *bar = new TAnimBar(control, ColorToQColor(fill));
    bar->setGeometry(width - 80, 0, 40, height);
    bar->raise();
    bar->show();
    Bar = bar;
    Timer = new QTimer(this);
    Timer->setInterval(StepInterval);
    connect(Timer, &QTimer::timeout, this, &TAnim::Step);
    Timer->start();
    Steps = 0;
    Stride = bar->width() / 3;
}

TAnim::~TAnim()
{
    // When the control goes first, its children (the bar among them) are
    // already gone and Bar is null.
    delete Bar.data();
}

void TAnim::Step()
{
    if (Bar)
        Bar->move(Bar->x() + Stride, Bar->y());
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
