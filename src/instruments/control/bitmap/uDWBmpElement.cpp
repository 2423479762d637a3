/*
 * Holds the parts every bitmap instrument is built from. TBmpImage draws one picture unscaled.
 * TBmpCaption draws the name text, fitted into the inner area, on a contrasting plate.
 * TDWBmpElement owns up to MaxPictures picture slots and one caption overlay stacked over them.
 * Through the event filter, the overlay turns its pointer events into the
 * OverlayPress/Move/Release/Click hooks that subclasses implement. Setting a picture file reloads
 * its slot, sizes the instrument to picture 0 plus the frame, and lets the subclass lay out and
 * show its pictures. Static helpers create the file keys and property rows the classes share.
 */
#include "instruments/control/bitmap/uDWBmpElement.h"

#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "instruments/control/bitmap/uBmpPictures.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// ---- picture control --------------------------------------------------------------------

TBmpImage::TBmpImage(QWidget *parent) : QWidget(parent)
{
    // Pointer events pass through to what lies beneath, so a picture never takes them from the
    // overlay.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TBmpImage::SetPicture(const QImage &img)
{
    FPicture = img;
    update();
}

void TBmpImage::paintEvent(QPaintEvent *)
{
    // A null picture, such as the one returned for an unknown built-in name, draws nothing and
    // leaves the control transparent.
    if (FPicture.isNull())
        return;
    QPainter p(this);
    // Drawn at its own size: a larger control leaves the rest transparent, and a smaller one clips
    // the picture.
    p.drawImage(0, 0, FPicture);
}

// ---- caption ----------------------------------------------------------------------------

TBmpCaption::TBmpCaption(QWidget *parent) : QLabel(parent)
{
    MakePlain(this); // it paints the caption itself; Qt never lays it out as markup either
}

const TBmpCaption::TFit &TBmpCaption::Fit() const
{
    // Fitting measures the text at each size; a paint of an unchanged
    // caption (a slider handle moving beneath it) takes the last fit.
    if (FFit.Valid && FFit.Text == text() && FFit.Size == size() && FFit.Base == font() &&
        FFit.Alignment == alignment())
        return FFit;
    // The cache key is text, size, base font and alignment. The fitted font is found first, and
    // the flags are derived from that font, not the base font.
    FFit = TFit{true, text(), size(), font(), alignment(), FittedFont(), 0, {}};
    FFit.Flags = DrawFlags(FFit.Font);
    // Without text the area stays empty, and paintEvent then draws neither plate nor text.
    if (!FFit.Text.isEmpty()) {
        const QRect area = rect().adjusted(Inset, Inset, -Inset, -Inset);
        // Intersecting with the inset area keeps the plate inside the caption even when the text
        // overflows it.
        FFit.Area =
            QFontMetrics(FFit.Font).boundingRect(area, FFit.Flags, FFit.Text).intersected(area);
    }
    return FFit;
}

QFont TBmpCaption::FittedFont() const
{
    QFont f = font();
    // Example: a caption 100 px wide leaves room for 96 px of text.
    const int room = width() - 2 * Inset;
    if (text().isEmpty() || room <= 0)
        return f;
    // Point sizes where the font has them, else pixel sizes (6 points are
    // 8 pixels at 96 dpi).
    const bool points = f.pointSizeF() > 0;
    // The floor is 6 for points or 8 for pixels. Sizes drop in 0.5 steps and never below the
    // floor. Example: a 9 pt caption too wide for its room tries 8.5, 8, ... down to 6, then stops
    // shrinking and leaves the rest to wrapping. For pixel fonts int() truncates, so 12.5 becomes
    // 12.
    const double floor = points ? MinPoints : MinPoints * 4 / 3;
    double size = points ? f.pointSizeF() : f.pixelSize();
    while (QFontMetrics(f).horizontalAdvance(text()) > room && size - 0.5 >= floor) {
        size -= 0.5;
        if (points)
            f.setPointSizeF(size);
        else
            f.setPixelSize(int(size));
    }
    return f;
}

int TBmpCaption::DrawFlags(const QFont &font) const
{
    // Wraps between words; a word that is wider than the caption on its own
    // wraps where it must.
    int flags = int(alignment()) | Qt::TextWordWrap;
    // Measured in the fitted font, so a word may still fit after shrinking. Words are split at
    // spaces only.
    const QFontMetrics fm(font);
    const int room = width() - 2 * Inset;
    for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (fm.horizontalAdvance(word) > room)
            flags |= Qt::TextWrapAnywhere;
    return flags;
}

void TBmpCaption::paintEvent(QPaintEvent *)
{
    const TFit &fit = Fit();
    if (fit.Area.isEmpty())
        return;
    const QColor ink = palette().color(QPalette::WindowText);
    // Dark ink (lightness below 128) gets a mostly opaque white plate, and light ink a translucent
    // black one, so the text contrasts with the plate whatever picture lies underneath.
    const QColor plate = ink.lightness() < 128 ? QColor(255, 255, 255, 215) : QColor(0, 0, 0, 170);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(plate);
    // The plate reaches Inset beyond the text sideways and 1 px above and below, with 3 px rounded
    // corners.
    p.drawRoundedRect(QRectF(fit.Area.adjusted(-Inset, -1, Inset, 1)), 3, 3);
    p.setFont(fit.Font);
    p.setPen(ink);
    // Text is drawn with the flags and rect it was measured with, so it lands on the plate's area.
    p.drawText(rect().adjusted(Inset, Inset, -Inset, -Inset), fit.Flags, fit.Text);
}

// ---- instrument -------------------------------------------------------------------------

TDWBmpElement::TDWBmpElement(QWidget *owner, std::initializer_list<const char *> builtIns,
                             Qt::Alignment captionAlignment)
    : TDWControl(owner)
{
    InputKind = ikOutputChannel;
    FFont = TDWFont{"default", 0, clDefault, 0};
    // Names beyond MaxPictures are dropped. FCount counts the created pictures, so picture index
    // equals position in builtIns.
    for (const char *name : builtIns) {
        if (FCount == MaxPictures)
            break;
        TPicture &pic = Pic(FCount++);
        pic.Slot.BuiltIn = BmpBuiltinPicture(name);
        // The pictures are created before the overlay, so the later-created overlay is stacked
        // above all of them.
        pic.Image = new TBmpImage(this);
        pic.Image->SetPicture(pic.Slot.Shown());
        pic.Image->resize(pic.Slot.Shown().size());
    }
    Overlay = new TBmpCaption(this);
    Overlay->setObjectName(QStringLiteral("Overlay"));
    Overlay->setAlignment(captionAlignment);
    // Provisional 6 px margin. PanelResize replaces it with the frame width, and std::max keeps
    // the size non-negative for a widget smaller than 12 px.
    Overlay->setGeometry(6, 6, std::max(0, width() - 12), std::max(0, height() - 12));
    ApplyDWFont(Overlay, FFont);
    // Routes the overlay's events to eventFilter below.
    Overlay->installEventFilter(this);
    Overlay->show();
}

void TDWBmpElement::FinishCreate()
{
    FrameShape->SetBrushColor(BackgroundFill);
    NameChanged();
    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
    WantsRefresh = false;
    UpdateImages();
    SyncEditComp();
}

bool TDWBmpElement::MayShow(int k) const
{
    // Example: with a picture-0 file and no file for k this is false, so a built-in marked picture
    // is never mixed with the user's own picture 0. Without a picture-0 file it is always true.
    return Pic(0).Slot.FileName().empty() || !Pic(k).Slot.FileName().empty();
}

std::string TDWBmpElement::GetFileImage(int i) const
{
    // Reading the file name also refreshes the row's load mark.
    ShowFileStatus(i);
    return Pic(i).Slot.FileName();
}

void TDWBmpElement::SetFileImage(int i, const std::string &name)
{
    TPicture &pic = Pic(i);
    (void)pic.Slot.SetFile(name); // a failure keeps the built-in picture, marked on the page
    pic.Image->SetPicture(pic.Slot.Shown());
    // A new picture 0 may change the instrument's size, and any new picture changes the layout.
    PanelResize(this);
    UpdateImages();
    ShowFileStatus(i);
    SyncEditComp();
    // Only picture 0 sets the size, so only then do the selection frames and the size row need
    // refreshing.
    if (i == 0) {
        UpdateSelectionFrames();
        RefreshPropertyRow(PageRows().Size, this);
    }
}

void TDWBmpElement::ShowFileStatus(int i) const
{
    // The rows belong to whichever instrument the page is bound to; marking them for another
    // instrument would mark the wrong rows.
    if (TPropertyEditor::BoundObject() != this)
        return;
    ShowPictureFileStatus(PageRows().Files[static_cast<std::size_t>(i)].data(), Pic(i).Slot,
                          RegisterLangText("udwcontrols.sdwbmploadfailed",
                                           "Die Bilddatei kann nicht geladen werden; das "
                                           "Standardbild wird gezeigt."));
}

void TDWBmpElement::PanelResize(QWidget *)
{
    const int fw = FrameWidth;
    const QSize pic = Shown(0).size();
    // Example: picture 0 at 86 x 28 with FrameWidth 2 gives 90 x 32.
    const QSize want(std::max(0, pic.width()) + 2 * fw, std::max(0, pic.height()) + 2 * fw);
    // Comparing first skips a resize when the size already matches, which ends the round trip.
    if (size() != want)
        resize(want); // a visible instrument comes back here once more
    // The overlay always covers exactly the inner area inside the frame, and LayoutPictures places
    // the pictures from that.
    Overlay->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
    LayoutPictures();
}

void TDWBmpElement::FillInnerArea()
{
    // The overlay's rect is the inner area, so every picture control gets the same rect.
    const QRect inner = Overlay->geometry();
    for (int i = 0; i < FCount; ++i)
        Pic(i).Image->setGeometry(inner);
}

void TDWBmpElement::NameChanged()
{
    Overlay->setText(QStr(ComposeCaption(ShowDenom, Denom, ShowSource, Source, ArrowCaption)));
}

void TDWBmpElement::SetFont(const TDWFont &f)
{
    // The new base font invalidates the caption's cached fit, so the next paint fits the text
    // anew.
    CopyFont(FFont, f);
    ApplyDWFont(Overlay, FFont);
    SyncEditComp();
}

bool TDWBmpElement::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != Overlay)
        return TDWControl::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    // A double click's second press arrives as DblClick, not Press. Treating it as a press keeps
    // presses and releases paired.
    case QEvent::MouseButtonDblClick: { // the second press of a double click
        const auto *me = static_cast<QMouseEvent *>(e);
        // Only a left press arms a click, but OverlayPress gets every button.
        if (me->button() == Qt::LeftButton)
            FClickArmed = true;
        OverlayPress(*me);
        // Consumed, so the label never handles the event itself.
        return true;
    }
    case QEvent::MouseMove:
        OverlayMove(*static_cast<QMouseEvent *>(e));
        return true;
    case QEvent::MouseButtonRelease: {
        const auto *me = static_cast<QMouseEvent *>(e);
        if (me->button() == Qt::LeftButton) {
            // A click needs the release inside the overlay. Dragging off and releasing outside
            // cancels the click, but the release is still delivered.
            const bool click = FClickArmed && Overlay->rect().contains(me->position().toPoint());
            FClickArmed = false;
            if (click)
                OverlayClick();
        }
        OverlayRelease(*me);
        return true;
    }
    case QEvent::Enter:
    case QEvent::Leave:
        // Enter and Leave are not consumed, so the label still receives them.
        Hovering = e->type() == QEvent::Enter;
        UpdateImages();
        return false;
    default:
        return false;
    }
}

// ---- keys and rows ----------------------------------------------------------------------

void TDWBmpElement::KeysPictureFiles(std::initializer_list<const char *> keys)
{
    // Each lambda captures its own i by value, so each key addresses its own picture index.
    int i = 0;
    for (const char *key : keys) {
        TFLEString::Create(
            key, [i](TFileObject *o) { return ObjAs<TDWBmpElement>(o)->GetFileImage(i); },
            [i](TFileObject *o, const std::string &name) {
                ObjAs<TDWBmpElement>(o)->SetFileImage(i, name);
            });
        ++i;
    }
}

void TDWBmpElement::AddHeadRows(const QString &title, TPageRows &rows)
{
    using C = TDWBmpElement;
    AddTitleRow(title);
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TEEEAusgangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowSource),
                             SetterOf<C>(&C::SetShowSource));
    TEEEIntPaar *size = AddPlaceRows();
    // The size follows picture 0, so both fields are read-only.
    size->Field1->setEnabled(false);
    size->Field2->setEnabled(false);
    // Kept so the row can be refreshed after picture 0 changes. The QPointer clears itself if the
    // row widget is deleted.
    rows.Size = size;
}

void TDWBmpElement::AddPictureRows(std::initializer_list<QString> captions, TPageRows &rows)
{
    TEEESubTitel::Add(
        DWText("udwcontrols.sdwbmpdarstellung", "Bitmapdateien für Instrumentendarstellung"));
    int i = 0;
    for (const QString &caption : captions) {
        // Recorded in picture order so ShowFileStatus finds row i for picture i.
        rows.Files[static_cast<std::size_t>(i)] = TEEEBildDatei::Add(
            caption, [i](TFileObject *o) { return ObjAs<TDWBmpElement>(o)->GetFileImage(i); },
            [i](TFileObject *o, const std::string &name) {
                ObjAs<TDWBmpElement>(o)->SetFileImage(i, name);
            });
        ++i;
    }
    TEEELinie::Add();
}

void TDWBmpElement::AddTailRows(int descrHeight, const QString &descr)
{
    using C = TDWBmpElement;
    AddAnimationRow(GetterOf<C>(&TDWAnimElement::GetShowAnim),
                    SetterOf<C>(&TDWAnimElement::SetShowAnim));
    TEEELinie::Add();
    AddFontAndFrameRows<C>(false);
    TEEELinie::Add();
    TEEEBeschreibung::Add(descrHeight, descr);
    TEEELinie::Add();
}
