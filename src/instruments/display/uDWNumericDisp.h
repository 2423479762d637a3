#pragma once
// The numeric display: the value of its input as a number with a chosen
// number of decimals (cut, never rounded), optionally followed by a unit and
// preceded by its name and input text.

#include "elements/uDWControls.h"

#include <string>

class QLabel;
class TFLSet;
class TEEListing;

class TDWNumericDisp : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWNumericDisp(QWidget *owner);

    static constexpr int MaxDecimal = 20;
    static constexpr int MaxUnitChars = 10;

    QLabel *ValueLabel = nullptr;
    QLabel *NameLabel = nullptr;

    int Decimal = 2;
    bool FixedDecimal = false;
    std::string Unit;
    bool ShowName = false;
    bool ShowUnit = false;
    bool ShowSource = false;

    void Refresh() override;
    void ResetToInit() override;
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    void PanelResize(QWidget *sender) override;
    TEEListing *GetEditorListing() override;

    // The text the value label shows for the number x.
    std::string ValueText(double x) const;

    // Key accessors.
    std::string GetUnit() const { return Unit; }
    void SetUnit(const std::string &s);
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b) { SetNameFlag(ShowName, b); }
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b) { SetNameFlag(ShowSource, b); }
    bool GetShowUnit() const { return ShowUnit; }
    void SetShowUnit(bool b);
    int GetDecimal() const { return Decimal; }
    void SetDecimal(int d);
    bool GetFixedDecimal() const { return FixedDecimal; }
    void SetFixedDecimal(bool b);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);

    // Class level.
    static constexpr const char *ClassName = "TDWNumericDisp";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

private:
    TDWFont FFont;
};
