/*
 * Implements the bitmap slider: a bar picture with a handle picture that moves along it, plus
 * marked copies of both shown while the pointer is over it. UpdateTrack works out the pixel span
 * the handle centre may travel from the picture sizes, the frame and the two end offsets.
 * PositionFromPointer turns a pointer position into HandleFraction through TSlideScale, and
 * PlaceHandle moves both handle controls to that fraction. Dragging moves only the handle; the
 * value is computed from the fraction, stored and sent once, on release. Setters that change the
 * geometry recompute the track before placing the handle.
 */
#include "instruments/control/bitmap/uDWBmpSlider.h"

#include "core/uNumText.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "instruments/uSlideScale.h"

#include <QLabel>
#include <QMouseEvent>

#include <cmath>

TFLSet *TDWBmpSlider::ClassFileSet = nullptr;
TDWBmpElement::TPageRows TDWBmpSlider::Rows;

namespace
{
// Offsets are pixels like positions and share their bound.
constexpr int MaxOffset = 9000;
} // namespace

TDWBmpSlider::TDWBmpSlider(QWidget *owner)
    : TDWBmpElement(
          owner,
          {"DWBmpSliderBar", "DWBmpSliderHandle", "DWBmpSliderMarked", "DWBmpSliderHandleMarked"},
          Qt::AlignLeft | Qt::AlignTop)
{
    TypeNumber = 21;
    TypeName = "DWBmpSlider";
    FileSet = ClassFileSet;
    // The marked bar lies under the handle, the marked handle over it.
    Pic(BarMarked).Image->stackUnder(Pic(Handle).Image);
    Denom = RegisterLangText("udwbmpslider.sbmpsliname", "Schieberegler").toStdString();
    ShowDenom = false;
    FinishCreate();
}

// ---- track and handle -------------------------------------------------------------------

void TDWBmpSlider::UpdateTrack()
{
    const int fw = FrameWidth;
    const QSize bar = Shown(Bar).size();
    const QSize handle = Shown(Handle).size();
    // Fraction 0 is at TrackEnd (bottom) when vertical and at TrackStart (left) when horizontal.
    // Example, vertical, fw 2, handle height 71, bar height 219, offsets 0: s = 37, TrackEnd = 37
    // + 219 - 71 = 185, TrackStart = 37. The handle's top then runs from 2 to 150, and its bottom
    // stops at 221, the bar's edge.
    if (IsVert) {
        const int s = fw + handle.height() / 2;
        // A positive EndOffset1 moves the lower stop (fraction 0) inward in both orientations. A
        // positive EndOffset2 moves the upper stop outward.
        TrackEnd = s + bar.height() - handle.height() - EndOffset1;
        TrackStart = s - EndOffset2;
    } else {
        const int s = fw + handle.width() / 2;
        TrackStart = s + EndOffset1;
        TrackEnd = s + bar.width() - handle.width() + EndOffset2;
    }
    // When the offsets make both stops equal, the span is widened to one pixel.
    if (TrackStart == TrackEnd)
        ++TrackEnd;
}

void TDWBmpSlider::PositionFromPointer(int x, int y)
{
    TSlideScale scale;
    scale.Vertical = IsVert;
    scale.Start = TrackStart;
    scale.End = TrackEnd;
    scale.Size = size();
    scale.Steps = SlideSteps;
    scale.Rounding = TStepRounding::Down;
    // A zero range has no place for the value sent last: the lower stop.
    const double range = MaxScale - MinScale;
    // The current value as a fraction of the range. Example: Min 0, Max 200, value 50 gives 0.25.
    const double last = range != 0 ? (GetValue() - MinScale) / range : 0;
    bool outside = false;
    HandleFraction = SlideFraction(scale, QPoint(x, y), last, &outside);
    // Without a single step there is no place but the lower stop.
    if (!outside && SlideSteps < 1)
        HandleFraction = 0;
}

void TDWBmpSlider::PlaceHandle()
{
    // Truncated to whole pixels. Example: fraction 0.5 on the track 37..185 gives d = 74;
    // vertically the handle's top is 185 - 74 - 35 = 76.
    const int d = static_cast<int>(HandleFraction * (TrackEnd - TrackStart));
    const QSize handle = Shown(Handle).size();
    // Both handle controls move together, so the marked handle stays exactly over the plain one.
    for (int i : {Handle, HandleMarked}) {
        TBmpImage *img = Pic(i).Image;
        if (IsVert)
            img->move(img->x(), TrackEnd - d - handle.height() / 2);
        else
            img->move(TrackStart + d - handle.width() / 2, img->y());
    }
}

void TDWBmpSlider::LayoutPictures()
{
    const int fw = FrameWidth;
    // Unlike the button, each control is sized to its own picture instead of filling the inner
    // area.
    for (int i = 0; i < PictureCount(); ++i)
        Pic(i).Image->resize(Shown(i).size());
    UpdateTrack();
    Pic(Bar).Image->move(fw, fw);
    Pic(BarMarked).Image->move(fw, fw);
    const QSize bar = Shown(Bar).size();
    const QSize handle = Shown(Handle).size();
    // Across the axis, the handle is centred on the bar's middle line and shifted by AxialOffset.
    // Example: vertical, fw 2, bar 60 wide, handle 30 wide, offset 0 gives x = 2 + 30 - 15 = 17.
    for (int i : {Handle, HandleMarked}) {
        TBmpImage *img = Pic(i).Image;
        if (IsVert)
            img->move(AxialOffset + fw + bar.width() / 2 - handle.width() / 2, img->y());
        else
            img->move(img->x(), AxialOffset + fw + bar.height() / 2 - handle.height() / 2);
    }
    // Along the axis the handle follows HandleFraction.
    PlaceHandle();
}

void TDWBmpSlider::UpdateImages()
{
    // Bar and handle are always visible. The marked pictures appear only while hovering, and only
    // if MayShow allows them.
    Pic(Bar).Image->show();
    Pic(Handle).Image->show();
    Pic(BarMarked).Image->setVisible(Hovering && MayShow(BarMarked));
    Pic(HandleMarked).Image->setVisible(Hovering && MayShow(HandleMarked));
}

// ---- pointer ----------------------------------------------------------------------------

void TDWBmpSlider::OverlayPress(const QMouseEvent &e)
{
    // Only a left press starts a drag. Any other press clears Dragging, so a later release sends
    // nothing.
    Dragging = e.button() == Qt::LeftButton;
    if (!Dragging)
        return;
    const QPoint pt = e.position().toPoint();
    // The handle jumps to the pressed point at once.
    PositionFromPointer(pt.x(), pt.y());
    PlaceHandle();
}

void TDWBmpSlider::OverlayMove(const QMouseEvent &e)
{
    if (!Dragging)
        return;
    const QPoint pt = e.position().toPoint();
    PositionFromPointer(pt.x(), pt.y());
    PlaceHandle();
}

void TDWBmpSlider::OverlayRelease(const QMouseEvent &e)
{
    if (!Dragging)
        return;
    Dragging = false;
    const QPoint pt = e.position().toPoint();
    PositionFromPointer(pt.x(), pt.y());
    PlaceHandle();
    // Example: Min 0, Max 200, fraction 0.25 gives 50, which is stored and sent with Decimals
    // places.
    const double v = MinScale + HandleFraction * (MaxScale - MinScale);
    SetValue(v);
    SendNumber(v, Decimals, FixedDecimals);
}

// ---- key accessors ----------------------------------------------------------------------

void TDWBmpSlider::SetOrientation(int o)
{
    // Any non-zero value is vertical, matching the key's "horz" 0 and "vert" 1.
    IsVert = o != 0;
    UpdateTrack();
    PlaceHandle();
    NameChanged();
    // PanelResize runs LayoutPictures, which lays out both picture axes again for the new
    // orientation.
    PanelResize(this);
    UpdateSelectionFrames();
    RefreshPropertyRow(Rows.Size, this);
    SyncEditComp();
}

void TDWBmpSlider::SetMinScale(double v)
{
    MinScale = v;
    // PlaceHandle reads only HandleFraction, so the handle keeps its place. The new range counts
    // from the next drag and send.
    PlaceHandle();
    SyncEditComp();
}

void TDWBmpSlider::SetMaxScale(double v)
{
    MaxScale = v;
    PlaceHandle();
    SyncEditComp();
}

void TDWBmpSlider::SetSlideSteps(int n)
{
    // Not clamped. Values below 1 pin the handle to the lower stop inside the track.
    SlideSteps = n;
    PlaceHandle();
    SyncEditComp();
}

void TDWBmpSlider::SetDecimal(int n)
{
    // Decimals stay within 0..20.
    ClampInt(n, 0, 20);
    Decimals = n;
    SyncEditComp();
}

void TDWBmpSlider::SetFixedDecimal(bool b)
{
    FixedDecimals = b;
    SyncEditComp();
}

void TDWBmpSlider::SetEndOffset1(int v)
{
    // Offsets are held to ±MaxOffset.
    ClampInt(v, -MaxOffset, MaxOffset);
    EndOffset1 = v;
    UpdateTrack();
    PlaceHandle();
    SyncEditComp();
}

void TDWBmpSlider::SetEndOffset2(int v)
{
    ClampInt(v, -MaxOffset, MaxOffset);
    EndOffset2 = v;
    UpdateTrack();
    PlaceHandle();
    SyncEditComp();
}

void TDWBmpSlider::SetAxialOffset(int v)
{
    ClampInt(v, -MaxOffset, MaxOffset);
    AxialOffset = v;
    // The axial offset only shifts the handle across the bar, and the layout reapplies it. The
    // size still follows picture 0 alone.
    PanelResize(this);
    SyncEditComp();
}

// ---- class level ------------------------------------------------------------------------

TEEListing *TDWBmpSlider::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWBmpSlider::InitFileSet()
{
    using C = TDWBmpSlider;
    ClassFileSet = CreateBmpSection<C>("DWBmpSlider");
    TFLEEnum::Create("orientation", {"horz", "vert"}, GetterOf<C>(&C::GetOrientation),
                     SetterOf<C>(&C::SetOrientation));
    // Key order is picture order, matching the built-in names the constructor passes.
    KeysPictureFiles({"fileImage1", "fileImage2", "fileImage3", "fileImage4"});
    TFLEInteger::Create("endOffset1", GetterOf<C>(&C::GetEndOffset1),
                        SetterOf<C>(&C::SetEndOffset1));
    TFLEInteger::Create("endOffset2", GetterOf<C>(&C::GetEndOffset2),
                        SetterOf<C>(&C::SetEndOffset2));
    TFLEInteger::Create("axialOffset", GetterOf<C>(&C::GetAxialOffset),
                        SetterOf<C>(&C::SetAxialOffset));
    TFLEInteger::Create("slideSteps", GetterOf<C>(&C::GetSlideSteps),
                        SetterOf<C>(&C::SetSlideSteps));
    TFLEReal::Create("minScale", GetterOf<C>(&C::GetMinScale), SetterOf<C>(&C::SetMinScale));
    TFLEReal::Create("maxScale", GetterOf<C>(&C::GetMaxScale), SetterOf<C>(&C::SetMaxScale));
    TFLEInteger::Create("decimal", GetterOf<C>(&C::GetDecimal), SetterOf<C>(&C::SetDecimal));
    TFLEBool::Create("fixedDecimal", GetterOf<C>(&C::GetFixedDecimal),
                     SetterOf<C>(&C::SetFixedDecimal));
    KeysBmpTail<C>();
    return ClassFileSet;
}

void TDWBmpSlider::InitEditorListing()
{
    using C = TDWBmpSlider;
    if (!BeginClassPage(ClassName))
        return;
    AddHeadRows(DWText("udwbmpslider.sbmpslititel", "Bitmap-Schieberegler"), Rows);
    TEEEAuswahlbox::Add(
        DWText("udwcontrols.sdworient", "Ausrichtung"),
        {DWText("udwcontrols.sdwhorz", "Horizontal"), DWText("udwcontrols.sdwvert", "Vertikal")},
        GetterOf<C>(&C::GetOrientation), SetterOf<C>(&C::SetOrientation));
    TEEELinie::Add();
    // Captions in the same picture order, so row i edits picture i.
    AddPictureRows({DWText("udwbmpslider.sbmpslihintergr", "Hintergrund"),
                    DWText("udwbmpslider.sbmpslischieber", "Schieber"),
                    DWText("udwbmpslider.sbmpslihtgrmark", "Hintergr. markiert"),
                    DWText("udwbmpslider.sbmpslimark", "Schieber markiert")},
                   Rows);
    // The pair edits EndOffset1 and EndOffset2, the lower and upper stop.
    TEEEIntPaar::Add(DWText("udwbmpslider.sbmpsliversatzanschl", "Versatz Anschlag"),
                     DWText("udwbmpslider.sbmpsliunterer", "unterer"),
                     DWText("udwbmpslider.sbmpslioberer", "oberer"), GetterOf<C>(&C::GetEndOffset1),
                     SetterOf<C>(&C::SetEndOffset1), GetterOf<C>(&C::GetEndOffset2),
                     SetterOf<C>(&C::SetEndOffset2));
    TEEEIntFeld::Add(DWText("udwbmpslider.sbmpsliachsversatz", "Achsenversatz"),
                     GetterOf<C>(&C::GetAxialOffset), SetterOf<C>(&C::SetAxialOffset));
    TEEELinie::Add();
    TEEEIntFeld::Add(DWText("udwbmpslider.sbmpslislidersteps", "Schritte Schieber"),
                     GetterOf<C>(&C::GetSlideSteps), SetterOf<C>(&C::SetSlideSteps));
    TEEERealPaar::Add(DWText("udwbmpslider.sbmpslilimits", "Skalenbereich"),
                      DWText("udwbmpslider.sbmpslimin", "Min"),
                      DWText("udwbmpslider.sbmpslimax", "Max"), GetterOf<C>(&C::GetMinScale),
                      SetterOf<C>(&C::SetMinScale), GetterOf<C>(&C::GetMaxScale),
                      SetterOf<C>(&C::SetMaxScale));
    TEEEIntFeld::Add(DWText("udwcontrols.sdwdecimal", "Nachkommastellen"),
                     GetterOf<C>(&C::GetDecimal), SetterOf<C>(&C::SetDecimal));
    TEEEAuswahlFeld::Add(DWText("udwcontrols.sdwfixeddecim", "Feste Kommastellen"), QString(),
                         GetterOf<C>(&C::GetFixedDecimal), SetterOf<C>(&C::SetFixedDecimal));
    TEEELinie::Add();
    // Description area 120 high, shorter than the button's 200.
    AddTailRows(120, DWText("udwbmpslider.sbmpslidescr",
                            "Die Bitmap-Instrumente können durch die zugewiesenen Bilddateien "
                            "eine beliebige Gestalt annehmen. Die Größe bestimmt sich aus der "
                            "Bitmap.\r\nSchieberegler sendet beim Loslassen der Maus die "
                            "aktuelle Stellung als Zahlenwert (\"F\")."));
    EndClassPage(ClassName);
}

void TDWBmpSlider::Register()
{
    RegisterInstrumentClass<TDWBmpSlider>();
}
