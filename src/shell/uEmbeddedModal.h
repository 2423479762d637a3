#pragma once
// Dialogs shown inside the main window: the manager freezes the window's
// picture into a pale snapshot, and shows on top of it, centred, either a
// form docked into it once at start or a plain text, with a title bar above
// and a bar with OK and Close buttons below. A modal show runs a local event
// loop until the user confirms or cancels; the rest of the program keeps
// running meanwhile. When the window changes its size (the window manager
// maximises it), a waiting dialog is cancelled; one that does not wait (a
// load's progress window) stays, on the window's picture taken anew at the
// new size, centred again. GUI thread only.

#include "core/uTypes.h"

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class QEventLoop;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TEmbeddedModalFormManager;

// One dialog: a form bound to the manager.
class TEmbeddedModalFormItem
{
public:
    // Docks `form` into the manager's centre area (it loses its border, fills
    // the area, keeps its current height as minimum height and is hidden).
    // Without manager or form an error is shown and the item stays unusable.
    TEmbeddedModalFormItem(TEmbeddedModalFormManager *manager, QWidget *form);

    QPointer<QWidget> Form;
    bool ShowOkButton = true;
    bool ShowCloseButton = false;
    bool ShowTitleBar = false;
    QString OkCaption = QStringLiteral("OK");
    QString CloseCaption = QStringLiteral("Close");
    QString Title; // empty: the form's own caption
    TEmbeddedModalFormManager *Manager = nullptr;
    // The form's size when it was docked: the size the dialog is laid out for.
    int FormWidth = 0;
    int FormHeight = 0;

    bool Valid() const { return IsSetUp; }
    // True when the user confirmed with OK.
    bool ShowModal();
    // Shows the dialog and returns at once.
    void Show();
    void Close();

private:
    friend class TEmbeddedModalFormManager;
    struct TMessageItemTag {
    };
    TEmbeddedModalFormItem(TEmbeddedModalFormManager *manager, TMessageItemTag);
    bool IsSetUp = false;
};

class TEmbeddedModalFormManager : public QWidget
{
    Q_OBJECT
public:
    // A child of `owner` (the main window) that fills its client area; hidden
    // while no dialog is shown.
    explicit TEmbeddedModalFormManager(QWidget *owner);
    ~TEmbeddedModalFormManager() override;

    // Colour of the title bar and the button bar.
    void SetColor(TColor c);

    bool ShowModal(TEmbeddedModalFormItem *item);
    void ShowItem(TEmbeddedModalFormItem *item);
    void CloseItem();
    // A text message with a title bar ("Hilfe" for the help texts).
    void ShowText(const QString &title, const QString &text);
    // A text message with an OK button; returns when it was closed.
    void ShowMessageBox(const QString &text);

    void OkClick();
    void CancelClick();
    void EscKeyDown();

    bool Done() const { return IsDone; }
    // A dialog is shown (modal or not, a form or a text message).
    bool DialogShown() const { return !isHidden(); }
    bool Result() const { return ModalResult; }
    TEmbeddedModalFormItem *CurrentItem() const { return Current; }

    // The parts, in the order they lie (later ones above earlier ones).
    QWidget *Snapshot = nullptr;
    QWidget *Frame = nullptr;
    QScrollArea *CentreArea = nullptr;
    QWidget *ButtonBar = nullptr;
    QWidget *TitleBar = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CloseButton = nullptr;
    QLabel *TitleLabel = nullptr;
    QWidget *MessagePanel = nullptr;
    QPlainTextEdit *MessageText = nullptr;
    TEmbeddedModalFormItem *MessageItem = nullptr;

    // The paled picture shown behind the dialog.
    const QImage &SnapshotImage() const { return SnapshotPicture; }
    // The paling of one pixel (8-bit channels in and out).
    static QRgb PalePixel(QRgb c);
    // Height of `text` word-wrapped to the message text's width (1 for an
    // empty text or a width below 10).
    int TextHeight(const QString &text) const;

    // Shows the manager's error messages; by default a standard message box.
    static void SetErrorMessageHandler(std::function<void(const QString &)> handler);
    static void ErrorMessage(const QString &text);

protected:
    void resizeEvent(QResizeEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TEmbeddedModalFormItem;
    void DockForm(TEmbeddedModalFormItem *item);
    // The paled picture of the window behind the dialog; `withoutParts`
    // leaves out the dialog shown now (the window's picture at a new size
    // behind the same dialog).
    void TakeSnapshot(bool withoutParts = false);
    [[nodiscard]] QImage OwnerPicture(bool withoutParts) const;
    // After a resize of the window: a dialog that does not wait gets the
    // backdrop at the new size and stands in its middle again.
    void Refit();
    void PlaceParts(int w, int h);
    void ApplyItemTexts();
    bool RunModalLoop();
    void HookOwnerCloseQuery();
    void UnhookOwnerCloseQuery();
    void CloseQuery();
    void EndLoop(bool result);
    void HideParts();
    // The widget that had the focus before the first dialog showed, and
    // giving the focus back to it when the dialog goes.
    void NoteFocus();
    void GiveFocusBack();

    QWidget *Owner = nullptr;
    QWidget *FormHost = nullptr;
    QVBoxLayout *FormLayout = nullptr;
    QImage SnapshotPicture;
    TEmbeddedModalFormItem *Current = nullptr;
    bool IsDone = true;
    bool ModalResult = false;
    bool OwnerHooked = false;
    bool KeyFilterOn = false;
    bool RefitPending = false; // a Refit is posted
    QEventLoop *Loop = nullptr;
    QPointer<QWidget> FocusBefore;
};

// The program's one manager, made by the start-up.
extern TEmbeddedModalFormManager *ModalFormManager;
