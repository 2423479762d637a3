#pragma once
// The bitmap button: the button drawn from three pictures (released,
// pressed, and marked while the pointer is over it), with the button's four
// modes and payloads. A picture the instrument has no file for is not shown
// in place of its own released picture.
//
// Pictures: 0 released, 1 pressed, 2 marked.
//
// Threads: GUI thread only.

#include "instruments/control/bitmap/uDWBmpElement.h"

#include <string>

class TEEListing;

class TDWBmpButton : public TDWBmpElement, public TFreeValues
{
    Q_OBJECT
public:
    explicit TDWBmpButton(QWidget *owner);

    enum : int { Up = 0, Down = 1, Over = 2 };

    int Mode = 0; // the button's modes (TDWButton::TMode)
    bool Pressed = false;

    TEEListing *GetEditorListing() override;

    // Key accessors.
    int GetMode() const;
    void SetMode(int m);

    // Class level.
    static constexpr const char *ClassName = "TDWBmpButton";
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
    void OverlayPress(const QMouseEvent &e) override;
    void OverlayRelease(const QMouseEvent &e) override;
    void OverlayClick() override;

private:
    static void UpdateModeEditor(int mode);
};
