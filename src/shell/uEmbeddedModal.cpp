#include "shell/uEmbeddedModal.h"

#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uSheet.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QVBoxLayout>
#include <climits>

TEmbeddedModalFormManager *ModalFormManager = nullptr;

namespace
{

std::function<void(const QString &)> &ErrorHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

// The paled picture of the window; a click on it cancels the dialog. It
// covers the manager whole and paints every pixel of itself.
class TSnapshotView : public QWidget
{
public:
    TSnapshotView(QWidget *parent, const QImage *picture, std::function<void()> onClick)
        : QWidget(parent), Picture(picture), OnClick(std::move(onClick))
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (Picture->isNull())
            p.fillRect(rect(), palette().color(QPalette::Window));
        else
            p.drawImage(QRect(0, 0, width(), height()), *Picture);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        e->accept();
        Pressed = true;
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        const bool wasPressed = Pressed;
        Pressed = false;
        if (wasPressed && rect().contains(e->position().toPoint()) && OnClick)
            OnClick();
    }

private:
    const QImage *Picture;
    std::function<void()> OnClick;
    bool Pressed = false;
};

// A plain filled area.
class TFillPanel : public QWidget
{
public:
    TFillPanel(QWidget *parent, TColor c) : QWidget(parent), Fill(c) {}
    void SetFill(TColor c)
    {
        Fill = c;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), ColorToQColor(Fill));
    }

private:
    TColor Fill;
};

void SetWhite(QWidget *w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

// ---- TEmbeddedModalFormItem -------------------------------------------------------

TEmbeddedModalFormItem::TEmbeddedModalFormItem(TEmbeddedModalFormManager *manager, QWidget *form)
{
    if (!manager) {
        TEmbeddedModalFormManager::ErrorMessage(
            QStringLiteral("EmbeddedModalForm - ERROR: Missing reference to a "
                           "EmbeddedModalFormManager."));
        return;
    }
    if (!form) {
        TEmbeddedModalFormManager::ErrorMessage(QStringLiteral(
            "EmbeddedModalForm - ERROR: Create instance of embedded form before passing."));
        return;
    }
    Manager = manager;
    Form = form;
    manager->DockForm(this);
    IsSetUp = true;
}

TEmbeddedModalFormItem::TEmbeddedModalFormItem(TEmbeddedModalFormManager *manager, TMessageItemTag)
    : Manager(manager), IsSetUp(true)
{
}

bool TEmbeddedModalFormItem::ShowModal()
{
    if (!IsSetUp || !Form)
        return false;
    return Manager->ShowModal(this);
}

void TEmbeddedModalFormItem::Show()
{
    if (IsSetUp && Form)
        Manager->ShowItem(this);
}

void TEmbeddedModalFormItem::Close()
{
    if (IsSetUp)
        Manager->CloseItem();
}

// ---- TEmbeddedModalFormManager ----------------------------------------------------------

void TEmbeddedModalFormManager::SetErrorMessageHandler(std::function<void(const QString &)> h)
{
    ErrorHandler() = std::move(h);
}

void TEmbeddedModalFormManager::ErrorMessage(const QString &text)
{
    if (ErrorHandler())
        ErrorHandler()(text);
    else
        ShowPlainMessage(nullptr, QMessageBox::Critical, QApplication::applicationDisplayName(),
                         text);
}

TEmbeddedModalFormManager::TEmbeddedModalFormManager(QWidget *owner) : QWidget(owner), Owner(owner)
{
    setAutoFillBackground(false);
    // Shown, the manager lies under its snapshot, which covers it whole
    // (also while a resize waits for the new snapshot): Qt then paints
    // nothing of the window below it. A repaint of the progress bar would
    // otherwise pass over every instrument of the sheet below.
    setAttribute(Qt::WA_OpaquePaintEvent);

    Snapshot = new TSnapshotView(this, &SnapshotPicture, [this] { CancelClick(); });
    Snapshot->hide();

    // The frame lies below the dialog's parts and shows one pixel around them.
    Frame = new TFillPanel(this, 0x808080);

    CentreArea = new QScrollArea(this);
    CentreArea->setFrameShape(QFrame::NoFrame);
    CentreArea->setWidgetResizable(true);
    SetWhite(CentreArea);
    SetWhite(CentreArea->viewport());
    FormHost = new QWidget;
    SetWhite(FormHost);
    FormLayout = new QVBoxLayout(FormHost);
    FormLayout->setContentsMargins(0, 0, 0, 0);
    FormLayout->setSpacing(0);
    CentreArea->setWidget(FormHost);
    CentreArea->hide();

    ButtonBar = new TFillPanel(this, 0xE4E4E4);
    ButtonBar->hide();
    TitleBar = new TFillPanel(this, 0xE4E4E4);
    TitleBar->hide();

    OkButton = new QPushButton(QStringLiteral("OK"), ButtonBar);
    CloseButton = new QPushButton(QStringLiteral("Close"), ButtonBar);
    OkButton->setAutoDefault(true); // Return on a focused button presses it
    CloseButton->setAutoDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &TEmbeddedModalFormManager::OkClick);
    connect(CloseButton, &QPushButton::clicked, this, &TEmbeddedModalFormManager::CancelClick);

    TitleLabel = NewPlainLabel(TitleBar);
    QFont bold = TitleLabel->font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    TitleLabel->move(12, 7);

    MessagePanel = new QWidget(this);
    SetWhite(MessagePanel);
    MessagePanel->hide();

    MessageItem = new TEmbeddedModalFormItem(this, TEmbeddedModalFormItem::TMessageItemTag{});
    MessageItem->ShowOkButton = true;
    MessageItem->OkCaption = QStringLiteral("OK");
    MessageItem->ShowCloseButton = false;

    MessageText = new QPlainTextEdit(MessagePanel);
    MessageText->setGeometry(5, 10, 300, 50);
    MessageText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MessageText->setReadOnly(true);
    MessageText->setFrameShape(QFrame::NoFrame);
    MessageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MessageText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MessageText->hide();

    if (owner) {
        setGeometry(owner->rect());
        owner->installEventFilter(this);
    }
    hide();
}

TEmbeddedModalFormManager::~TEmbeddedModalFormManager()
{
    if (KeyFilterOn)
        qApp->removeEventFilter(this);
    if (Loop)
        Loop->quit();
    if (ModalFormManager == this)
        ModalFormManager = nullptr;
    delete MessageItem;
}

void TEmbeddedModalFormManager::SetColor(TColor c)
{
    static_cast<TFillPanel *>(ButtonBar)->SetFill(c);
    static_cast<TFillPanel *>(TitleBar)->SetFill(c);
}

void TEmbeddedModalFormManager::DockForm(TEmbeddedModalFormItem *item)
{
    QWidget *form = item->Form;
    item->FormWidth = form->width();
    item->FormHeight = form->height();
    form->setParent(FormHost, Qt::Widget); // no border any more, hidden
    form->setMinimumHeight(item->FormHeight);
    FormLayout->addWidget(form);
    form->hide();
    form->installEventFilter(this);
}

QRgb TEmbeddedModalFormManager::PalePixel(QRgb c)
{
    // Channels in 16-bit range: the midpoint between a mix (three quarters
    // the own channel, one eighth each of the others) and white.
    const unsigned r = unsigned(qRed(c)) * 257u;
    const unsigned g = unsigned(qGreen(c)) * 257u;
    const unsigned b = unsigned(qBlue(c)) * 257u;
    const unsigned r2 = (6 * r + g + b) / 16 + 32767;
    const unsigned g2 = (r + 6 * g + b) / 16 + 32767;
    const unsigned b2 = (r + g + 6 * b) / 16 + 32767;
    return qRgb(int(r2 >> 8), int(g2 >> 8), int(b2 >> 8));
}

QImage TEmbeddedModalFormManager::OwnerPicture(bool withoutParts) const
{
    // The window as it is, also where updates are held: a sheet just shown
    // holds its surface's until its one repaint, which waits for the next
    // pass of the event loop. Qt draws nothing of a held widget, not even
    // into a picture, and the opaque surface leaves what the picture's
    // memory held. Only what is in view is lifted.
    const TUpdatesLifted lifted(Owner, Owner->rect());
    if (!withoutParts)
        return Owner->grab(Owner->rect()).toImage().convertToFormat(QImage::Format_RGB32);
    // The window's own ground, then each of its shown parts but this one,
    // from the lowest up, as a grab of the whole window draws them.
    const qreal ratio = Owner->devicePixelRatioF();
    QImage img(Owner->size() * ratio, QImage::Format_RGB32);
    img.setDevicePixelRatio(ratio);
    img.fill(Owner->palette().color(QPalette::Window));
    QPainter p(&img);
    Owner->render(&p, QPoint(), QRegion(Owner->rect()), QWidget::DrawWindowBackground);
    for (QObject *o : Owner->children()) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w == this || w->isWindow() || w->isHidden())
            continue;
        w->render(&p, w->pos(), QRegion(w->rect()),
                  QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return img;
}

void TEmbeddedModalFormManager::TakeSnapshot(bool withoutParts)
{
    if (Owner) {
        // A sheet shown just now shows or hides its scroll bars, and repaints
        // its instruments once, on calls queued for the next pass of the
        // event loop; the picture is of the window once they ran.
        if (CurrentSheet && CurrentSheet->isVisible())
            QCoreApplication::sendPostedEvents(CurrentSheet, QEvent::MetaCall);
        setGeometry(Owner->rect());
        QImage img = OwnerPicture(withoutParts);
        for (int y = 0; y < img.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                line[x] = PalePixel(line[x]);
        }
        SnapshotPicture = img;
        Snapshot->setGeometry(0, 0, Owner->width(), Owner->height());
    }
    show();
    Snapshot->show();
    Snapshot->update();
}

void TEmbeddedModalFormManager::PlaceParts(int w, int h)
{
    const int W = width(), H = height();
    if (H < h + 160) {
        w += CentreArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, CentreArea);
        h = H - 160;
    }
    const bool okShown = Current && Current->ShowOkButton;
    const bool closeShown = Current && Current->ShowCloseButton;
    const bool titleShown = Current && Current->ShowTitleBar;

    const int left = (W - w) / 2, top = (H - h) / 2;
    CentreArea->setGeometry(left, top, w, h);
    MessagePanel->setGeometry(left, top, w, h);
    ButtonBar->setGeometry(left, top + h, w, 50);
    OkButton->setGeometry(closeShown ? w - 220 : w - 110, 9, 100, 32);
    CloseButton->setGeometry(w - 110, 9, 100, 32);
    TitleBar->setGeometry(left, top - 35, w, 35);
    const int frameTop = titleShown ? top - 36 : top - 1;
    const int frameHeight = h + (okShown || closeShown ? 52 : 2) + (titleShown ? 35 : 0);
    Frame->setGeometry(left - 1, frameTop, w + 2, frameHeight);
}

void TEmbeddedModalFormManager::ApplyItemTexts()
{
    if (!Current)
        return;
    OkButton->setText(Current->OkCaption);
    CloseButton->setText(Current->CloseCaption);
    OkButton->setVisible(Current->ShowOkButton);
    CloseButton->setVisible(Current->ShowCloseButton);
    ButtonBar->setVisible(Current->ShowOkButton || Current->ShowCloseButton);
    QString title = Current->Title;
    if (title.isEmpty() && Current->Form)
        title = Current->Form->windowTitle();
    TitleLabel->setText(title);
    TitleLabel->adjustSize();
    TitleBar->setVisible(Current->ShowTitleBar);
}

void TEmbeddedModalFormManager::ShowItem(TEmbeddedModalFormItem *item)
{
    if (!item || !item->Form)
        return;
    NoteFocus();
    Current = item;
    TakeSnapshot();
    PlaceParts(item->FormWidth, item->FormHeight);
    CentreArea->show();
    show();
    ApplyItemTexts();
    item->Form->show();
    if (item->ShowOkButton)
        OkButton->setFocus();
    else if (item->ShowCloseButton)
        CloseButton->setFocus();
    else
        item->Form->setFocus();
    raise();
    IsDone = true;
}

bool TEmbeddedModalFormManager::ShowModal(TEmbeddedModalFormItem *item)
{
    ShowItem(item);
    QPointer<TEmbeddedModalFormManager> self(this);
    const bool result = RunModalLoop();
    if (self)
        CloseItem();
    return result;
}

void TEmbeddedModalFormManager::NoteFocus()
{
    // A dialog shown over another one (a message over the progress window)
    // keeps the note of the first.
    if (!isHidden())
        return;
    QWidget *window = Owner ? Owner->window() : nullptr;
    QWidget *focused = window ? window->focusWidget() : QApplication::focusWidget();
    FocusBefore = focused && focused != this && !isAncestorOf(focused) ? focused : nullptr;
}

void TEmbeddedModalFormManager::GiveFocusBack()
{
    // Before the parts hide: Qt would hand the focus of a hidden part on to
    // the next widget in the window's tab order, wherever that lies.
    QWidget *back = FocusBefore.data();
    FocusBefore = nullptr;
    if (back && back->isVisible() && back->isEnabled()) {
        back->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The widget is gone or hidden meanwhile (a load hides the sheets): the
    // window itself takes the focus, so none stays on a hidden part.
    if (Owner) {
        QWidget *focused = Owner->window()->focusWidget();
        if (!focused || focused == this || isAncestorOf(focused))
            Owner->window()->setFocus(Qt::OtherFocusReason);
    }
}

void TEmbeddedModalFormManager::HideParts()
{
    GiveFocusBack();
    CentreArea->hide();
    ButtonBar->hide();
    TitleBar->hide();
    Snapshot->hide();
    hide();
    if (Current && Current->Form)
        Current->Form->hide();
}

void TEmbeddedModalFormManager::CloseItem()
{
    if (isHidden())
        return;
    if (IsDone)
        HideParts();
    else
        EndLoop(false); // the loop ends as cancelled; ShowModal hides the rest
}

void TEmbeddedModalFormManager::EndLoop(bool result)
{
    ModalResult = result;
    IsDone = true;
    if (Loop)
        Loop->quit();
}

void TEmbeddedModalFormManager::OkClick()
{
    EndLoop(true);
}

void TEmbeddedModalFormManager::CancelClick()
{
    EndLoop(false);
}

void TEmbeddedModalFormManager::EscKeyDown()
{
    EndLoop(false);
}

void TEmbeddedModalFormManager::CloseQuery()
{
    EndLoop(false);
}

void TEmbeddedModalFormManager::HookOwnerCloseQuery()
{
    // The owner's close events pass through eventFilter while the loop runs.
    if (!Owner || !Owner->isWindow()) {
        ErrorMessage(QStringLiteral("EmbeddedModalForm - ERROR: Owner of EmbeddedModalFormManager "
                                    "has to be of type TForm"));
        return;
    }
    OwnerHooked = true;
}

void TEmbeddedModalFormManager::UnhookOwnerCloseQuery()
{
    OwnerHooked = false;
}

bool TEmbeddedModalFormManager::RunModalLoop()
{
    HookOwnerCloseQuery();
    IsDone = false;
    ModalResult = false;
    QEventLoop loop;
    QEventLoop *outer = Loop;
    Loop = &loop;
    QPointer<TEmbeddedModalFormManager> self(this);
    if (!IsDone)
        loop.exec(QEventLoop::AllEvents);
    if (!self) // the window went away while the dialog waited
        return false;
    Loop = outer;
    UnhookOwnerCloseQuery();
    return ModalResult;
}

void TEmbeddedModalFormManager::ShowText(const QString &title, const QString &text)
{
    MessageItem->Title = title;
    MessageItem->ShowTitleBar = true;
    ShowMessageBox(text);
    MessageItem->ShowTitleBar = false;
}

int TEmbeddedModalFormManager::TextHeight(const QString &text) const
{
    const int margin = int(MessageText->document()->documentMargin());
    const int width = MessageText->width() - 2 * margin;
    if (text.isEmpty() || width < 10)
        return 1;
    const QFontMetrics fm(MessageText->font());
    return fm.boundingRect(QRect(0, 0, width, INT_MAX / 4), Qt::TextWordWrap, text).height();
}

void TEmbeddedModalFormManager::ShowMessageBox(const QString &text)
{
    NoteFocus();
    Current = MessageItem;
    TakeSnapshot();
    int w = 500;
    if (width() <= 660)
        w = width() - 160;
    if (w < 100)
        w = 100;
    MessageText->resize(w - 10, MessageText->height());
    MessageText->clear();
    MessageText->setPlainText(text);
    const int th = TextHeight(text);
    int h;
    if (height() < th + 185) {
        MessageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        h = height() - 160;
    } else {
        MessageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        h = th + 25;
    }
    MessageText->setGeometry(5, 10, w - 10, h - 15);
    MessageText->show();
    PlaceParts(w, h);
    MessagePanel->show();
    MessagePanel->raise();
    ApplyItemTexts();
    OkButton->setFocus();
    QPointer<TEmbeddedModalFormManager> self(this);
    RunModalLoop();
    if (!self)
        return;
    GiveFocusBack();
    MessagePanel->hide();
    Snapshot->hide();
    ButtonBar->hide();
    TitleBar->hide();
    hide();
    MessageText->clear();
    MessageText->hide();
}

void TEmbeddedModalFormManager::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The snapshot covers the manager at every size; stretched until it is
    // taken anew.
    Snapshot->setGeometry(rect());
    if (isHidden())
        return;
    if (!IsDone) {
        // The snapshot no longer fits: a waiting dialog is cancelled.
        EndLoop(false);
        HideParts();
        return;
    }
    // A dialog that does not wait (a load's progress window) stays, on the
    // window at its new size: the window lays out its parts for that size
    // after this event (the manager follows the window's resize before the
    // window itself does), so the backdrop is taken anew once that is done.
    if (!RefitPending) {
        RefitPending = true;
        QMetaObject::invokeMethod(
            this, [this] { Refit(); }, Qt::QueuedConnection);
    }
}

void TEmbeddedModalFormManager::Refit()
{
    RefitPending = false;
    if (isHidden() || !IsDone || !Current || Current == MessageItem)
        return;
    TakeSnapshot(true);
    PlaceParts(Current->FormWidth, Current->FormHeight);
}

void TEmbeddedModalFormManager::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!KeyFilterOn) {
        qApp->installEventFilter(this);
        KeyFilterOn = true;
    }
}

void TEmbeddedModalFormManager::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    if (KeyFilterOn) {
        qApp->removeEventFilter(this);
        KeyFilterOn = false;
    }
}

bool TEmbeddedModalFormManager::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Esc anywhere in the dialog cancels it, before the control sees it.
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Escape && watched->isWidgetType() && !isHidden()) {
            auto *w = static_cast<QWidget *>(watched);
            if (w == this || isAncestorOf(w)) {
                EscKeyDown();
                return true;
            }
        }
        break;
    }
    case QEvent::Resize:
        if (watched == Owner)
            setGeometry(Owner->rect());
        break;
    case QEvent::Close:
        if (watched == Owner) {
            // Closing is allowed here; the owner's own handler then decides.
            if (OwnerHooked)
                CloseQuery();
        } else if (watched->isWidgetType() &&
                   static_cast<QWidget *>(watched)->parentWidget() == FormHost) {
            CloseQuery(); // a docked form asked to close
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
