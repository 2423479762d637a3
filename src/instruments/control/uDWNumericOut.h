#pragma once
// The numeric output: a number entry box with an optional name in front, an
// optional unit behind it and a send button. In run mode the typed text goes
// out as a number command on the output channel, by the button or the Enter
// key, with its first separator replaced by the one of the settings; a text
// that is not a number is never sent. A key filter admits only characters
// that can form a number. GUI thread only.

#include "instruments/control/uControlBase.h"

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TFLSet;
class TEEListing;

class TDWNumericOut : public TDWControl
{
    Q_OBJECT
public:
    explicit TDWNumericOut(QWidget *owner);

    static constexpr TColor BackgroundFill = 0xF0F0F0;
    static constexpr int MaxUnitChars = 10;

    QLabel *UnitLabel = nullptr;
    QLabel *NameLabel = nullptr;
    QLineEdit *EditBox = nullptr;
    QPushButton *SendButton = nullptr;
    std::string Unit;
    bool ShowName = false;
    bool ShowUnit = false;
    bool ShowSource = false;
    int UnitWidth = 0;
    bool IntOnly = false;

    // The key filter: true when the typed character is swallowed.
    bool FilterKey(QChar c);
    // Sends the typed number (button click and Enter).
    void SendClick();

    void ResetToInit() override {}
    void PanelResize(QWidget *sender) override;
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    TEEListing *GetEditorListing() override;

    // Key accessors.
    std::string GetUnit() const { return Unit; }
    void SetUnit(const std::string &s);
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b) { SetNameFlag(ShowName, b); }
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b) { SetNameFlag(ShowSource, b); }
    bool GetShowUnit() const { return ShowUnit; }
    void SetShowUnit(bool b) { SetNameFlag(ShowUnit, b); }
    std::string GetEdittext() const;
    void SetEdittext(const std::string &s);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);

    // Class level.
    static constexpr const char *ClassName = "TDWNumericOut";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    TDWFont FFont;
};
