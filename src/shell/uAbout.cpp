/*
 * Builds the About form: a bold heading, three read-only text areas stacked below it and a frame
 * animation near the top right. The constructor lays the parts out for a design size of 720 by
 * 592. FillTexts fills the areas from the resource texts, then FitTexts grows the library area to
 * its text and places the info area directly below it, reaching down to the form's bottom.
 * resizeEvent keeps the right margins and fits again. CreateAboutItem wraps the form in an
 * embedded dialog item with an OK button and a title bar.
 */
#include "shell/uAbout.h"

#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uPictures.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <algorithm>
#include <string>

TFormAbout *FormAbout = nullptr;

namespace
{

constexpr int DesignWidth = 720;
constexpr int DesignHeight = 592;
constexpr TColor FormColor = 0xF0F0F0;

// The text area and the ground around its text both take the given colour, so the area blends into
// the form.
QPlainTextEdit *MakeMemo(QWidget *parent, const QRect &r, TColor background)
{
    auto *m = new QPlainTextEdit(parent);
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setFocusPolicy(Qt::NoFocus);
    QPalette pal = m->palette();
    pal.setColor(QPalette::Base, ColorToQColor(background));
    pal.setColor(QPalette::Window, ColorToQColor(background));
    m->setPalette(pal);
    m->setGeometry(r);
    return m;
}

// The height a text area needs to show all of its text at its width.
int TextHeight(const QPlainTextEdit *m)
{
    // The margin counts once on each side of the text, so it is subtracted and added back twice.
    const int margin = int(m->document()->documentMargin()) + m->frameWidth();
    // From the widget's width: the viewport is laid out only once shown.
    const int width = std::max(1, m->width() - 2 * margin);
    // A very tall rectangle, so that word wrapping alone decides the height; 4 pixels spare are
    // added.
    const QRect r = QFontMetrics(m->font()).boundingRect(QRect(0, 0, width, 100000),
                                                         Qt::TextWordWrap, m->toPlainText());
    return r.height() + 2 * margin + 4;
}

} // namespace

// ---- TRunningCheetah -------------------------------------------------------------

TRunningCheetah::TRunningCheetah(QWidget *owner) : QWidget(owner)
{
    setFixedSize(144, 118);
    // paintEvent draws each frame into this copy and then shows the copy.
    Background = BuiltinPicture("Background").convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 8; ++i)
        Frames[size_t(i)] = BuiltinPicture("RunCheetah" + std::to_string(i + 1));
    Timer = new QTimer(this);
    Timer->setInterval(50);
    // The timer always runs; Animated only decides whether it advances, so clearing Animated holds
    // the current frame.
    connect(Timer, &QTimer::timeout, this, [this] {
        if (Animated)
            Tick();
    });
    Timer->start();
}

void TRunningCheetah::Tick()
{
    FrameIndex = FrameIndex >= 7 ? 0 : FrameIndex + 1;
    update();
}

void TRunningCheetah::paintEvent(QPaintEvent *)
{
    {
        // The painter on Background must end before Background is drawn to the widget, hence its
        // own scope.
        QPainter bp(&Background);
        bp.drawImage(6, 28, Frames[size_t(FrameIndex)]);
    }
    QPainter p(this);
    p.drawImage(0, 0, Background);
}

// ---- TFormAbout ------------------------------------------------------------------------

TFormAbout::TFormAbout(QWidget *parent) : QWidget(parent)
{
    resize(DesignWidth, DesignHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(FormColor));
    setPalette(pal);
    setAutoFillBackground(true);

    Label1 = NewPlainLabel(this);
    QFont big = Label1->font();
    big.setBold(true);
    big.setPixelSize(30);
    Label1->setFont(big);
    Label1->move(16, 8);

    // Stacked from the top: 48, 136 and 291, so the info area ends at 558 at the design size.
    MemoVersion = MakeMemo(this, QRect(16, 48, 691, 88), FormColor);
    MemoLibs = MakeMemo(this, QRect(16, 48 + 88, 693, 155), FormColor);
    // Called while MemoLibs is still empty, so it skips FitTexts, which would reach MemoInfo
    // before it exists.
    UseLibraryFont();
    MemoInfo = MakeMemo(this, QRect(16, 48 + 88 + 155, 691, 267), FormColor);

    RunningCheetah1 = new TRunningCheetah(this);
    RunningCheetah1->move(568, 8);

    ApplyFormTexts();
}

void TFormAbout::ApplyFormTexts()
{
    setWindowTitle(LangText("tformabout.caption"));
    Label1->setText(LangText("tformabout.label1.caption"));
    Label1->adjustSize();
}

void TFormAbout::FillTexts()
{
    MemoVersion->clear();
    MemoVersion->appendPlainText(LangText("uabout.saboutversion") +
                                 QString::fromLatin1(AboutVersion) +
                                 QString::fromLatin1(AboutPlatform));
    MemoVersion->appendPlainText(LangText("uabout.saboutdate") + QString::fromLatin1(AboutDate));
    MemoVersion->appendPlainText(LangText("uabout.saboutnote1"));
    MemoVersion->appendPlainText(LangText("uabout.saboutnote2"));
    MemoLibs->clear();
    MemoLibs->appendPlainText(LangText("uabout.saboutlibs"));
    MemoInfo->clear();
    MemoInfo->appendPlainText(LangText("uabout.saboutinfo"));
    FitTexts();
}

void TFormAbout::UseLibraryFont()
{
    // A little smaller than the other texts, still easy to read.
    QFont f = font();
    // For example a 9-point font gives 8 points, and 8.5 also gives 8, the floor.
    f.setPointSizeF(std::max(8.0, f.pointSizeF() - 1));
    MemoLibs->setFont(f);
    if (!MemoLibs->toPlainText().isEmpty())
        FitTexts();
}

void TFormAbout::FitTexts()
{
    if (MemoLibs->toPlainText().isEmpty())
        return;
    // With a form height of 592 and the library area ending at 300, the info area gets at least
    // 592 - 300 - 8 = 284 pixels.
    MemoLibs->resize(MemoLibs->width(), TextHeight(MemoLibs));
    const int top = MemoLibs->y() + MemoLibs->height();
    MemoInfo->setGeometry(MemoInfo->x(), top, MemoInfo->width(),
                          std::max(TextHeight(MemoInfo), height() - top - 8));
}

void TFormAbout::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Anchored to the right: the text areas keep their right margins, the
    // animation its distance from the right edge.
    const int w = width();
    // The design width of 691 grows with the form: at width 800 it is 771, so the right margin
    // stays 13 pixels.
    MemoVersion->resize(w - DesignWidth + 691, MemoVersion->height());
    MemoLibs->setGeometry(16, MemoVersion->y() + MemoVersion->height(), w - DesignWidth + 693,
                          MemoLibs->height());
    MemoInfo->setGeometry(16, MemoLibs->y() + MemoLibs->height(), w - DesignWidth + 691,
                          MemoInfo->height());
    // 568 at the design width, 648 at width 800.
    RunningCheetah1->move(w - DesignWidth + 568, RunningCheetah1->y());
    FitTexts();
}

// Only the OK button is shown, with its caption and the title from the resource texts.
TEmbeddedModalFormItem *CreateAboutItem(TEmbeddedModalFormManager *manager, TFormAbout *form)
{
    auto *item = new TEmbeddedModalFormItem(manager, form);
    item->ShowOkButton = true;
    item->OkCaption = LangText("ulangstrings.sok");
    item->ShowCloseButton = false;
    item->Title = LangText("uabout.saboutdashwerk");
    item->ShowTitleBar = true;
    return item;
}
