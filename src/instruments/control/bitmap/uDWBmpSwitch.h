#pragma once
// The bitmap switch: a two-position switch drawn from one picture per
// position, each with a marked picture over it while the pointer is over
// the switch. Each click (left button) flips the position, whether or not
// anything can be sent, and sends the new position 0 or 1: alone as a
// number, behind a fixed text or behind the number text of a fixed number.
//
// Pictures: 0 position 0, 1 position 1, 2 marked position 0, 3 marked
// position 1.
//
// Threads: GUI thread only.

#include "instruments/control/bitmap/uDWBmpElement.h"

#include <string>

class TEEListing;

class TDWBmpSwitch : public TDWBmpElement, public TFreeValues
{
    Q_OBJECT
public:
    explicit TDWBmpSwitch(QWidget *owner);

    enum : int { Pos0 = 0, Pos1 = 1, Pos0Marked = 2, Pos1Marked = 3 };
    enum TMode : int { smStandard = 0, smFreeText = 1, smFreeNumber = 2 };

    int Mode = smStandard;
    int SwitchPosition = 0;

    // Flips the position and sends it (the click of the overlay).
    void Flip();

    TEEListing *GetEditorListing() override;

    // Key accessors.
    int GetMode() const;
    void SetMode(int m);

    // Class level.
    static constexpr const char *ClassName = "TDWBmpSwitch";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    static TPageRows Rows;
    static TFreeValueEditor FreeValues;

protected:
    TPageRows &PageRows() const override { return Rows; }
    void LayoutPictures() override { FillInnerArea(); }
    void UpdateImages() override;
    void OverlayClick() override { Flip(); }

private:
    static void UpdateModeEditor(int mode);
};
