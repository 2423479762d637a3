/*
 * Shows one of several picture files, chosen by the input value, on an inner panel, and hides the
 * instrument in run mode when the value selects no picture. Refresh maps the value to a picture
 * number with PictureFor and switches to it with SelectPicture, which repaints and calls
 * AdjustSize. ResizePicture stores a control size for each picture, and DrawnRect fits that
 * picture into it. AdjustSize makes the instrument's own size follow the current picture in
 * fixWidth, fixHeight and orig modes. The editor rows in FileRows and SizeRow are static and
 * shared by all instances; UpdateSizeEntry and ShowFileStatus touch them only while the property
 * editor is bound to this instance.
 */
#include "instruments/display/uDWPicture.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileObject.h"
#include "files/uPaths.h"
#include "instruments/control/uControlBase.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

TFLSet *TDWPicture::ClassFileSet = nullptr;
TFLFamily TDWPicture::FileKeys;
std::array<QPointer<QWidget>, TDWPicture::MaxPictures> TDWPicture::FileRows;
QPointer<QWidget> TDWPicture::SizeRow;

namespace
{
// Values this close above a step still count to the step below.
constexpr double StepTolerance = 0.000001;
constexpr TColor PanelColor = 0x808080;
const TCaptionRule NameLine{"", "=", "=", false};

// Round to the nearest integer, halves to even; guarded against huge values.
int RoundSide(double x)
{
    // Non-finite products give 0, and the clamp to plus or minus 1e9 keeps the cast to int
    // defined.
    if (!std::isfinite(x))
        return 0;
    return static_cast<int>(std::clamp(std::nearbyint(x), -1e9, 1e9));
}

// The panel draws the instrument's current picture.
class TPicturePanel : public QWidget
{
public:
    TPicturePanel(TDWPicture *owner) : QWidget(owner), Owner(owner)
    {
        // The auto-filled background in PanelColor shows wherever the picture leaves the panel
        // uncovered, or everywhere when nothing is drawn.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, ColorToQColor(PanelColor));
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const int k = Owner->CurrentPicture;
        // CurrentPicture is 1-based; when it is out of range, or the picture or rectangle is
        // empty, only the background shows.
        if (k < 1 || k > TDWPicture::MaxPictures)
            return;
        const QImage &img = Owner->Pictures[k - 1].Picture();
        const QRect r = Owner->DrawnRect();
        if (img.isNull() || r.isEmpty())
            return;
        QPainter p(this);
        p.drawImage(r.topLeft(), Scaled(img, r.size()));
    }

private:
    // The picture at the drawn size, scaled once per picture and size: a
    // large photo is not scaled down again for every paint.
    const QImage &Scaled(const QImage &img, const QSize &size)
    {
        // A picture already at the drawn size, as in orig mode or a small picture in a
        // proportional mode, is drawn as it is and the cache is not touched.
        if (img.size() == size)
            return img;
        // The key changes when another image is passed, and the size check catches a new drawn
        // size; the empty initial cache never matches a non-empty size, so the first call always
        // scales.
        if (img.cacheKey() != FCacheKey || size != FCache.size()) {
            FCache = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            FCacheKey = img.cacheKey();
        }
        return FCache;
    }

    TDWPicture *Owner;
    QImage FCache;
    qint64 FCacheKey = 0;
};
} // namespace

TDWPicture::TDWPicture(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = 11;
    TypeName = "DWPicture";
    InputKind = ikExpression;
    FileSet = ClassFileSet;
    resize(200, 200);
    PicQty = 1;
    ViewMode = vmFixWidth;
    CurrentPicture = 1;
    // InitValue and value 1 select picture 1 from the start, so a new instrument with a free input
    // shows its first picture.
    InitValue = 1.0;
    SetValue(1.0);
    FFont = TDWFont{"default", 0, 0x00FF00, 0};

    PicturePanel = new TPicturePanel(this);
    PicturePanel->setObjectName(QStringLiteral("PicturePanel"));
    PicturePanel->show();
    // The name label is a child of the panel, so it lies over the picture and moves with the
    // panel.
    NameLabel = NewPlainLabel(PicturePanel);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->move(4, 2);
    ApplyDWFont(NameLabel, FFont);
    NameLabel->show();

    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
    WantsRefresh = true;
}

int TDWPicture::PictureFor(double v) const
{
    const int n = std::clamp(PicQty, 1, MaxPictures);
    // Returns the first k with v - 0.000001 < k: 0 and negative values give 0 (hidden), 1 gives 1,
    // 1.3 gives 2, 1.0000005 still gives 1, and values above picQty - 1 give picQty, e.g. 5 with
    // picQty 3 gives 3.
    for (int k = 0; k <= n - 1; ++k)
        if (v - StepTolerance < k)
            return k;
    return n;
}

QRect TDWPicture::DrawnRect() const
{
    const int k = CurrentPicture;
    if (k < 1 || k > MaxPictures)
        return {};
    const QImage &img = Pictures[k - 1].Picture();
    if (img.isNull())
        return {};
    const QSize control = ImageSizes[k - 1];
    const QSize own = img.size();
    // Every rectangle starts at the panel's top-left corner.
    switch (ViewMode) {
    case vmStretch:
        return QRect(QPoint(0, 0), control);
    case vmOrig:
        return QRect(QPoint(0, 0), own);
    default:
        // Proportional: a picture larger than its control shrinks to fit,
        // keeping its ratio; a smaller one keeps its own size.
        if (own.width() <= control.width() && own.height() <= control.height())
            return QRect(QPoint(0, 0), own);
        // This branch serves fit, fixWidth and fixHeight. Example: an 800 x 600 picture in a 400 x
        // 400 control is drawn 400 x 300, while a 300 x 200 picture stays 300 x 200.
        return QRect(QPoint(0, 0), own.scaled(control, Qt::KeepAspectRatio));
    }
}

void TDWPicture::Refresh()
{
    TDWElement::Refresh();
    const int k = PictureFor(GetValue());
    // With no edit-mode hook installed, the instrument counts as running.
    const bool editing = EditModeHooks.EditModeActive && EditModeHooks.EditModeActive();
    // Value 0 hides the instrument once, guarded by HiddenInRun, so repeated zeros do not hide it
    // again; in edit mode it stays visible and shows picture 1.
    if (k == 0) {
        if (!HiddenInRun) {
            HiddenInRun = true;
            if (!editing)
                hide();
        }
        if (editing)
            SelectPicture(1);
        return;
    }
    SelectPicture(k);
    // The next value that selects a picture shows the instrument again and clears the flag.
    if (HiddenInRun) {
        show();
        HiddenInRun = false;
    }
}

void TDWPicture::SelectPicture(int k)
{
    if (k == CurrentPicture)
        return;
    CurrentPicture = k;
    PicturePanel->update();
    // The new picture may have another aspect ratio, so the instrument size is recomputed for it.
    AdjustSize();
}

void TDWPicture::ResizePicture(int i)
{
    // Only loaded pictures within picQty get a control size; the others keep their last one.
    if (i < 1 || i > MaxPictures || i > PicQty || Pictures[i - 1].Empty())
        return;
    const QImage &img = Pictures[i - 1].Picture();
    const int fw = FrameWidth;
    const int pw = width() - 2 * fw;
    const int ph = height() - 2 * fw;
    const double r = double(img.width()) / double(img.height());
    QSize s(pw, ph);
    // Outside fit mode the control is the inner size. In fit mode it keeps the picture's ratio and
    // matches the inner size on one side: at 200 x 100 (ratio 2), a 400 x 100 picture (ratio 4)
    // gives 400 x 100 and a 100 x 100 picture gives 200 x 200. An inner height of 0 gives 0 x 0.
    if (ViewMode == vmFit) {
        const double rp = ph != 0 ? double(pw) / double(ph) : 0;
        if (r > rp)
            s = QSize(RoundSide(ph * r), ph);
        else
            s = QSize(pw, RoundSide(pw / r));
    }
    ImageSizes[i - 1] = s;
    // Only the shown picture needs a repaint.
    if (i == CurrentPicture)
        PicturePanel->update();
}

void TDWPicture::AdjustSize()
{
    // Only the current picture drives the instrument size, and only when it is loaded.
    const int k = CurrentPicture;
    if (k < 1 || k > MaxPictures || Pictures[k - 1].Empty())
        return;
    const QImage &img = Pictures[k - 1].Picture();
    const double r = double(img.width()) / double(img.height());
    const int fw = FrameWidth;
    switch (ViewMode) {
    case vmFixWidth: {
        // Example: width 200, frame 2 and a 400 x 300 picture give an inner height of 196 / 1.333
        // = 147, so the height becomes 151.
        const int h = RoundSide((width() - 2 * fw) / r) + 2 * fw;
        if (h != height())
            SetHeight(h);
        break;
    }
    case vmFixHeight: {
        const int w = RoundSide((height() - 2 * fw) * r) + 2 * fw;
        if (w != width())
            SetWidth(w);
        break;
    }
    // orig sets the inner size to the picture's own pixel size; fit and stretch leave the
    // instrument size alone.
    case vmOrig:
        if (QSize(width() - 2 * fw, height() - 2 * fw) != img.size()) {
            SetWidth(img.width() + 2 * fw);
            SetHeight(img.height() + 2 * fw);
        }
        break;
    default:
        break;
    }
}

void TDWPicture::UpdateSizeEntry() const
{
    // The shared row may be gone or be of another type; nothing happens unless it is the integer
    // pair row and the editor shows this instance.
    auto *row = dynamic_cast<TEEEIntPaar *>(SizeRow.data());
    if (!row || TPropertyEditor::BoundObject() != this)
        return;
    // A side is editable unless it is derived: fixHeight computes the width from the height,
    // fixWidth computes the height from the width, and orig takes both from the picture.
    const bool widthFree = ViewMode != vmFixHeight && ViewMode != vmOrig;
    const bool heightFree = ViewMode != vmFixWidth && ViewMode != vmOrig;
    row->Field1->setEnabled(widthFree);
    row->Field2->setEnabled(heightFree);
    row->LoadValue(const_cast<TDWPicture *>(this));
}

void TDWPicture::PanelResize(QWidget *)
{
    const int fw = FrameWidth;
    // The panel is placed first, so the current picture's control size and the instrument size are
    // recomputed from the new size before the size row, edit component and selection frames are
    // updated.
    PicturePanel->setGeometry(fw, fw, std::max(0, width() - 2 * fw),
                              std::max(0, height() - 2 * fw));
    NameLabel->adjustSize();
    ResizePicture(CurrentPicture);
    AdjustSize();
    UpdateSizeEntry();
    SyncEditComp();
    UpdateSelectionFrames();
}

void TDWPicture::NameChanged()
{
    // The caption is cut to 255 characters, and the label is then resized to its text.
    NameLabel->setText(
        QStr(FirstChars(ComposeCaption(ShowDenom, Denom, ShowSource, Source, NameLine), 255)));
    NameLabel->adjustSize();
}

void TDWPicture::SetInitValue(double v)
{
    TDWElement::SetInitValue(v);
    Refresh();
    SyncEditComp();
}

int TDWPicture::GetViewMode() const
{
    // Any read of the mode also updates the enabled fields of the size row for this instance.
    UpdateSizeEntry();
    return ViewMode;
}

void TDWPicture::SetViewMode(int m)
{
    // m is brought into 0 .. 4, fit to orig.
    ClampInt(m, vmFit, vmOrig);
    if (m != ViewMode) {
        ViewMode = m;
        // Control sizes depend on the mode, so every picture up to picQty is resized, not only the
        // shown one.
        for (int i = 1; i <= PicQty; ++i)
            ResizePicture(i);
        AdjustSize();
        UpdateSizeEntry();
        UpdateSelectionFrames();
        PicturePanel->update();
    }
    SyncEditComp();
}

int TDWPicture::GetPicQty() const
{
    ShowFirstRows(FileKeys, FileRows, PicQty);
    return PicQty;
}

void TDWPicture::SetPicQty(int n)
{
    ClampInt(n, 1, MaxPictures);
    // Picture slots beyond n keep their files; PictureFor and ResizePicture ignore them until
    // picQty grows again.
    if (n != PicQty) {
        PicQty = n;
        ShowFirstRows(FileKeys, FileRows, n);
    }
    SyncEditComp();
}

std::string TDWPicture::GetPicFile() const
{
    // Outside 1 .. 10 the file name is empty; otherwise the read also updates the load-failure
    // mark of that row.
    if (EEIndex < 1 || EEIndex > MaxPictures)
        return {};
    ShowFileStatus(EEIndex);
    return Pictures[EEIndex - 1].FileName();
}

void TDWPicture::SetPicFile(const std::string &name)
{
    const int i = EEIndex;
    if (i < 1 || i > MaxPictures)
        return;
    // A file that cannot be read leaves the picture empty; its row says so.
    (void)Pictures[i - 1].SetFile(name);
    // After a new file comes the repaint, then the new control size for this picture, the
    // instrument size for the current picture, and the row status.
    PicturePanel->update();
    ResizePicture(i);
    AdjustSize();
    UpdateSelectionFrames();
    ShowFileStatus(i);
    SyncEditComp();
}

void TDWPicture::ShowFileStatus(int i) const
{
    // The rows are shared by all instances, so only the instance the editor shows may mark them.
    if (TPropertyEditor::BoundObject() != this)
        return;
    ShowPictureFileStatus(
        FileRows[static_cast<std::size_t>(i - 1)].data(), Pictures[i - 1],
        RegisterLangText("udwpicture.spicloadfailed", "Die Bilddatei kann nicht geladen werden."));
}

void TDWPicture::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    ApplyDWFont(NameLabel, FFont);
    NameLabel->adjustSize();
    SyncEditComp();
}

TEEListing *TDWPicture::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWPicture::InitFileSet()
{
    using C = TDWPicture;
    ClassFileSet = CreateClassSection<C>("DWPICTURE");
    KeysShowDenomSource<C>();
    // The names are listed in TViewMode order, fit 0 to orig 4, so the stored index is the mode.
    TFLEEnum::Create("viewMode", {"fit", "stretch", "fixWidth", "fixHeight", "orig"},
                     GetterOf<C>(&C::GetViewMode), SetterOf<C>(&C::SetViewMode));
    KeyPosition<C>();
    KeySize<C>();
    TFLEInteger::Create("picQty", GetterOf<C>(&C::GetPicQty), SetterOf<C>(&C::SetPicQty));
    // There is one picFile key for each picture 1 .. 10; only the first is enabled here, and the
    // picQty accessors enable the rest.
    FileKeys = CreateFamily<TFLEString>("picFile", 1, MaxPictures, GetterOf<C>(&C::GetPicFile),
                                        SetterOf<C>(&C::SetPicFile));
    FileKeys.EnableFirst(1);
    TFLEReal::Create("init", GetterOf<C>(&TDWElement::GetInitValue),
                     SetterOf<C>(&TDWElement::SetInitValue));
    TFLEFont::Create("font", GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    KeyFrameColor<C>();
    KeyFrameWidth<C>();
    return ClassFileSet;
}

void TDWPicture::InitEditorListing()
{
    using C = TDWPicture;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwpicture.spictitel", "Bildanzeige"));
    TEEELinie::Add();
    AddNameAndInputRows<C>();
    TEEELinie::Add();
    TEEEAuswahlbox::Add(DWText("udwpicture.spicmode", "Bildmodus"),
                        {DWText("udwpicture.spicfit", "Einpassen"),
                         DWText("udwpicture.spicstretch", "Strecken"),
                         DWText("udwpicture.spicfixwidth", "Feste Breite"),
                         DWText("udwpicture.spicfixheight", "Feste Höhe"),
                         DWText("udwpicture.spicorig", "Originalgröße")},
                        GetterOf<C>(&C::GetViewMode), SetterOf<C>(&C::SetViewMode));
    TEEELinie::Add();
    AddPositionRow();
    // SizeRow is kept so that UpdateSizeEntry can enable its fields for each mode.
    SizeRow = AddSizeRow();
    TEEELinie::Add();
    TEEEIntFeld::Add(DWText("udwpicture.spicqty", "Anzahl Bilder"), GetterOf<C>(&C::GetPicQty),
                     SetterOf<C>(&C::SetPicQty));
    // The file rows are stored in FileRows, which ShowFirstRows and ShowFileStatus use.
    AddPictureFileRows(DWText("udwpicture.spicfile", "Bilddatei"), 1, GetterOf<C>(&C::GetPicFile),
                       SetterOf<C>(&C::SetPicFile), FileRows);
    TEEELinie::Add();
    TEEERealFeld::Add(DWText("udwpicture.spicinit", "Anfangswert"),
                      GetterOf<C>(&TDWElement::GetInitValue),
                      SetterOf<C>(&TDWElement::SetInitValue));
    TEEELinie::Add();
    AddFontRow(GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    AddFrameColorRow();
    AddFrameWidthRow();
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        220, DWText("udwpicture.spicdescr",
                    "Bildanzeige für die Formate PNG, BMP und JPG. Es können bis zu 10 Bilder "
                    "hinterlegt werden. Jedem Bild ist ein Index zugeordnet über welchen es über "
                    "den Eingang angewählt werden kann. Ein Eingangswert von 0 blendet das "
                    "Instrument aus, ein Wert von 1 zeigt Bild 1 usw.. Zwischenwerte werden "
                    "aufgerundet.\rDas Instrument ist genauso zur statischen Anzeige eines "
                    "Bildes geeignet. Der Eingang bleibt in diesem Fall frei."));
    TEEELinie::Add();
    EndClassPage(ClassName);
    RelayoutPropertyPage();
}

void TDWPicture::Register()
{
    RegisterInstrumentClass<TDWPicture>();
}
