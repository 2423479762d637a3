/*
 * Builds the progress window that project loading and saving report to through TProjectProgress,
 * and shows it as an embedded dialog item. Init deletes any earlier window, makes a new one on the
 * main window and registers it as TFileLoad::Progress; the destructor removes that registration.
 * Begin resets the bar and shows the item with a load or save title. SetStepCount, Step and
 * SetPercent move the bar and run one event pass without user input when it moved or when
 * ShowStepMs went by since the last pass. Finish keeps passing for PauseMs before closing the
 * item; Abort closes it at once.
 */
#include "shell/uFormLoadSave.h"

#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uManyShown.h"
#include "elements/uPlainText.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uEventPass.h"
#include "shell/uMainForm.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QThread>

#include <algorithm>

// A guarded pointer: it turns null when the window is deleted, so Init's check and other units
// never see a deleted window.
QPointer<TFormLoadSave> FormLoadSave;
// Static, so a change affects every later Finish.
int TFormLoadSave::PauseMs = 200;

namespace
{

constexpr int BarWidth = 480;
constexpr int BarHeight = 28;

// A bar picture: a vertical gradient between two colours with a thin
// highlight at the top.
QPixmap BarPicture(QColor top, QColor bottom)
{
    // RGB32 has no alpha, and the gradient fill covers the whole image, so every pixel ends up
    // opaque.
    QImage img(BarWidth, BarHeight, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, BarHeight);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    // The highlight is row 1, a little lighter than the top colour.
    p.setPen(top.lighter(115));
    p.drawLine(0, 1, BarWidth - 1, 1);
    p.end();
    return QPixmap::fromImage(img);
}

// The contents are scaled, so a later geometry change stretches or squeezes the 480 by 28 picture
// instead of cropping it.
QLabel *Picture(QWidget *parent, const QPixmap &pix)
{
    auto *l = NewPlainLabel(parent);
    l->setPixmap(pix);
    l->setScaledContents(true);
    l->setGeometry(2, 2, BarWidth, BarHeight);
    return l;
}

// A shape filling its parent: no fill, a grey frame 2 pixels wide.
class TBarFrame : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(QPen(ColorToQColor(0xA8A8A8), 2));
        p.setBrush(Qt::NoBrush);
        // A 2-pixel pen is centred on its path; the 1-pixel inset keeps the whole frame inside the
        // widget.
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

} // namespace

TFormLoadSave::TFormLoadSave(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormLoadSave"));
    setWindowTitle(RegisterLangText("tformloadsave.caption", "Datei..."));
    resize(500, 64);

    // In the 500 by 64 window this leaves 8 pixels left, right and below (24 + 32 = 56), the same
    // that resizeEvent keeps with height() - 40.
    PanelProgressBar = new QWidget(this);
    PanelProgressBar->setObjectName(QStringLiteral("PanelProgressBar"));
    PanelProgressBar->setGeometry(8, 24, 484, 32);
    PanelProgressBar->setAutoFillBackground(true);
    QPalette pal = PanelProgressBar->palette();
    pal.setColor(QPalette::Window, ColorToQColor(0x4080FF)); // orange
    PanelProgressBar->setPalette(pal);

    // Later siblings paint over earlier ones: the frame lies under the grey picture, and
    // ImageProgress lies on top and covers the grey share that is done.
    ProgbarBckgnd = new TBarFrame(PanelProgressBar);
    ProgbarBckgnd->setObjectName(QStringLiteral("ProgbarBckgnd"));
    ProgbarBckgnd->setGeometry(0, 0, 484, 32);
    ImageProgDisabled =
        Picture(PanelProgressBar, BarPicture(QColor(0xE8, 0xE8, 0xE8), QColor(0xC4, 0xC4, 0xC4)));
    ImageProgDisabled->setObjectName(QStringLiteral("ImageProgDisabled"));
    const QPixmap enabled = BarPicture(QColor(0x9C, 0xD8, 0x8C), QColor(0x3C, 0x9C, 0x34));
    ImageProgEnabled = Picture(PanelProgressBar, enabled);
    ImageProgEnabled->setObjectName(QStringLiteral("ImageProgEnabled"));
    ImageProgEnabled->hide();
    ImageProgress = Picture(PanelProgressBar, enabled);
    ImageProgress->setObjectName(QStringLiteral("ImageProgress"));
    // Position 0 gives a width of max(0 - 4, 0) = 0, so the bar starts empty.
    SetBarPosition(0);
}

TFormLoadSave::~TFormLoadSave()
{
    // The registration is cleared only while it still points here, so a newer window's
    // registration stays.
    if (TFileLoad::Progress == this)
        TFileLoad::Progress = nullptr;
}

void TFormLoadSave::resizeEvent(QResizeEvent *)
{
    // Anchored to the left, right and bottom edges.
    PanelProgressBar->setGeometry(8, height() - 40, std::max(width() - 16, 4), 32);
    ProgbarBckgnd->setGeometry(PanelProgressBar->rect());
    // The pictures fill the panel inside its 2-pixel frame: 484 - 4 = 480.
    const int w = std::max(PanelProgressBar->width() - 4, 0);
    ImageProgDisabled->setGeometry(2, 2, w, BarHeight);
    ImageProgEnabled->setGeometry(2, 2, w, BarHeight);
    SetBarPosition(Position);
}

void TFormLoadSave::SetBarPosition(int p)
{
    Position = std::clamp(p, 0, 100);
    // The share is of the full panel width: Position 50 on 484 gives 242 - 4 = 238, and Position
    // 100 gives 480, the same as the grey picture.
    const int w = std::max(Position * PanelProgressBar->width() / 100 - 4, 0);
    ImageProgress->setGeometry(2, 2, w, BarHeight);
}

void TFormLoadSave::ProcessPending()
{
    PassEventsWithoutInput();
    // The timer restarts after the pass, so SetPercent measures the time from the end of the last
    // pass.
    FSincePass.start();
}

void TFormLoadSave::SetPercent(int p)
{
    // A pass of the event loop paints the bar. A load or save calls this per
    // section: it passes when the bar moved, and otherwise once a step's
    // time went by since the last pass, so that a close, a signal and the
    // window's paint never wait long on a large file.
    const int before = Position;
    SetBarPosition(std::min(p, 100));
    // An invalid timer means no pass has run yet, so the first call always passes.
    if (Position != before || !FSincePass.isValid() || FSincePass.elapsed() >= ShowStepMs)
        ProcessPending();
}

void TFormLoadSave::SetStepCount(int n)
{
    // A count of 0 or less becomes 1, so Step never divides by zero.
    StepCount = std::max(n, 1);
    StepIndex = 1;
    Step();
}

void TFormLoadSave::Step()
{
    // Integer division plus 1: with StepCount 4 the calls give 26, 51, 76 and then 101, which is
    // clamped to 100; the call from SetStepCount already shows the first step.
    SetPercent(StepIndex * 100 / StepCount + 1);
    ++StepIndex;
}

void TFormLoadSave::Begin(bool saving)
{
    SetBarPosition(0);
    // Item stays null when Init found no dialog manager; the bar is still reset then.
    if (!Item)
        return;
    Item->Title = saving ? RegisterLangText("ufileloader.sflsavefile", "Speichert Datei")
                         : RegisterLangText("ufileloader.sflloadfile", "Lädt Datei");
    Item->Show();
}

void TFormLoadSave::Finish()
{
    QElapsedTimer t;
    t.start();
    // The passes go on during the pause, so the full bar is painted and a close request is taken;
    // with 10 ms sleeps a 200 ms pause makes at most about 20 passes.
    while (t.elapsed() < PauseMs) {
        ProcessPending();
        QThread::msleep(10);
    }
    CloseItem();
}

void TFormLoadSave::Abort()
{
    CloseItem();
}

void TFormLoadSave::CloseItem()
{
    // The item is closed only while it is the one its manager shows; otherwise nothing is closed.
    if (Item && Item->Manager && Item->Manager->CurrentItem() == Item.get())
        Item->Close();
}

void TFormLoadSave::Init()
{
    // The earlier window is deleted first, and the guarded pointer turns null.
    if (FormLoadSave)
        delete FormLoadSave.data();
    auto *form = new TFormLoadSave(MainForm);
    // The window stays hidden until Begin shows its item.
    form->hide();
    FormLoadSave = form;
    // Without a dialog manager the window gets no item, so Begin and CloseItem only reset the bar.
    if (ModalFormManager) {
        form->Item = std::make_unique<TEmbeddedModalFormItem>(ModalFormManager, form);
        form->Item->ShowOkButton = false;
        form->Item->ShowCloseButton = false;
        form->Item->ShowTitleBar = true;
        form->Item->Title = form->windowTitle();
    }
    TFileLoad::Progress = form;
}
