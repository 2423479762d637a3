/*
 * The bar graph instrument: it shows a received number as a bar (mode in), sends a position set
 * with the mouse (mode out), or does both (mode inOut). The constructor builds a TBargraph painter
 * and three hidden labels: the name line and the min and max scale labels. UpdateNameLine fills
 * the name line, then calls UpdateMarks and PanelResize. PanelResize places the painter below the
 * name line and beside or above the mark strip, then places the marks against the painter's new
 * geometry. Setters that add or remove the name line or the marks resize the instrument by that
 * line or strip, except while a project loads, so the bar keeps its size.
 */
#include "instruments/display/gauge/uDWBargraph.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileLoad.h"
#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>

#include <algorithm>

// Stays null until InitFileSet runs; the constructor copies it into FileSet, so an instrument
// created earlier gets a null FileSet.
TFLSet *TDWBargraph::ClassFileSet = nullptr;
// Set by InitEditorListing; the QPointer turns null when its row widget is deleted.
QPointer<QWidget> TDWBargraph::InputRow;
QPointer<QWidget> TDWBargraph::OutputRow;

namespace
{

// Upper limit for every size the key setters compute.
constexpr int MaxBound = 9000;

// Each label starts hidden; callers show it only when its line or marks are on.
QLabel *NewLabel(QWidget *parent, const char *name, Qt::Alignment align)
{
    auto *l = NewPlainLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(align | Qt::AlignVCenter);
    l->hide();
    return l;
}

} // namespace

// Defaults: a vertical 50×100 bar, scale 0..100, mode inOut; the mode is stored twice, in the
// painter and through StoreMode (read back by Mode()), and SetMode keeps both equal.
TDWBargraph::TDWBargraph(QWidget *owner) : TDWGauge(owner, "DWBarGraphOut")
{
    TypeNumber = 13;
    TypeName = "DWBarGraph";
    InputKind = ikExpression;
    FileSet = ClassFileSet;
    FrameShape->SetBrushColor(BackgroundFill);
    resize(50, 100);
    MinScale = 0;
    MaxScale = 100;

    Painter = new TBargraph(this);
    Painter->setObjectName(QStringLiteral("Painter"));
    Painter->move(0, 0);
    Painter->Vertical = true;
    Painter->Mode = gmInOut;
    StoreMode(gmInOut);
    Painter->MarginX = 5;
    Painter->MarginY = 5;
    Painter->StepClearance = 2;
    Painter->StepQty = 10;
    Painter->Position = 0;
    Painter->EffectA = true;
    Painter->EffectB = false;
    Painter->LightColor = 0x0080FF;
    Painter->DarkColor = 0xE9E9E9;
    Painter->ScaleBckGndColor = 0x707070;
    // The painter asks for the current value as a position, and its release goes to Send.
    Painter->LastSentPosition = [this] { return ValueToPosition(GetValue()); };
    Painter->OnSend = [this](double p) { Send(p); };
    Painter->show();

    NameLabel = NewLabel(this, "NameLabel", Qt::AlignLeft);
    NameLabel->setText(QStringLiteral("name"));
    MinLabel = NewLabel(this, "MinLabel", Qt::AlignLeft);
    MaxLabel = NewLabel(this, "MaxLabel", Qt::AlignRight);

    // PanelResize returns early without a painter, so it must run only after the painter and the
    // labels exist.
    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
    WantsRefresh = true;
    // With both name flags off this hides the name line (NameHeight 0) and lays out marks and
    // painter.
    UpdateNameLine();
}

// ---- values -----------------------------------------------------------------------------

void TDWBargraph::ReceiveValue(double v)
{
    // In out mode received values are dropped, so the bar keeps the position the user set.
    if (Mode() == gmOut)
        return;
    TDWElement::ReceiveValue(v);
}

void TDWBargraph::Refresh()
{
    TDWElement::Refresh();
    // Until a first number arrives the painter keeps its own position (0 from the constructor).
    if (NumberReceived.load())
        Painter->SetPosition(ValueToPosition(GetValue()));
}

void TDWBargraph::ResetToInit()
{
    SetValue(0);
    Refresh();
}

int TDWBargraph::Send(double position)
{
    // SendPositionValue does the conversion and the send; its result is returned as it is.
    return SendPositionValue(position, *this);
}

// ---- layout -----------------------------------------------------------------------------

void TDWBargraph::UpdateNameLine()
{
    // The line reads Denom, then " =" and Source when the source is shown; e.g. name "Temp" and
    // source "x" give "Temp =x". The line's height comes from the label font.
    if (!ShowName && !ShowSource) {
        NameHeight = 0;
        NameLabel->hide();
    } else {
        std::string t;
        if (ShowName)
            t = Denom;
        if (ShowSource)
            t += " =" + Source;
        NameLabel->setText(QStr(t));
        NameHeight = GetTextHeight(NameLabel->font());
        NameLabel->resize(NameLabel->width(), NameHeight);
        NameLabel->show();
    }
    // PanelResize must follow, because NameHeight moves the painter's top.
    UpdateMarks();
    PanelResize(this);
}

void TDWBargraph::UpdateMarks()
{
    // The unit is appended straight after the number, without a space.
    auto text = [&](double x) {
        std::string t = WithLocalSeparator(FloatToStrComma(x));
        if (ShowUnit)
            t += Unit;
        return QStr(t);
    };
    const QFont font = MinLabel->font();
    const int h = GetTextHeight(font);
    MinLabel->setText(text(MinScale));
    MaxLabel->setText(text(MaxScale));
    MinLabel->resize(GetTextWidth(MinLabel->text(), font), h);
    MaxLabel->resize(GetTextWidth(MaxLabel->text(), font), h);
    // MarksWidth and MarkHeight are computed even when marks are off, so SetShowMarks can grow the
    // instrument by them before switching marks on. MarksRight and MarksBottom are the strip
    // PanelResize keeps free, zero when marks are hidden.
    MarksWidth = std::max(MinLabel->width(), MaxLabel->width()) + 6;
    MarkHeight = h;
    MarksRight = ShowMarks ? MarksWidth : 0;
    MarksBottom = ShowMarks ? MarkHeight : 0;
    if (!ShowMarks) {
        MinLabel->hide();
        MaxLabel->hide();
        return;
    }
    MinLabel->show();
    const int fw = FrameWidth, mx = Painter->MarginX, my = Painter->MarginY;
    const QRect p = Painter->geometry();
    // Horizontal: both labels sit under the painter, max aligned to the right edge. It hides when
    // the two labels and 4 px don't fit; e.g. width 50, margin 5, frame 1, labels 15 and 20:
    // 50−10−2−15−20−4 = −1, so max is hidden.
    if (!Painter->Vertical) {
        const int top = p.top() + p.height();
        MinLabel->move(mx + fw, top);
        MaxLabel->move(width() - fw - mx - MaxLabel->width(), top);
        MaxLabel->setVisible(
            width() - 2 * mx - 2 * fw - MinLabel->width() - MaxLabel->width() - 4 >= 0);
    } else {
        // Vertical: labels sit right of the painter, min near the bottom and max near the top,
        // each shifted 4 px; max hides when the painter height minus the margins can't hold two
        // label heights and 2 px.
        const int left = p.width() + fw + 2;
        MinLabel->move(left, height() - fw - my - MaxLabel->height() + 4);
        MaxLabel->move(left, my + p.top() - 4);
        MaxLabel->setVisible(p.height() - 2 * my - 2 * MinLabel->height() - 2 >= 0);
    }
}

void TDWBargraph::PanelResize(QWidget *)
{
    if (!Painter)
        return;
    const int fw = FrameWidth, W = width(), H = height();
    // The painter starts 5 px below the name line, or directly at the frame when there is no line.
    const int top = NameHeight != 0 ? fw + NameHeight + 5 : fw;
    NameLabel->setGeometry(fw + 6, fw + 3, std::max(0, W - 2 * fw - 6), NameHeight);
    // std::max keeps the geometry non-negative when the instrument is smaller than its frame, name
    // line and mark strip.
    if (Painter->Vertical)
        Painter->setGeometry(fw, top, std::max(0, W - 2 * fw - MarksRight),
                             std::max(0, H - top - fw));
    else
        Painter->setGeometry(fw, top, std::max(0, W - 2 * fw),
                             std::max(0, H - top - fw - MarksBottom));
    // UpdateMarks reads the painter's geometry, so it must follow the setGeometry calls.
    UpdateMarks();
    Painter->update();
}

void TDWBargraph::AfterLayoutChange()
{
    // The handle takes the new bounds first; the frames are placed around it.
    SyncEditComp();
    if (EditModeHooks.UpdateSelectionFrames)
        EditModeHooks.UpdateSelectionFrames();
    TPropertyEditor::RefreshValues();
}

// ---- keys -------------------------------------------------------------------------------

void TDWBargraph::NameFlagChanged(bool &flag, bool b, bool other)
{
    // The resize happens only when the line appears or goes, i.e. when the other flag is off; with
    // showSource already on, turning showName on adds no height. The edit component is synced even
    // when nothing changed.
    if (b != flag) {
        flag = b;
        if (!other && !ProjectLoading) {
            const int lineHeight = GetTextHeight(NameLabel->font());
            resize(width(), std::clamp(height() + (b ? lineHeight : -lineHeight), 0, MaxBound));
        }
        UpdateNameLine();
        AfterLayoutChange();
    }
    SyncEditComp();
}

void TDWBargraph::SetShowName(bool b)
{
    NameFlagChanged(ShowName, b, ShowSource);
}

void TDWBargraph::SetShowSource(bool b)
{
    NameFlagChanged(ShowSource, b, ShowName);
}

void TDWBargraph::SetShowUnit(bool b)
{
    // The unit shows only in the mark labels; UpdateNameLine is called for its UpdateMarks and
    // layout.
    ShowUnit = b;
    UpdateNameLine();
    SyncEditComp();
}

void TDWBargraph::SetShowMarks(bool b)
{
    if (b != ShowMarks) {
        // While a project loads, the size key that follows gives the size.
        const int sign = b ? 1 : -1;
        // The mark strip lies right of a vertical bar and below a horizontal one, so width changes
        // by MarksWidth or height by MarkHeight.
        if (!ProjectLoading && Painter->Vertical)
            resize(std::clamp(width() + sign * MarksWidth, 0, MaxBound), height());
        else if (!ProjectLoading)
            resize(width(), std::clamp(height() + sign * MarkHeight, 0, MaxBound));
        ShowMarks = b;
        UpdateNameLine();
        AfterLayoutChange();
    }
    SyncEditComp();
}

void TDWBargraph::SetOrientation(int o)
{
    // 1 means vertical; any other value means horizontal.
    const bool vertical = o == 1;
    if (vertical != Painter->Vertical) {
        // The bar turns by a quarter, keeping its size.
        const int fw = FrameWidth, pw = Painter->width(), ph = Painter->height();
        Painter->Vertical = vertical;
        if (vertical)
            resize(std::min(MarksRight + ph + 2 * fw, MaxBound),
                   std::min(pw + NameHeight + 2 * fw, MaxBound));
        else
            resize(std::min(ph + 2 * fw, MaxBound),
                   std::min(MarksBottom + pw + NameHeight + 2 * fw, MaxBound));
        UpdateNameLine();
        PanelResize(this);
        AfterLayoutChange();
    }
    SyncEditComp();
}

int TDWBargraph::GetMode() const
{
    // Each read also shows or hides the mode's editor rows.
    UpdateModeEditor(Mode());
    return Mode();
}

void TDWBargraph::SetMode(int m)
{
    ClampInt(m, gmIn, gmInOut);
    StoreMode(m);
    Painter->Mode = m;
    UpdateModeEditor(m);
}

void TDWBargraph::UpdateModeEditor(int mode)
{
    // The input row is hidden only in mode out, the output row only in mode in; inOut shows both.
    ShowRow(InputRow, mode != gmOut);
    ShowRow(OutputRow, mode != gmIn);
    RelayoutPropertyPage();
}

void TDWBargraph::ScaleRangeChanged()
{
    // A new range changes the min and max texts and widths, and so the mark strip and the layout.
    UpdateMarks();
    PanelResize(this);
    Painter->update();
}

// Shared path of the painter keys: write the field, repaint, sync the edit component.
template <class T> void TDWBargraph::SetPainter(T &field, T value)
{
    field = value;
    Painter->update();
    SyncEditComp();
}

void TDWBargraph::SetStepQty(int n)
{
    // At least one step; the upper limits come from TBargraph.
    SetPainter(Painter->StepQty, std::clamp(n, 1, TBargraph::MaxStepQty));
}

void TDWBargraph::SetStepClearance(int n)
{
    SetPainter(Painter->StepClearance, std::clamp(n, 0, TBargraph::MaxClearance));
}

void TDWBargraph::SetMarginX(int n)
{
    SetPainter(Painter->MarginX, std::clamp(n, 0, TBargraph::MaxClearance));
}

void TDWBargraph::SetMarginY(int n)
{
    SetPainter(Painter->MarginY, std::clamp(n, 0, TBargraph::MaxClearance));
}

void TDWBargraph::SetEffectA(bool b)
{
    SetPainter(Painter->EffectA, b);
}

void TDWBargraph::SetEffectB(bool b)
{
    SetPainter(Painter->EffectB, b);
}

void TDWBargraph::SetScaleBckGndColor(TColor c)
{
    SetPainter(Painter->ScaleBckGndColor, c);
}

void TDWBargraph::SetLightColor(TColor c)
{
    SetPainter(Painter->LightColor, c);
}

void TDWBargraph::SetDarkColor(TColor c)
{
    SetPainter(Painter->DarkColor, c);
}

TEEListing *TDWBargraph::GetEditorListing()
{
    return ClassPage(ClassName);
}

// ---- class ------------------------------------------------------------------------------

TFLSet *TDWBargraph::InitFileSet()
{
    using C = TDWBargraph;
    // The show keys come before position and size, so while a project loads the size their setters
    // don't change is set by the size key that follows.
    ClassFileSet = CreateClassSection<C>("DWBarGraph", "inSource");
    TFLEString::Create("outSource", GetterOf<C>(&C::GetOutSource), SetterOf<C>(&C::SetOutSource));
    TFLEString::Create("unit", GetterOf<C>(&C::GetUnit), SetterOf<C>(&C::SetUnit));
    TFLEBool::Create("showName", GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TFLEBool::Create("showSource", GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    TFLEBool::Create("showUnit", GetterOf<C>(&C::GetShowUnit), SetterOf<C>(&C::SetShowUnit));
    TFLEEnum::Create("mode", ModeNames(), GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    TFLEEnum::Create("orientation", OrientationNames(), GetterOf<C>(&C::GetOrientation),
                     SetterOf<C>(&C::SetOrientation));
    TFLEBool::Create("showMarks", GetterOf<C>(&C::GetShowMarks), SetterOf<C>(&C::SetShowMarks));
    KeyPosition<C>();
    KeySize<C>();
    TFLEReal::Create("minScale", GetterOf<C>(&C::GetMinScale), SetterOf<C>(&C::SetMinScale));
    TFLEReal::Create("maxScale", GetterOf<C>(&C::GetMaxScale), SetterOf<C>(&C::SetMaxScale));
    TFLEInteger::Create("stepQty", GetterOf<C>(&C::GetStepQty), SetterOf<C>(&C::SetStepQty));
    TFLEInteger::Create("stepClearance", GetterOf<C>(&C::GetStepClearance),
                        SetterOf<C>(&C::SetStepClearance));
    TFLEIntXY::Create("clearance", GetterOf<C>(&C::GetMarginX), SetterOf<C>(&C::SetMarginX),
                      GetterOf<C>(&C::GetMarginY), SetterOf<C>(&C::SetMarginY));
    TFLEBool::Create("effectA", GetterOf<C>(&C::GetEffectA), SetterOf<C>(&C::SetEffectA));
    TFLEBool::Create("effectB", GetterOf<C>(&C::GetEffectB), SetterOf<C>(&C::SetEffectB));
    KeyBckGndColor<C>();
    TFLEColor::Create("scaleBckGndColor", GetterOf<C>(&C::GetScaleBckGndColor),
                      SetterOf<C>(&C::SetScaleBckGndColor));
    TFLEColor::Create("lightColor", GetterOf<C>(&C::GetLightColor), SetterOf<C>(&C::SetLightColor));
    TFLEColor::Create("darkColor", GetterOf<C>(&C::GetDarkColor), SetterOf<C>(&C::SetDarkColor));
    KeyFrameColor<C>();
    KeyFrameWidth<C>();
    TFLEBool::Create("showAnim", GetterOf<C>(&TDWAnimElement::GetShowAnim),
                     SetterOf<C>(&TDWAnimElement::SetShowAnim));
    return ClassFileSet;
}

void TDWBargraph::InitEditorListing()
{
    using C = TDWBargraph;
    // Returns without adding rows when BeginClassPage returns false.
    if (!BeginClassPage(ClassName))
        return;
    const QString light = DWText("udwbargraph.sbarlightcol", "Leuchtfarbe");
    const QString dark = DWText("udwbargraph.sbardarkcol", "Schattenfarbe");
    const QString glow = DWText("udwbargraph.sbarglow", "Leuchteffekt");
    AddTitleRow(DWText("udwbargraph.sbartitel", "Balkenanzeige"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    // The input and output rows are kept so UpdateModeEditor can show them by mode.
    InputRow = TEEEEingangUAuswahl::Add(
        GetterOf<C>(&TDWElement::GetSource), SetterOf<C>(&TDWElement::SetSource),
        GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    OutputRow = TEEEAusgang::Add(GetterOf<C>(&C::GetOutSource), SetterOf<C>(&C::SetOutSource));
    AddUnitRow(GetterOf<C>(&C::GetShowUnit), SetterOf<C>(&C::SetShowUnit));
    TEEELinie::Add();
    AddGaugeModeRow(GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    AddOrientationRow(GetterOf<C>(&C::GetOrientation), SetterOf<C>(&C::SetOrientation));
    AddPlaceRows();
    AddScaleLabelsRow(GetterOf<C>(&C::GetShowMarks), SetterOf<C>(&C::SetShowMarks));
    TEEELinie::Add();
    AddScaleRangeRow();
    TEEELinie::Add();
    TEEEIntFeld::Add(DWText("udwbargraph.sbarstepqty", "Anzahl Stufen"),
                     GetterOf<C>(&C::GetStepQty), SetterOf<C>(&C::SetStepQty));
    TEEEIntFeld::Add(DWText("udwbargraph.sbarstepclear", "Stufenabstand"),
                     GetterOf<C>(&C::GetStepClearance), SetterOf<C>(&C::SetStepClearance));
    TEEEIntPaar::Add(DWText("udwbargraph.sbarclearance", "Randabstand"),
                     DWText("udwbargraph.sbarx", "X="), DWText("udwbargraph.sbary", "Y="),
                     GetterOf<C>(&C::GetMarginX), SetterOf<C>(&C::SetMarginX),
                     GetterOf<C>(&C::GetMarginY), SetterOf<C>(&C::SetMarginY));
    TEEELinie::Add();
    AddAnimationRow(GetterOf<C>(&TDWAnimElement::GetShowAnim),
                    SetterOf<C>(&TDWAnimElement::SetShowAnim));
    TEEELinie::Add();
    // Both check rows share the glow text and are told apart by the light and dark texts.
    TEEEAuswahlFeld::Add(glow, light, GetterOf<C>(&C::GetEffectA), SetterOf<C>(&C::SetEffectA));
    TEEEAuswahlFeld::Add(glow, dark, GetterOf<C>(&C::GetEffectB), SetterOf<C>(&C::SetEffectB));
    TEEELinie::Add();
    TEEEFarbe::Add(light, GetterOf<C>(&C::GetLightColor), SetterOf<C>(&C::SetLightColor));
    TEEEFarbe::Add(dark, GetterOf<C>(&C::GetDarkColor), SetterOf<C>(&C::SetDarkColor));
    TEEEFarbe::Add(DWText("udwbargraph.sbarbckgnd", "Balkenhintergrund"),
                   GetterOf<C>(&C::GetScaleBckGndColor), SetterOf<C>(&C::SetScaleBckGndColor));
    AddBckGndColorRow();
    AddFrameColorRow();
    AddFrameWidthRow();
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        140, DWText("udwbargraph.sbardescr",
                    "Die Balkenanzeige kann als Anzeigeinstrument oder zur Ausgabe verwendet "
                    "werden (entsprechend Modus einstellen). Bei Verwendung als Ausgabe wird der "
                    "Wert bei Loslassen der Maustaste gesendet.\r\nDieses Instrument verarbeitet "
                    "und sendet als Zahlenwert (\"F\") formatierte Werte. "));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWBargraph::Register()
{
    RegisterInstrumentClass<TDWBargraph>();
}
