#pragma once
// Small pieces that every instrument unit uses: giving a label or a button
// one of our fonts, registering a class with its page, and declaring the keys
// and rows that all instrument sections and pages share.

#include "core/uTypes.h"
#include "elements/uDWControls.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileSet.h"

#include <QPointer>
#include <QString>

#include <array>
#include <string>
#include <string_view>

class QImage;
class QLabel;
class QWidget;
class TEEListing;
class TEEETitelActive;
class TEEEZeichenUAuswahl;
class TEEEAuswahlFeld;
class TEEEFarbe;
class TEEEFont;

// The widget shows its text in `font`: family, size and style, and the
// colour as its text colour (the default colour keeps the palette's own).
void ApplyDWFont(QWidget *w, const TDWFont &font);

// Stacks the rows of the shown property page anew (after rows were shown or
// hidden).
void RelayoutPropertyPage();

// Shows the current values of `obj` in one row of the property page, when
// the row's page is the one shown and bound to `obj` (row may be none).
void RefreshPropertyRow(QWidget *row, TFileObject *obj);

// A UTF-8 text as a QString for a widget.
inline QString QStr(const std::string &s)
{
    return QString::fromStdString(s);
}

// ---- the class ---------------------------------------------------------------------------
// An instrument class C names itself in `static constexpr const char
// *ClassName` and has the class-level InitFileSet and InitEditorListing.
// This puts it into its slot of the class registry.
template <class C> void RegisterInstrumentClass()
{
    TDWElementClass cls;
    cls.Name = C::ClassName;
    cls.Construct = [](QWidget *owner) -> TDWElement * { return new C(owner); };
    cls.InitFileSet = &C::InitFileSet;
    cls.InitEditorListing = &C::InitEditorListing;
    cls.IsInstance = &TEEListing::IsOfClass<C>;
    RegisterElementClass(std::move(cls));
}

// A class's property page lives in the class's registry slot
// (TDWElementClass::EditorListing) and nowhere else: the property editor's
// EEInit frees the pages and clears that slot, so a start-up that runs again
// builds every page anew. Rows a class keeps for showing and hiding are
// guarded pointers, empty once their page is gone.

// The page of a registered class (none before it was built).
TEEListing *ClassPage(const char *className);
// Starts building the page of a registered class: a rebuild when the page
// exists, else a new page kept in the slot that binds instances of the class
// only. False, and nothing started, for a class that is not registered.
bool BeginClassPage(const char *className);
// Ends the page of the class (hidden, its rows stacked).
void EndClassPage(const char *className);

// ---- keys every instrument section shares ------------------------------------
// C is the class that declares the section; the entries append themselves to
// the section declared last.

template <class C> void KeyDisabled()
{
    TFLEBool::Create("disabled", GetterOf<C>(&TDWElement::GetDisabled),
                     SetterOf<C>(&TDWElement::SetDisabled));
}

template <class C> void KeyDenom()
{
    TFLEString::Create("denom", GetterOf<C>(&TDWElement::GetDenom),
                       SetterOf<C>(&TDWElement::SetDenom));
}

template <class C> void KeySource(std::string_view key = "source")
{
    TFLEString::Create(key, GetterOf<C>(&TDWElement::GetSource),
                       SetterOf<C>(&TDWElement::SetSource));
}

template <class C> void KeyPosition()
{
    TFLEIntXY::Create("position", GetterOf<C>(&TDWElement::GetLeft),
                      SetterOf<C>(&TDWElement::SetLeft), GetterOf<C>(&TDWElement::GetTop),
                      SetterOf<C>(&TDWElement::SetTop));
}

template <class C> void KeySize()
{
    TFLEIntXY::Create("size", GetterOf<C>(&TDWElement::GetWidth),
                      SetterOf<C>(&TDWElement::SetWidth), GetterOf<C>(&TDWElement::GetHeight),
                      SetterOf<C>(&TDWElement::SetHeight));
}

// The colour accessors are virtual: a class that redirects them gets its own
// operations here as well.
template <class C> void KeyBckGndColor()
{
    TFLEColor::Create("bckGndColor", GetterOf<C>(&TDWElement::GetBckGndColor),
                      SetterOf<C>(&TDWElement::SetBckGndColor));
}

template <class C> void KeyFrameColor()
{
    TFLEColor::Create("frameColor", GetterOf<C>(&TDWElement::GetFrameColor),
                      SetterOf<C>(&TDWElement::SetFrameColor));
}

template <class C> void KeyFrameWidth()
{
    TFLEInteger::Create("framewidth", GetterOf<C>(&TDWElement::GetFrameWidth),
                        SetterOf<C>(&TDWElement::SetFrameWidth));
}

template <class C> void KeyHideInRun()
{
    TFLEBool::Create("hideInRun", GetterOf<C>(&TDWElement::GetHiddenInRun),
                     SetterOf<C>(&TDWElement::SetHiddenInRun));
}

// The keys of an instrument that shows text in a frame: "font", with
// `bckGnd` "bckGndColor", then "frameColor" and "framewidth".
template <class C> void KeysFontAndFrame(bool bckGnd)
{
    TFLEFont::Create("font", GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    if (bckGnd)
        KeyBckGndColor<C>();
    KeyFrameColor<C>();
    KeyFrameWidth<C>();
}

// "showDenom" and "showSource", bound to C's show flags.
template <class C> void KeysShowDenomSource()
{
    TFLEBool::Create("showDenom", GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TFLEBool::Create("showSource", GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
}

// The factory of a class's section: a new instrument of the registered
// class on the current sheet (none without one).
TFLSet::TFactory ElementFactory(const char *className);

// Declares the section of class C with "disabled" and "denom"; a class whose
// input keys do not follow at once declares them itself.
template <class C> TFLSet *CreateClassSectionHead(std::string_view section)
{
    TFLSet *set = TFLSet::Create(section, ElementFactory(C::ClassName));
    KeyDisabled<C>();
    KeyDenom<C>();
    return set;
}

// Declares the section of class C with the keys every instrument section
// begins with: "disabled", "denom" and the input (under `sourceKey`).
template <class C>
TFLSet *CreateClassSection(std::string_view section, std::string_view sourceKey = "source")
{
    TFLSet *set = CreateClassSectionHead<C>(section);
    KeySource<C>(sourceKey);
    return set;
}

// "unit", "position", "size", "showName", "showSource", "showUnit": the keys
// of the instruments that show a number with a name and a unit.
template <class C> void KeysUnitPlaceAndShows()
{
    TFLEString::Create("unit", GetterOf<C>(&C::GetUnit), SetterOf<C>(&C::SetUnit));
    KeyPosition<C>();
    KeySize<C>();
    TFLEBool::Create("showName", GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TFLEBool::Create("showSource", GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    TFLEBool::Create("showUnit", GetterOf<C>(&C::GetShowUnit), SetterOf<C>(&C::SetShowUnit));
}

// ---- look -------------------------------------------------------------------------------

// A plain panel: frame width and one colour for the fill and the frame.
void SetPanelLook(TDWElement *e, int frameWidth, TColor colour);

// The compile-state colour of an instrument with hidden parts: silver when it
// is disabled or every input in use is empty, green when all compiled, red
// otherwise.
TColor CompileStateColour(bool disabled, bool allEmpty, bool allCompiled);

// ---- rows every instrument page shares ---------------------------------------------
// Each adds one row to the page being built (or takes the next row of a page
// being rebuilt), bound to the accessors of the instrument base.

// A resource text of the program with its German built-in text.
QString DWText(const char *key, const char *german);

// Title with the active switch (the switch shows the disabled flag inverted).
TEEETitelActive *AddTitleRow(const QString &caption);
TEEEIntPaar *AddPositionRow();
// The same row with its own captions for the two coordinates.
TEEEIntPaar *AddPositionRow(const QString &xCaption, const QString &yCaption);
TEEEIntPaar *AddSizeRow();
TEEEFarbe *AddBckGndColorRow();
TEEEFarbe *AddFrameColorRow();
TEEEIntFeld *AddFrameWidthRow();
// A font row bound to a class's font accessors.
TEEEFont *AddFontRow(TGetter<TDWFont> get, TSetter<TDWFont> set);
// Position and size between two lines; returns the size row.
TEEEIntPaar *AddPlaceRows();
TEEEIntPaar *AddPlaceRows(const QString &xCaption, const QString &yCaption);
// The rows of KeysFontAndFrame: font (bound to C's font), with `bckGnd` the
// background colour, then frame colour and frame width.
template <class C> void AddFontAndFrameRows(bool bckGnd)
{
    AddFontRow(GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    if (bckGnd)
        AddBckGndColorRow();
    AddFrameColorRow();
    AddFrameWidthRow();
}
// "Name" with its "zeigen" switch, bound to the name and a class's show flag.
TEEEZeichenUAuswahl *AddNameRow(TGetter<bool> getShow, TSetter<bool> setShow);
// The name row and the input row, each with its "zeigen" switch, bound to
// C's showDenom and showSource.
template <class C> void AddNameAndInputRows()
{
    AddNameRow(GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TEEEEingangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowSource),
                             SetterOf<C>(&C::SetShowSource));
}
// "Sendeanimation" with its "zeigen" switch.
TEEEAuswahlFeld *AddAnimationRow(TGetter<bool> get, TSetter<bool> set);

// Places the selection frames of edit mode around the selected handles
// again (after an instrument changed its own size).
void UpdateSelectionFrames();

// ---- indexed picture files and counted rows ------------------------------------------------

// N picture-file rows captioned `caption` followed by " (=i)", i running
// from `first`, each publishing its index; all but the first start hidden.
// The rows are kept in `rows` for ShowFirstRows.
template <std::size_t N>
void AddPictureFileRows(const QString &caption, int first, TGetter<std::string> get,
                        TSetter<std::string> set, std::array<QPointer<QWidget>, N> &rows)
{
    for (std::size_t k = 0; k < N; ++k) {
        const int i = first + static_cast<int>(k);
        TEEEBildDatei *row =
            TEEEBildDatei::Add(caption + QStringLiteral(" (=%1)").arg(i), get, set);
        row->HasIndex = true;
        row->Index = i;
        if (k > 0)
            row->hide();
        rows[k] = row;
    }
}

// The rows part of a count key's rule: the first n rows shown, the others
// hidden (rows of a page not built yet are skipped), the page stacked anew.
template <std::size_t N> void ShowFirstRows(const std::array<QPointer<QWidget>, N> &rows, int n)
{
    for (std::size_t k = 0; k < N; ++k)
        if (rows[k])
            rows[k]->setVisible(static_cast<int>(k) < n);
    RelayoutPropertyPage();
}

// A count key's rule: exactly the first n keys of the family enabled and
// the first n rows shown.
template <std::size_t N>
void ShowFirstRows(TFLFamily &keys, const std::array<QPointer<QWidget>, N> &rows, int n)
{
    keys.EnableFirst(n);
    ShowFirstRows(rows, n);
}

// ---- the small silver panel -------------------------------------------------------------------
// Instruments shown as a silver panel with a 24 x 20 picture at the top
// left, a name line at (28, 0) and a second line at (3, 20), each 20 high
// (the signal tone, the tray icon).
struct TIconPanel {
    QLabel *Icon = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *SecondLabel = nullptr;

    static constexpr TColor Silver = 0xC0C0C0;
    // Frame width 4, frame and fill silver, and the three labels.
    void Build(TDWElement *e, const QImage &picture);
    // The two text lines take the instrument's width less 3.
    void Resize(int width) const;
};

// ---- parts and number texts ----------------------------------------------------------

// A hidden output part of `owner`: a plain element of input kind 3 named
// `typeName`, marked embedded; the owner frees it before its own destruction.
TDWElement *CreateOutputPart(TDWElement *owner, const char *typeName);

// The general number text of x with the system's separator, cut (never
// rounded) to `decimals` digits and, with `pad`, filled with zeros to them.
std::string DecimalsText(double x, int decimals, bool pad);
