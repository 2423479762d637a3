// The background of a sheet: its colour and its optional picture, scaled
// as the sheet's picture mode asks. GUI thread only, as the sheet itself.

#include "elements/uDrawHelpers.h"
#include "elements/uSheet.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

TEEListing *TSheetBckgnd::EditorListing = nullptr;
std::function<void()> TSheetBckgnd::InitEditorListing;

namespace
{

// Size of the primary screen, or a default QSize of -1 by -1 when there is none. The constructor
// and Reset start the picture size from it, and DrawnSide later turns such -1 sides into 0, so no
// bitmap is made from them.
QSize ScreenSize()
{
    if (const QScreen *s = QGuiApplication::primaryScreen())
        return s->size();
    return {};
}

// A computed picture side as a drawable size: rounded half to even, never
// negative and never above MaxPictureSide.
int DrawnSide(double v)
{
    // Written as a negated test so that NaN, which fails every comparison, also gives 0.
    if (!(v > 0))
        return 0;
    if (v >= MaxPictureSide)
        return MaxPictureSide;
    return static_cast<int>(std::nearbyint(v));
}

} // namespace

TSheetBckgnd::TSheetBckgnd(TSheet *sheet) : Sheet(sheet)
{
    const QSize s = ScreenSize();
    PicWidth = s.width();
    PicHeight = s.height();
}

void TSheetBckgnd::Reset()
{
    PicMode = pmFixWidth;
    PicFile.clear();
    Picture = QImage();
    Bitmap = QImage();
    BckColor = DefaultSheetColor;
    ShownColor = DefaultSheetColor;
    const QSize s = ScreenSize();
    PicWidth = s.width();
    PicHeight = s.height();
    if (SheetTabsLink)
        SheetTabsLink->SetTabColor(ShownColor);
    Repaint();
}

// Picture stays null on an empty name or an unreadable file, and then Bitmap is cleared too. On
// success Bitmap keeps its old contents, so SetPicFile follows with ResizePicture. When set, the
// MakeAbsolutePath hook turns the stored name into the path that is read.
void TSheetBckgnd::LoadPicture()
{
    Picture = QImage();
    QImage img;
    if (!PicFile.empty()) {
        const std::string path =
            SheetHooks.MakeAbsolutePath ? SheetHooks.MakeAbsolutePath(PicFile) : PicFile;
        img = ReadPictureFile(QString::fromStdString(path));
    }
    if (img.isNull()) {
        Picture = QImage();
        Bitmap = QImage();
        return;
    }
    Picture = std::move(img);
}

void TSheetBckgnd::ResizePicture()
{
    if (Picture.isNull())
        return;
    const int pw = Picture.width();
    const int ph = Picture.height();
    // Width over height, both nonzero for a non-null image: 800x600 gives 1.333.
    const double ratio = static_cast<double>(pw) / static_cast<double>(ph);
    switch (PicMode) {
    case pmStretch:
        DrawnWidth = DrawnSide(PicWidth);
        DrawnHeight = DrawnSide(PicHeight);
        break;
    // The width is taken as set and the height follows from the ratio: PicWidth 1024 on an 800x600
    // picture gives 1024x768.
    case pmFixWidth:
        DrawnWidth = DrawnSide(PicWidth);
        DrawnHeight = DrawnSide(PicWidth / ratio);
        break;
    // PicHeight 600 on an 800x600 picture gives 800x600.
    case pmFixHeight:
        DrawnWidth = DrawnSide(PicHeight * ratio);
        DrawnHeight = DrawnSide(PicHeight);
        break;
    case pmOrig:
        DrawnWidth = DrawnSide(pw);
        DrawnHeight = DrawnSide(ph);
        break;
    // An unknown mode leaves DrawnWidth, DrawnHeight and Bitmap as they were.
    default:
        return;
    }
    // A zero side, from a negative or screenless size, leaves no bitmap instead of scaling to
    // nothing.
    if (DrawnWidth > 0 && DrawnHeight > 0)
        Bitmap = Picture.scaled(DrawnWidth, DrawnHeight, Qt::IgnoreAspectRatio,
                                Qt::SmoothTransformation);
    else
        Bitmap = QImage();
}

void TSheetBckgnd::UpdateEditor()
{
    if (SheetHooks.UpdateBckgndEditor)
        SheetHooks.UpdateBckgndEditor(this);
}

void TSheetBckgnd::Repaint()
{
    if (!Sheet)
        return;
    Sheet->Surface()->update();
    // The edit panel draws the background under its grid.
    if (Sheet->EditPanel)
        Sheet->EditPanel->update();
}

void TSheetBckgnd::SetBckColor(TColor c)
{
    BckColor = c;
    ShownColor = c;
    Repaint();
    TSheet::UpdateTabColor();
}

void TSheetBckgnd::SetPicFile(const std::string &name)
{
    PicFile = name;
    LoadPicture();
    ResizePicture();
    Repaint();
    UpdateEditor();
}

void TSheetBckgnd::SetPicMode(int mode)
{
    // The same mode skips the rescale, the editor update and the repaint.
    if (mode == PicMode)
        return;
    PicMode = mode;
    ResizePicture();
    UpdateEditor();
    Repaint();
}

void TSheetBckgnd::SetPicWidth(int w)
{
    // A side above MaxPictureSide is ignored and the old size kept. A negative side is stored and
    // then draws nothing.
    if (w > MaxPictureSide)
        return;
    PicWidth = w;
    ResizePicture();
    Repaint();
    UpdateEditor();
}

void TSheetBckgnd::SetPicHeight(int h)
{
    if (h > MaxPictureSide)
        return;
    PicHeight = h;
    ResizePicture();
    Repaint();
    UpdateEditor();
}

// In fixed-height and original modes the width is derived, so the drawn width is reported;
// otherwise the width as set is reported. ShownHeight mirrors this for fixed-width and original
// modes.
int TSheetBckgnd::ShownWidth() const
{
    return (PicMode == pmFixHeight || PicMode == pmOrig) ? DrawnWidth : PicWidth;
}

int TSheetBckgnd::ShownHeight() const
{
    return (PicMode == pmFixWidth || PicMode == pmOrig) ? DrawnHeight : PicHeight;
}
