#pragma once
// The switch bar: a row or column of 1 to 10 toggle switches that sends one
// number on its output channel for every click on a switch in run mode.
// Modes: a radio bar (the index of the pressed switch is sent), a bar of
// independent switches (index and new state) and a DIP switch (the pressed
// switches as a binary number). The switch states live only in memory.
// GUI thread only.

#include "instruments/control/uControlBase.h"

#include <QPointer>

#include <array>
#include <string>

class QLabel;
class TSwitch;
class TFLSet;
class TEEListing;

class TDWSwitch : public TDWControl
{
    Q_OBJECT
public:
    explicit TDWSwitch(QWidget *owner);

    enum TMode : int { smXor = 0, smSwitchbar = 1, smDipSwitch = 2 };
    static constexpr int MaxSwitches = 10;
    static constexpr TColor BackgroundFill = 0xEEEEEE;

    int SwitchQty = 2;
    std::array<TSwitch *, MaxSwitches> Switches{};
    int SelectedIndex = 0;
    bool IsVert = false;
    int Mode = smXor;
    QLabel *NameLabel = nullptr;
    bool ShowSource = false;
    bool ShowDenom = false;
    int LabelHeight = 0;

    // A click on switch i: the mode's effect on the states, then the send.
    void ButtonClick(int i);

    void PanelResize(QWidget *sender) override;
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    TEEListing *GetEditorListing() override;

    // Key accessors.
    bool GetIsVert() const { return IsVert; }
    void SetIsVert(bool b);
    int GetSwitchQty() const;
    void SetSwitchQty(int n);
    std::string GetCaption() const;
    void SetCaption(const std::string &s);
    int GetMode() const { return Mode; }
    void SetMode(int m);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b) { SetNameFlag(ShowSource, b); }
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b) { SetNameFlag(ShowDenom, b); }

    // Class level.
    static constexpr const char *ClassName = "TDWSwitch";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

private:
    // Caption rows and keys 1..n-1 follow the count (class-wide).
    static void SyncCaptionEntries(int n);
    TDWFont FFont;
};
