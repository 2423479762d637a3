/*
 * Implements the shared instrument helpers: widget fonts and palettes, lookups of a class's
 * registry slot by name, the standard property rows, the silver icon panel, and output parts and
 * number texts. Section factories and class pages reach their class only through FindElementClass,
 * so each lookup sees what the registry holds when it runs. Most row builders pair a German
 * built-in caption, registered by DWText under a resource key, with getter and setter adapters
 * bound to TDWElement. AddPlaceRows combines the position and size rows between two separator
 * lines.
 */
#include "instruments/uInstrumentHelpers.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <algorithm>

// A null widget is ignored. The fallback colours come from the application palette, not from the
// widget's own palette.
void ApplyDWFont(QWidget *w, const TDWFont &font)
{
    if (!w)
        return;
    w->setFont(DWFontToQFont(font));
    QPalette pal = w->palette();
    const QPalette app = QApplication::palette();
    const QColor text = ColorToQColor(font.Color, app.color(QPalette::WindowText));
    const QColor buttonText = ColorToQColor(font.Color, app.color(QPalette::ButtonText));
    // WindowText and Text share one colour, so labels and edit fields match. ButtonText gets its
    // own fallback in case the application colours button text differently.
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    pal.setColor(QPalette::ButtonText, buttonText);
    w->setPalette(pal);
}

// The name is copied into the lambda, so the caller's string need not outlive the factory. The
// class is looked up at each call, not now, so it may be registered after the section is declared.
// Without it, the factory yields nullptr.
TFLSet::TFactory ElementFactory(const char *className)
{
    const std::string name = className;
    return [name]() -> TFileObject * {
        TDWElementClass *cls = FindElementClass(name);
        if (!cls)
            return nullptr;
        return ElemCreate(*cls);
    };
}

// The element's fields and its frame shape both get the values, so the stored properties and the
// drawn frame agree. One colour for pen and brush gives a solid panel.
void SetPanelLook(TDWElement *e, int frameWidth, TColor colour)
{
    e->FrameWidth = frameWidth;
    e->FrameShape->SetPenWidth(frameWidth);
    e->FrameColor = colour;
    e->FrameShape->SetPenColor(colour);
    e->FrameShape->SetBrushColor(colour);
}

// Disabled or empty wins over the compile result. For example, disabled with everything compiled
// still gives clCompileNone. Only enabled, non-empty and all compiled gives clCompiledOk.
TColor CompileStateColour(bool disabled, bool allEmpty, bool allCompiled)
{
    if (disabled || allEmpty)
        return clCompileNone;
    return allCompiled ? clCompiledOk : clCompileError;
}

// ---- class pages ------------------------------------------------------------------------

TEEListing *ClassPage(const char *className)
{
    TDWElementClass *cls = FindElementClass(className);
    return cls ? cls->EditorListing : nullptr;
}

bool BeginClassPage(const char *className)
{
    TDWElementClass *cls = FindElementClass(className);
    if (!cls)
        return false;
    // The predicate stored at registration is passed on, so the page binds instances of this class
    // only.
    TEEListing::BeginPage(cls->EditorListing, cls->IsInstance);
    return true;
}

void EndClassPage(const char *className)
{
    // The page is looked up again by name, so this must be the same name given to BeginClassPage.
    TEEListing::EndPage(ClassPage(className));
}

void RelayoutPropertyPage()
{
    TPropertyEditor::Relayout();
}

void RefreshPropertyRow(QWidget *row, TFileObject *obj)
{
    auto *entry = dynamic_cast<TEEEintrag *>(row);
    // The row is reloaded only when it is a property entry whose page is currently bound to this
    // very object. A change to an instrument not shown leaves the page alone.
    if (entry && obj && TPropertyEditor::BoundObjectFor(entry->OwnerPage) == obj)
        entry->LoadValue(obj);
}

// ---- rows ------------------------------------------------------------------------------

QString DWText(const char *key, const char *german)
{
    return RegisterLangText(key, german);
}

TEEETitelActive *AddTitleRow(const QString &caption)
{
    return TEEETitelActive::Add(caption, GetterOf<TDWElement>(&TDWElement::GetDisabled),
                                SetterOf<TDWElement>(&TDWElement::SetDisabled));
}

TEEEIntPaar *AddPositionRow()
{
    // Supplies the default "X =" and "Y =" captions and defers to the overload that takes
    // captions.
    return AddPositionRow(DWText("udwcontrols.sdwx", "X ="), DWText("udwcontrols.sdwy", "Y ="));
}

TEEEIntPaar *AddPositionRow(const QString &xCaption, const QString &yCaption)
{
    return TEEEIntPaar::Add(
        DWText("udwcontrols.sdwpos", "Position"), xCaption, yCaption,
        GetterOf<TDWElement>(&TDWElement::GetLeft), SetterOf<TDWElement>(&TDWElement::SetLeft),
        GetterOf<TDWElement>(&TDWElement::GetTop), SetterOf<TDWElement>(&TDWElement::SetTop));
}

TEEEIntPaar *AddSizeRow()
{
    return TEEEIntPaar::Add(
        DWText("udwcontrols.sdwsize", "Abmaße"), DWText("udwcontrols.sdwwidth", "Breite"),
        DWText("udwcontrols.sdwheight", "Höhe"), GetterOf<TDWElement>(&TDWElement::GetWidth),
        SetterOf<TDWElement>(&TDWElement::SetWidth), GetterOf<TDWElement>(&TDWElement::GetHeight),
        SetterOf<TDWElement>(&TDWElement::SetHeight));
}

TEEEFarbe *AddBckGndColorRow()
{
    return TEEEFarbe::Add(DWText("udwcontrols.sdwbckgndcol", "Hintergrundfarbe"),
                          GetterOf<TDWElement>(&TDWElement::GetBckGndColor),
                          SetterOf<TDWElement>(&TDWElement::SetBckGndColor));
}

TEEEFarbe *AddFrameColorRow()
{
    return TEEEFarbe::Add(DWText("udwcontrols.sdwframecol", "Rahmenfarbe"),
                          GetterOf<TDWElement>(&TDWElement::GetFrameColor),
                          SetterOf<TDWElement>(&TDWElement::SetFrameColor));
}

TEEEIntFeld *AddFrameWidthRow()
{
    return TEEEIntFeld::Add(DWText("udwcontrols.sdwframewidth", "Rahmenbreite"),
                            GetterOf<TDWElement>(&TDWElement::GetFrameWidth),
                            SetterOf<TDWElement>(&TDWElement::SetFrameWidth));
}

TEEEFont *AddFontRow(TGetter<TDWFont> get, TSetter<TDWFont> set)
{
    return TEEEFont::Add(DWText("udwcontrols.sdwfont", "Schriftart"), std::move(get),
                         std::move(set));
}

TEEEIntPaar *AddPlaceRows()
{
    return AddPlaceRows(DWText("udwcontrols.sdwx", "X ="), DWText("udwcontrols.sdwy", "Y ="));
}

TEEEIntPaar *AddPlaceRows(const QString &xCaption, const QString &yCaption)
{
    TEEELinie::Add();
    AddPositionRow(xCaption, yCaption);
    // The size row is kept and returned in place of the position row. The lines added before and
    // after frame both rows.
    TEEEIntPaar *size = AddSizeRow();
    TEEELinie::Add();
    return size;
}

TEEEZeichenUAuswahl *AddNameRow(TGetter<bool> getShow, TSetter<bool> setShow)
{
    return TEEEZeichenUAuswahl::Add(
        DWText("udwcontrols.sdwname", "Name"), DWText("udwcontrols.sdwshow", "zeigen"),
        GetterOf<TDWElement>(&TDWElement::GetDenom), SetterOf<TDWElement>(&TDWElement::SetDenom),
        std::move(getShow), std::move(setShow));
}

TEEEAuswahlFeld *AddAnimationRow(TGetter<bool> get, TSetter<bool> set)
{
    return TEEEAuswahlFeld::Add(DWText("udwcontrols.sdwanimation", "Sendeanimation"),
                                DWText("udwcontrols.sdwshow", "zeigen"), std::move(get),
                                std::move(set));
}

void UpdateSelectionFrames()
{
    // The hook is optional: while edit mode has not set it, nothing happens.
    if (EditModeHooks.UpdateSelectionFrames)
        EditModeHooks.UpdateSelectionFrames();
}

// ---- the small silver panel -------------------------------------------------------------------

void TIconPanel::Build(TDWElement *e, const QImage &picture)
{
    // Same effect as SetPanelLook(e, 4, Silver).
    e->FrameWidth = 4;
    e->FrameShape->SetPenWidth(4);
    e->FrameColor = Silver;
    e->FrameShape->SetPenColor(Silver);
    e->FrameShape->SetBrushColor(Silver);
    Icon = NewPlainLabel(e);
    Icon->setObjectName(QStringLiteral("Icon"));
    Icon->setGeometry(0, 0, 24, 20);
    Icon->setPixmap(QPixmap::fromImage(picture));
    NameLabel = NewPlainLabel(e);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->move(28, 0);
    SecondLabel = NewPlainLabel(e);
    SecondLabel->setObjectName(QStringLiteral("InputLabel"));
    SecondLabel->move(3, 20);
    // Only the two text lines are left-aligned and vertically centred.
    for (QLabel *l : {NameLabel, SecondLabel})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Child widgets created after their parent is already visible stay hidden until shown, so each
    // label is shown here.
    for (QLabel *l : {Icon, NameLabel, SecondLabel})
        l->show();
    // Sizes the text lines once to the current width; a later width change needs another Resize.
    Resize(e->width());
}

void TIconPanel::Resize(int width) const
{
    // Clamped at 0, so a narrow instrument, e.g. width 2, gives 0 rather than -1.
    const int w = std::max(0, width - 3);
    NameLabel->resize(w, 20);
    SecondLabel->resize(w, 20);
}

// ---- parts and number texts ------------------------------------------------------------

TDWElement *CreateOutputPart(TDWElement *owner, const char *typeName)
{
    // A child of the owner, hidden at once, so it is never drawn as an instrument of its own.
    auto *part = new TDWElement(owner);
    part->TypeName = typeName;
    part->InputKind = ikOutputChannel;
    part->Embedded = true;
    part->hide();
    return part;
}

std::string DecimalsText(double x, int decimals, bool pad)
{
    // Formats in three steps: the general text of x, the separator swapped for the system's one,
    // then cut or padded to `decimals` digits. Cutting the text rather than the number is why
    // nothing is rounded.
    return FormatDecimals(WithLocalSeparator(FloatToStrComma(x)), decimals, pad);
}
