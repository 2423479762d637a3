#pragma once
// The part the LED and the blink LED share: the LED is the fill of the
// instrument's frame, 50 x 50 at first, and a centred name line over it shows
// the name and/or the input ("Name=#5", "Name", "=#5") in the instrument's
// font. GUI thread only.

#include "elements/uDWControls.h"

#include <string>

class QLabel;

class TDWLedBase : public TDWElement
{
    Q_OBJECT
public:
    QLabel *NameLabel = nullptr;
    bool ShowDenom = false;
    bool ShowSource = false;

    // The colour the LED shows now.
    TColor ShownColor() const;

    void SourceChanged() override { NameChanged(); }
    void PanelResize(QWidget *sender) override;

    // Key accessors.
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b) { SetNameFlag(ShowDenom, b); }
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b) { SetNameFlag(ShowSource, b); }
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);

protected:
    // An LED of expression input showing `off`, with its name line.
    TDWLedBase(QWidget *owner, TColor off);
    // The text of the name line as the show flags ask for it.
    std::string NameCaption() const;

private:
    TDWFont FFont;
};
