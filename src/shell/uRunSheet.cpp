#include "shell/uRunSheet.h"

#include "elements/uDWControls.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uSendAnimation.h"
#include "elements/uSheet.h"
#include "shell/uEmbeddedModal.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QShortcut>

#include <atomic>

TRunSheet *RunSheet = nullptr;

namespace
{
// The sheet host as seen from other threads: set and cleared on the GUI
// thread, read by the posting threads.
std::atomic<TRunSheet *> PostTarget{nullptr};

constexpr TColor RunSheetColor = 0xD2EAEC;

struct TMenuText {
    QAction **Action;
    const char *Name;
    const char *German;
};
} // namespace

TAsyncElementEvent::TAsyncElementEvent(TDWElement *element, int param)
    : QEvent(MsgAsyncEvent), Element(element), Param(param)
{
}

TRunSheet::TRunSheet(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RunSheet"));
    setFocusPolicy(Qt::StrongFocus);

    // The menus open only when edit mode asks for them.
    setContextMenuPolicy(Qt::NoContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    MenuItem_ToFront = PopupMenu1->addAction(QString());
    MenuItem_ToBack = PopupMenu1->addAction(QString());
    PopupMenu1->addSeparator();
    MenuItem_Copy = PopupMenu1->addAction(QString());
    MenuItem_Paste = PopupMenu1->addAction(QString());
    PopupMenu1->addSeparator();
    MenuItem_Del = PopupMenu1->addAction(QString());
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    MenuItem_Paste2 = PopupMenu2->addAction(QString());
    ApplyTexts();

    connect(MenuItem_ToFront, &QAction::triggered, this, [this] { MenuItem_ToFrontClick(); });
    connect(MenuItem_ToBack, &QAction::triggered, this, [this] { MenuItem_ToBackClick(); });
    connect(MenuItem_Copy, &QAction::triggered, this, [this] { MenuItem_CopyClick(); });
    connect(MenuItem_Paste, &QAction::triggered, this, [this] { MenuItem_PasteClick(); });
    connect(MenuItem_Del, &QAction::triggered, this, [this] { MenuItem_DelClick(); });
    connect(MenuItem_Paste2, &QAction::triggered, this, [this] { MenuItem_PasteClick(); });

    // The project keys belong to the window, not to the sheets: a key the
    // sheets never see (the focus on a ribbon button, in the property
    // editor, on another page) still saves or opens.
    if (parent) {
        QWidget *window = parent->window();
        SaveShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), window);
        OpenShortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_O), window);
        connect(SaveShortcut, &QShortcut::activated, this, [this] { ProjectKey(Qt::Key_S); });
        connect(OpenShortcut, &QShortcut::activated, this, [this] { ProjectKey(Qt::Key_O); });
    }

    RunSheet = this;
    PostTarget.store(this, std::memory_order_release);
    SetSendAnimationReceiver(this);
}

TRunSheet::~TRunSheet()
{
    PostTarget.store(nullptr, std::memory_order_release);
    delete SaveShortcut.data();
    delete OpenShortcut.data();
    if (SendAnimationReceiver() == this)
        SetSendAnimationReceiver(nullptr);
    if (RunSheet == this)
        RunSheet = nullptr;
    // Events still queued for the host are dropped by Qt with it.
}

void TRunSheet::ApplyTexts()
{
    const TMenuText texts[] = {
        {&MenuItem_ToFront, "menuitem_tofront", "Nach Vorne"},
        {&MenuItem_ToBack, "menuitem_toback", "Nach Hinten"},
        {&MenuItem_Copy, "menuitem_copy", "Kopieren"},
        {&MenuItem_Paste, "menuitem_paste", "Einfügen"},
        {&MenuItem_Del, "menuitem_del", "Löschen"},
        {&MenuItem_Paste2, "menuitem_paste2", "Einfügen"},
    };
    for (const auto &t : texts)
        (*t.Action)->setText(
            RegisterLangText(std::string("trunsheet.") + t.Name + ".caption", t.German));
}

void TRunSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(RunSheetColor));
}

bool TRunSheet::FormKeyDown(QKeyEvent *e)
{
    return Hooks.EditModeKeyDown && Hooks.EditModeKeyDown(e);
}

bool TRunSheet::DialogOpen()
{
    // An embedded dialog runs its own loop inside the main window, which
    // keeps taking keys meanwhile; a save started from there would run
    // under the progress window of another load or save.
    return QApplication::activeModalWidget() != nullptr ||
           (ModalFormManager && ModalFormManager->DialogShown());
}

void TRunSheet::ProjectKey(Qt::Key key)
{
    if (DialogOpen())
        return;
    if (key == Qt::Key_S && Hooks.SaveProject)
        Hooks.SaveProject();
    else if (key == Qt::Key_O && Hooks.OpenProject)
        Hooks.OpenProject();
}

void TRunSheet::keyPressEvent(QKeyEvent *e)
{
    if (FormKeyDown(e))
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

void TRunSheet::MenuItem_ToFrontClick()
{
    if (Hooks.BringSelectedToFront)
        Hooks.BringSelectedToFront();
}

void TRunSheet::MenuItem_ToBackClick()
{
    if (Hooks.SendSelectedToBack)
        Hooks.SendSelectedToBack();
}

void TRunSheet::MenuItem_CopyClick()
{
    TDWElement *e = PopupTarget.data();
    if (!e || !CurrentSheet || e->Sheet() != CurrentSheet)
        return;
    if (Hooks.CopyElement)
        Hooks.CopyElement(e);
}

void TRunSheet::MenuItem_PasteClick()
{
    if (!Hooks.ClipboardElement)
        return;
    TDWElement *e = Hooks.ClipboardElement();
    // Only an instrument that still stands on a sheet duplicates itself; a
    // reference to a deleted one is never followed.
    if (!e || TSheet::FindSheetOfElement(e) < 0)
        return;
    e->Duplicate();
}

void TRunSheet::MenuItem_DelClick()
{
    if (Hooks.DeleteSelected)
        Hooks.DeleteSelected();
}

void TRunSheet::HandleSendAnimation(QWidget *element, const QPointer<QWidget> &guard, int result)
{
    if (!element || !guard || guard.data() != element)
        return;
    auto *e = qobject_cast<TDWElement *>(element);
    if (!e)
        return;
    const int index = TSheet::FindSheetOfElement(e);
    if (index < 0 || index >= int(SheetList.size()) ||
        SheetList[std::size_t(index)] != CurrentSheet)
        return;
    TAnim::Create(e, e->width(), 6, result);
}

void TRunSheet::HandleAsyncEvent(TDWElement *element, int param)
{
    if (element)
        element->HandleAsyncEvent(param);
}

bool TRunSheet::event(QEvent *e)
{
    if (e->type() == MsgSendAnimation) {
        if (auto *m = dynamic_cast<TSendAnimationEvent *>(e))
            HandleSendAnimation(m->Element, m->Guard, m->Result);
        return true;
    }
    if (e->type() == MsgAsyncEvent) {
        if (auto *m = dynamic_cast<TAsyncElementEvent *>(e))
            HandleAsyncEvent(m->Element.data(), m->Param);
        return true;
    }
    return QWidget::event(e);
}

void PostRunSheetAsyncEvent(TDWElement *element, int param)
{
    TRunSheet *target = PostTarget.load(std::memory_order_acquire);
    if (!target || !element)
        return;
    QCoreApplication::postEvent(target, new TAsyncElementEvent(element, param));
}
