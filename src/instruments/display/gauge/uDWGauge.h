#pragma once
// What the analog display and the bar graph share: a value range mapped to
// the positions 0..1 of their painter, a hidden output part whose compiled
// channel their frames go to, the modes in, out and inOut with the matching
// compile-state mark, and the keys and rows of the range, the unit, the mode
// and the orientation.
//
// Threads: ReceiveValue runs on the thread that evaluates inputs and reads
// only the mode (an atomic) and the value lock; everything else runs on the
// GUI thread.

#include "elements/uPropertyEntries.h"
#include "instruments/control/uControlBase.h"

#include <QPointer>

#include <atomic>
#include <string>
#include <vector>

class TDWGauge : public TDWControl
{
    Q_OBJECT
public:
    // The output part is a hidden element of input kind 3 named `outTypeName`.
    TDWGauge(QWidget *owner, const char *outTypeName);
    // Frees the output part first.
    ~TDWGauge() override;

    enum TMode : int { gmIn = 0, gmOut = 1, gmInOut = 2 };
    static constexpr int MaxUnitChars = 10;

    TDWElement *OutputPart = nullptr;
    double MinScale = 0;
    double MaxScale = 100;
    std::string Unit;

    const TDWElement &OutputElement() const override { return *OutputPart; }

    // (v - MinScale) / (MaxScale - MinScale) and back; not clamped.
    double ValueToPosition(double v) const;
    double PositionToValue(double p) const;

    // Mode 0 marks the own input, mode 1 the output part, mode 2 both.
    void ShowCompileState() override;

    int Mode() const { return FMode.load(); }

    // Key accessors.
    double GetMinScale() const { return MinScale; }
    void SetMinScale(double v);
    double GetMaxScale() const { return MaxScale; }
    void SetMaxScale(double v);
    std::string GetUnit() const { return Unit; }
    void SetUnit(const std::string &s);
    std::string GetOutSource() const { return OutputPart->Source; }
    void SetOutSource(const std::string &s);

    static const std::vector<std::string> &ModeNames();
    static const std::vector<std::string> &OrientationNames();

protected:
    void StoreMode(int m);
    // The position p as a value, kept in `keeper`, then sent on the output
    // (a value that is not finite is never sent). Returns the send result.
    int SendPositionValue(double p, TDWElement &keeper);
    // After the range changed.
    virtual void ScaleRangeChanged() {}
    // After the unit changed.
    virtual void UnitChanged() {}

private:
    std::atomic<int> FMode{gmIn};
};

// Rows both gauge pages use.
// "Modus": "Eingang", "Ausgang", "Ein- und Ausgang".
TEEEAuswahlbox *AddGaugeModeRow(TGetter<int> get, TSetter<int> set);
// "Ausrichtung": "Horizontal", "Vertikal".
TEEEAuswahlbox *AddOrientationRow(TGetter<int> get, TSetter<int> set);
// "Einheit" with its "zeigen" switch, bound to the unit and a show flag.
TEEEZeichenUAuswahl *AddUnitRow(TGetter<bool> getShow, TSetter<bool> setShow);
// "Skalenbeschriftung" with its "zeigen" switch.
TEEEAuswahlFeld *AddScaleLabelsRow(TGetter<bool> get, TSetter<bool> set);
// "Skalenbereich", "Min", "Max".
TEEERealPaar *AddScaleRangeRow();

// Shows the page row `w` (may be none) or hides it.
void ShowRow(QWidget *w, bool visible);
