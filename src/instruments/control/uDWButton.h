#pragma once
// The button: a push button that, in run mode, sends on its output channel
// when it is clicked, or once when pressed and once when released. What it
// sends is set by its mode: the number 1, the numbers 1 and 0 on press and
// release, a fixed text or a fixed number.

#include "instruments/control/uControlBase.h"

#include <string>

class QPushButton;
class TFLSet;
class TFLEintrag;
class TEEListing;

class TDWButton : public TDWControl, public TFreeValues
{
    Q_OBJECT
public:
    explicit TDWButton(QWidget *owner);

    enum TMode : int { bmStandard = 0, bmDoubleNotify = 1, bmFreeText = 2, bmFreeNumber = 3 };
    static constexpr TColor BackgroundFill = 0x707070;

    QPushButton *PushButton = nullptr;
    bool ShowSource = false;
    bool ShowDenom = true;
    int Mode = bmStandard;

    // Handlers of the push button: each sends by the mode and does nothing
    // else. Press and release count for any mouse button.
    void ButtonClick();
    void ButtonMouseDown();
    void ButtonMouseUp();

    void PanelResize(QWidget *sender) override;
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    TEEListing *GetEditorListing() override;

    // Key accessors.
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b) { SetNameFlag(ShowSource, b); }
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b) { SetNameFlag(ShowDenom, b); }
    int GetMode() const;
    void SetMode(int m);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);

    // Class level.
    static constexpr const char *ClassName = "TDWButton";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    static TFreeValueEditor FreeValues;

    // What a button in `mode` sends for a click, a press and a release (any
    // instrument that acts as a button).
    static void SendClick(TDWControl &c, int mode, const std::string &text, double number);
    static void SendPress(TDWControl &c, int mode);
    static void SendRelease(TDWControl &c, int mode);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    // Rows and keys of the free text and number follow the mode (class-wide).
    static void UpdateModeEditor(int mode);
    TDWFont FFont;
};
