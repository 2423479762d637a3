#pragma once
// The bitmap slider: a handle picture dragged along a bar picture in run
// mode. Only the release of a left-button drag sends: the handle's place
// between the two stops, in whole steps at or below the pointer, mapped
// onto the scale range and cut to the decimals. A release outside the band
// across the bar puts the handle back to the value sent last and sends that
// again. The marked bar and handle lie over the plain ones while the pointer
// is over the slider.
//
// Pictures: 0 bar, 1 handle, 2 marked bar, 3 marked handle. The stops are
// in instrument coordinates; the pointer is taken relative to the overlay
// and used against them unchanged.
//
// Threads: GUI thread only.

#include "instruments/control/bitmap/uDWBmpElement.h"

class TEEListing;

class TDWBmpSlider : public TDWBmpElement
{
    Q_OBJECT
public:
    explicit TDWBmpSlider(QWidget *owner);

    enum : int { Bar = 0, Handle = 1, BarMarked = 2, HandleMarked = 3 };

    bool IsVert = true;
    double MinScale = 0;
    double MaxScale = 100;
    double HandleFraction = 0;
    int SlideSteps = 20;
    int Decimals = 20;
    bool FixedDecimals = false;
    int EndOffset1 = 0;
    int EndOffset2 = 0;
    int AxialOffset = 0;
    bool Dragging = false;
    int TrackStart = 0; // stop of the handle centre (vertical: the upper one)
    int TrackEnd = 0;   // the other stop (vertical: the lower one, MinScale)

    // The stops from the frame, the pictures and the end offsets.
    void UpdateTrack();
    // HandleFraction for the pointer at (x, y) relative to the overlay.
    void PositionFromPointer(int x, int y);
    // Both handle pictures to HandleFraction.
    void PlaceHandle();

    TEEListing *GetEditorListing() override;

    // Key accessors.
    int GetOrientation() const { return IsVert ? 1 : 0; }
    void SetOrientation(int o);
    double GetMinScale() const { return MinScale; }
    void SetMinScale(double v);
    double GetMaxScale() const { return MaxScale; }
    void SetMaxScale(double v);
    int GetSlideSteps() const { return SlideSteps; }
    void SetSlideSteps(int n);
    int GetDecimal() const { return Decimals; }
    void SetDecimal(int n);
    bool GetFixedDecimal() const { return FixedDecimals; }
    void SetFixedDecimal(bool b);
    int GetEndOffset1() const { return EndOffset1; }
    void SetEndOffset1(int v);
    int GetEndOffset2() const { return EndOffset2; }
    void SetEndOffset2(int v);
    int GetAxialOffset() const { return AxialOffset; }
    void SetAxialOffset(int v);

    // Class level.
    static constexpr const char *ClassName = "TDWBmpSlider";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    static TPageRows Rows;

protected:
    TPageRows &PageRows() const override { return Rows; }
    void LayoutPictures() override;
    void UpdateImages() override;
    void OverlayPress(const QMouseEvent &e) override;
    void OverlayMove(const QMouseEvent &e) override;
    void OverlayRelease(const QMouseEvent &e) override;
};
