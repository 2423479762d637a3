/*
 * Shows a rounded number as a row of LEDs, one per bit, with bit 0 at the right. TLEDBar paints
 * its segments into an image on every paint. TDWMultiLED owns the bar and, on a line above it, a
 * name label and a value label; it turns received values into the bar's number. ReceiveValue only
 * posts an event, with at most one pending at a time, and the handler reads the newest value into
 * the bar and the value text. The show flags add or remove the label line by changing the
 * element's height by one text line.
 */
#include "instruments/display/uDWMultiLED.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "expression/uIntConv.h"
#include "files/uFileObject.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cmath>

TFLSet *TDWMultiLED::ClassFileSet = nullptr;

// ---- the bar ------------------------------------------------------------------------------

TLEDBar::TLEDBar(QWidget *parent) : QWidget(parent) {}

void TLEDBar::SetValue(std::int64_t v)
{
    BarValue = v;
    update();
}

QImage TLEDBar::Render() const
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return {};
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(ColorToQColor(SeparatorColor));
    QPainter p(&img);
    // Out-of-range widths are clamped to 2..32 for drawing.
    const int bits = std::clamp(Bits, 2, 32);
    // Every gap between segments is 2 columns. With w = 100 and 8 bits, room = 86, seg = 10 and
    // rest = 6, so the six rightmost bits get 11 columns and the other two get 10.
    const int room = w - 2 * (bits - 1);
    // When the bar is too narrow even for the gaps, seg and rest are 0 and only separator columns
    // are drawn.
    const int seg = room > 0 ? room / bits : 0;
    int rest = room > 0 ? room % bits : 0;
    // Drawn from right to left, one column at a time.
    int x = w - 1;
    // Once x has run past the left edge, column skips drawing but still counts down, so an
    // overfull bar just loses its leftmost columns.
    auto column = [&](TColor c) {
        if (x >= 0)
            p.fillRect(x, 0, 1, h, ColorToQColor(c));
        --x;
    };
    for (int i = 0; i < bits; ++i) {
        // Bit i of BarValue picks on or off; i = 0 is the rightmost segment.
        const TColor c = (BarValue >> i) & 1 ? OnColor : OffColor;
        for (int k = 0; k < seg; ++k)
            column(c);
        if (rest > 0) {
            column(c);
            --rest;
        }
        // There is no gap after the leftmost segment.
        if (i == bits - 1)
            break;
        column(SeparatorColor);
        column(SeparatorColor);
    }
    // The mark at the bottom right: the end of bit 0.
    p.fillRect(w - 4, h - 4, 4, 4, ColorToQColor(SeparatorColor));
    return img;
}

void TLEDBar::paintEvent(QPaintEvent *)
{
    // Renders to an image and then draws that; a zero-sized bar gives a null image and paints
    // nothing.
    const QImage img = Render();
    if (img.isNull())
        return;
    QPainter p(this);
    p.drawImage(0, 0, img);
}

// ---- the instrument -------------------------------------------------------------------------

TDWMultiLED::TDWMultiLED(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = 17;
    TypeName = "DWMultiLed";
    InputKind = ikExpression;
    FileSet = ClassFileSet;
    resize(200, 40);
    FFont = TDWFont{"default", 0, clDefault, 0};

    LedBar = new TLEDBar(this);
    LedBar->setObjectName(QStringLiteral("LedBar"));
    // Eight bits at first; SetBits and the stored "bits" key change it later.
    LedBar->Bits = 8;
    LedBar->OnColor = DefaultOnColor;
    LedBar->OffColor = DefaultOffColor;
    // Inset by 6 on each side at first; PanelResize at the end of the constructor replaces this
    // with the frame width and the label line.
    LedBar->setGeometry(6, 6, width() - 12, height() - 12);
    LedBar->show();
    FrameShape->SetBrushColor(DefaultFill);

    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ValueLabel = NewPlainLabel(this);
    ValueLabel->setObjectName(QStringLiteral("ValueLabel"));
    ValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel *l : {NameLabel, ValueLabel}) {
        ApplyDWFont(l, FFont);
        l->show();
    }

    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
    WantsRefresh = false;
}

// nearbyint rounds in the current rounding mode, which is ties to even by default. When
// TruncToInt64 reports failure the result is 0.
std::int64_t TDWMultiLED::RoundedValue(double v)
{
    std::int64_t n = 0;
    if (!TruncToInt64(std::nearbyint(v), n))
        return 0;
    return n;
}

std::int64_t TDWMultiLED::BarNumber(double v)
{
    const std::int64_t n = RoundedValue(v);
    // Negative numbers show every LED off, and larger numbers keep only their low 32 bits.
    // Example: 5.4 rounds to 5 and lights bits 0 and 2, and so does 2^32 + 5.
    return n < 0 ? 0 : n & 0xFFFFFFFFll;
}

int TDWMultiLED::LineHeight() const
{
    return GetTextHeight(NameLabel->font());
}

void TDWMultiLED::ReceiveValue(double v)
{
    // The base call runs before the event is posted, and the handler reads GetValue rather than v;
    // exchange lets only the first of several quick values post an event.
    TDWElement::ReceiveValue(v);
    // One pending event is enough: its handler reads the newest value.
    if (!FEventPending.exchange(true))
        PostAsyncEvent(0);
}

void TDWMultiLED::HandleAsyncEvent(int)
{
    // The flag is cleared before the value is read, so a value arriving during the update posts a
    // new event instead of being lost.
    FEventPending.store(false);
    const std::int64_t n = BarNumber(GetValue());
    LedBar->SetValue(n);
    ShowValueText(n);
}

void TDWMultiLED::ShowValueText(std::int64_t n)
{
    ValueLabel->setText(ShowValue ? QString::number(n) : QString());
}

void TDWMultiLED::NameChanged()
{
    // Example with Denom "A" and Source "B": both flags give "A=B", input alone gives "=B", and
    // showing the value as well appends "=".
    std::string t;
    if (ShowDenom)
        t = Denom;
    if (ShowSource)
        t += "=" + Source;
    if (ShowValue && (ShowDenom || ShowSource))
        t += "=";
    NameLabel->setText(QStr(t));
    // Here the value itself, sign kept; the next received value shows the
    // bits again.
    ShowValueText(RoundedValue(GetValue()));
    // The name label's text width just changed, so the layout is redone.
    PanelResize(this);
}

void TDWMultiLED::PanelResize(QWidget *)
{
    const int fw = FrameWidth;
    const int lh = LineHeight();
    // The bar starts one text line lower whenever any of the three items is shown.
    const bool line = ShowDenom || ShowSource || ShowValue;
    const int top = line ? fw + lh : fw;
    // The name label is exactly as wide as its text. The value label starts right after it and
    // keeps 3 more pixels free at the right.
    const int tw = GetTextWidth(NameLabel->text(), NameLabel->font());
    LedBar->setGeometry(fw, top, std::max(0, width() - 2 * fw), std::max(0, height() - top - fw));
    NameLabel->setGeometry(fw, fw, tw, lh);
    ValueLabel->setGeometry(tw + fw, fw, std::max(0, width() - tw - 2 * fw - 3), lh);
}

void TDWMultiLED::SetShowFlag(bool &flag, bool b)
{
    flag = b;
    const bool line = ShowDenom || ShowSource || ShowValue;
    const int fw = FrameWidth;
    // The bar's current top tells whether the line is already there. A top at the frame width
    // means no line, so the height grows by one line; a lower top with no line wanted shrinks it.
    // A flag change that keeps the line state changes no height.
    if (line && LedBar->y() == fw)
        SetHeight(height() + LineHeight());
    else if (!line && LedBar->y() > fw)
        SetHeight(height() - LineHeight());
    TPropertyEditor::RefreshValues();
    NameChanged();
    SyncEditComp();
    UpdateSelectionFrames();
}

void TDWMultiLED::SetShowDenom(bool b)
{
    SetShowFlag(ShowDenom, b);
}

void TDWMultiLED::SetShowSource(bool b)
{
    SetShowFlag(ShowSource, b);
}

void TDWMultiLED::SetShowValue(bool b)
{
    SetShowFlag(ShowValue, b);
}

void TDWMultiLED::SetBits(int n)
{
    ClampInt(n, 2, 32);
    // Only a real change repaints; the edit handle is synced either way.
    if (n != LedBar->Bits) {
        LedBar->Bits = n;
        LedBar->update();
    }
    SyncEditComp();
}

void TDWMultiLED::SetLedColor(TColor c)
{
    LedBar->OnColor = c;
    // The off colour follows the on colour, darkened by DarkenColor with 0.4; a later
    // SetLedOffColor can replace it.
    LedBar->OffColor = DarkenColor(c, 0.4);
    TPropertyEditor::RefreshValues();
    LedBar->update();
    SyncEditComp();
}

void TDWMultiLED::SetLedOffColor(TColor c)
{
    LedBar->OffColor = c;
    // Feeds the current value through ReceiveValue again, so the posted event repaints the bar
    // with the new off colour.
    ReceiveValue(GetValue());
    SyncEditComp();
}

void TDWMultiLED::SetFrameColor(TColor c)
{
    TDWElement::SetFrameColor(c);
    // The bar's gaps use the frame colour, so gaps and frame stay alike.
    if (LedBar->SeparatorColor != c) {
        LedBar->SeparatorColor = c;
        LedBar->update();
    }
    SyncEditComp();
}

void TDWMultiLED::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    ApplyDWFont(NameLabel, FFont);
    ApplyDWFont(ValueLabel, FFont);
    // The font sets the line height and the text widths, so the layout is redone.
    PanelResize(this);
    SyncEditComp();
}

TEEListing *TDWMultiLED::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWMultiLED::InitFileSet()
{
    using C = TDWMultiLED;
    ClassFileSet = CreateClassSection<C>("DWMultiLED");
    KeysShowDenomSource<C>();
    TFLEBool::Create("showValue", GetterOf<C>(&C::GetShowValue), SetterOf<C>(&C::SetShowValue));
    KeyPosition<C>();
    KeySize<C>();
    TFLEInteger::Create("bits", GetterOf<C>(&C::GetBits), SetterOf<C>(&C::SetBits));
    // The on colour comes first: its setter derives the off colour, which a
    // stored off colour then overwrites.
    TFLEColor::Create("ledColor", GetterOf<C>(&C::GetLedColor), SetterOf<C>(&C::SetLedColor));
    TFLEColor::Create("ledOffColor", GetterOf<C>(&C::GetLedOffColor),
                      SetterOf<C>(&C::SetLedOffColor));
    TFLEFont::Create("font", GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    TFLEColor::Create("backGndColor", GetterOf<C>(&TDWElement::GetBckGndColor),
                      SetterOf<C>(&TDWElement::SetBckGndColor));
    KeyFrameColor<C>();
    KeyFrameWidth<C>();
    return ClassFileSet;
}

void TDWMultiLED::InitEditorListing()
{
    using C = TDWMultiLED;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwmultiled.smledtitel", "LED-Leiste"));
    TEEELinie::Add();
    AddNameAndInputRows<C>();
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwmultiled.smledvalue", "Numerischen Wert"),
                         DWText("udwcontrols.sdwshow", "zeigen"), GetterOf<C>(&C::GetShowValue),
                         SetterOf<C>(&C::SetShowValue));
    AddPlaceRows();
    TEEEIntFeld::Add(DWText("udwmultiled.smledbits", "Bitbreite"), GetterOf<C>(&C::GetBits),
                     SetterOf<C>(&C::SetBits));
    TEEEFarbe::Add(DWText("udwmultiled.smledoff", "Nachtfarbe"), GetterOf<C>(&C::GetLedOffColor),
                   SetterOf<C>(&C::SetLedOffColor));
    TEEEFarbe::Add(DWText("udwmultiled.smledon", "Leuchtfarbe"), GetterOf<C>(&C::GetLedColor),
                   SetterOf<C>(&C::SetLedColor));
    TEEELinie::Add();
    AddFontAndFrameRows<C>(true);
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        200, DWText("udwmultiled.smleddescr",
                    "LED-Leiste zur binären Anzeige von Zahlen. Die über den Eingang empfangene "
                    "Zahl wird auf ganze Zahlen gerundet und setzt oder löscht das Bit "
                    "entsprechend ihrer Binärdarstellung. Zahlen die den Wertebereich "
                    "übersteigen, werden innerhalb des gültigen Bereiches berücksichtigt. Die "
                    "Bitbreite und damit die Anzahl der LEDs kann eingestellt werden. \rBeispiel: "
                    "Ein Eingangswert von 5 setzt die 1. und 3. LED von rechts."));
    TEEELinie::Add();
    EndClassPage(ClassName);
    RelayoutPropertyPage();
}

void TDWMultiLED::Register()
{
    RegisterInstrumentClass<TDWMultiLED>();
}
