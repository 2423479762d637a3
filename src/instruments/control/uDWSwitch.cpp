/*
 * Runs a bar of switch buttons that sends a number command on each click. The constructor creates
 * every switch, and PanelResize shows the first SwitchQty of them, splitting the inner area evenly
 * between them. A name label on top adds LabelHeight to the panel height. ButtonClick turns a
 * click into a value according to Mode: the index, the index followed by the new state, or the bit
 * sum of the pressed switches. The caption file keys and property rows are class-wide, and
 * SyncCaptionEntries keeps the enabled ones in line with SwitchQty.
 */
#include "instruments/control/uDWSwitch.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uSwitch.h"
#include "files/uFileObject.h"
#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>

#include <algorithm>

TFLSet *TDWSwitch::ClassFileSet = nullptr;

namespace
{
const TCaptionRule SwitchCaption{"", "=", "=", false};
// These three are shared by every switch panel, not held per instance. The rows are QPointers, so
// rows of a destroyed page read as null and are skipped.
TFLFamily CaptionKeys;
std::array<QPointer<QWidget>, TDWSwitch::MaxSwitches> CaptionRows;
QPointer<QWidget> SizeRow;
} // namespace

TDWSwitch::TDWSwitch(QWidget *owner) : TDWControl(owner)
{
    TypeNumber = 7;
    TypeName = "DWSwitch";
    InputKind = ikOutputChannel;
    FileSet = ClassFileSet;
    resize(120, 50);
    SwitchQty = 2;
    Mode = smXor;
    FrameShape->SetBrushColor(BackgroundFill);
    FFont = TDWFont{"default", 0, clDefault, 0};
    // All MaxSwitches switches exist from the start, so changing SwitchQty only shows or hides
    // them. Each lambda captures its own index i.
    for (int i = 0; i < MaxSwitches; ++i) {
        auto *s = new TSwitch(this);
        s->setObjectName(QStringLiteral("Switch%1").arg(i));
        s->hide();
        connect(s, &TSwitch::clicked, this, [this, i] { ButtonClick(i); });
        Switches[static_cast<std::size_t>(i)] = s;
    }
    Switches[0]->show();
    Switches[1]->show();
    // The first switch starts pressed, matching the xor mode set above.
    Switches[0]->SetPressed(true);
    Switches[0]->setText(QStringLiteral("Aus"));
    Switches[1]->setText(QStringLiteral("Ein"));
    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
    WantsRefresh = false;
}

void TDWSwitch::ButtonClick(int i)
{
    // Clicks on switches beyond SwitchQty are ignored.
    if (i < 0 || i >= SwitchQty)
        return;
    TSwitch *s = Switches[static_cast<std::size_t>(i)];
    std::string value;
    switch (Mode) {
    case smXor:
        // Clicking the switch that is already selected changes nothing and sends nothing.
        if (i == SelectedIndex)
            return;
        Switches[static_cast<std::size_t>(SelectedIndex)]->SetPressed(false);
        SelectedIndex = i;
        s->SetPressed(true);
        // Example: selecting the third switch sends "F2".
        value = std::to_string(i);
        break;
    case smSwitchbar:
        s->SetPressed(!s->Pressed);
        // The state digit follows the index. Example: pressing switch 2 when it was up sends
        // "F21", and pressing it again sends "F20".
        value = std::to_string(i) + (s->Pressed ? "1" : "0");
        break;
    // This handles smDipSwitch. Each pressed switch j among the first SwitchQty adds 2^j. Example:
    // with switches 0 and 2 down, the sum is 1+4=5 and "F5" is sent.
    default: {
        s->SetPressed(!s->Pressed);
        int sum = 0;
        for (int j = 0; j < SwitchQty; ++j)
            if (Switches[static_cast<std::size_t>(j)]->Pressed)
                sum += 1 << j;
        value = std::to_string(sum);
        break;
    }
    }
    Send("F" + value);
}

void TDWSwitch::NameChanged()
{
    NameLabel->setText(QStr(ComposeCaption(ShowDenom, Denom, ShowSource, Source, SwitchCaption)));
    PanelResize(this);
}

void TDWSwitch::PanelResize(QWidget *)
{
    const int fw = FrameWidth;
    int c = 0;
    if (ShowSource || ShowDenom) {
        // The label band is the text height plus 4 px, and the label itself fills all of it except
        // those 4 px.
        c = GetTextHeight(NameLabel->font()) + 4;
        NameLabel->setGeometry(fw + 4, fw + 2, std::max(0, width() - 2 * fw - 8), c - 4);
        NameLabel->show();
    } else {
        NameLabel->hide();
    }
    // The panel grows or shrinks by the change in label height, so the switches keep their size
    // when the label appears or disappears.
    if (c != LabelHeight) {
        // The new label height first: the resize below lays out again and
        // must find nothing left to grow.
        const int grow = c - LabelHeight;
        LabelHeight = c;
        SetHeight(height() + grow);
    }
    const int y = LabelHeight + fw;
    const int wi = std::max(0, width() - 2 * fw);
    const int hi = std::max(0, height() - LabelHeight - 2 * fw);
    const int n = SwitchQty;
    // Integer division leaves a remainder r, and the first r switches get one extra pixel.
    // Example: wi=116 and n=3 give q=38, r=2 and sizes 39, 39, 38, which fill the width exactly.
    const int q = (IsVert ? hi : wi) / n;
    const int r = (IsVert ? hi : wi) % n;
    int pos = IsVert ? y : fw;
    for (int k = 0; k < n; ++k) {
        const int size = k < r ? q + 1 : q;
        TSwitch *s = Switches[static_cast<std::size_t>(k)];
        if (IsVert)
            s->setGeometry(fw, pos, wi, size);
        else
            s->setGeometry(pos, y, size, hi);
        s->show();
        pos += size;
    }
    for (int k = n; k < MaxSwitches; ++k)
        Switches[static_cast<std::size_t>(k)]->hide();
}

void TDWSwitch::SetIsVert(bool b)
{
    if (b == IsVert)
        return;
    // The first switch's size is read before the flip, so each switch keeps its size. Example: two
    // 58 x 46 switches with fw=2 and no label turn from 120 x 50 into 62 x 96.
    const int sw = Switches[0]->width(), sh = Switches[0]->height();
    const int fw = FrameWidth, n = SwitchQty;
    IsVert = b;
    if (b)
        resize(sw + 2 * fw, n * sh + 2 * fw + LabelHeight);
    else
        resize(n * sw + 2 * fw, sh + 2 * fw + LabelHeight);
    PanelResize(this);
    SyncEditComp();
    if (EditModeHooks.UpdateSelectionFrames)
        EditModeHooks.UpdateSelectionFrames();
    // The size shown on the property page changed along with the panel, so that row is refreshed.
    RefreshPropertyRow(SizeRow, this);
}

int TDWSwitch::GetSwitchQty() const
{
    // Reading the count also brings the caption keys and rows in line with it, so they match after
    // the value has been loaded or read.
    SyncCaptionEntries(SwitchQty);
    return SwitchQty;
}

void TDWSwitch::SetSwitchQty(int n)
{
    // A count outside 1..MaxSwitches is clamped, so 0 becomes 1. An unchanged count does nothing.
    ClampInt(n, 1, MaxSwitches);
    if (n == SwitchQty)
        return;
    SwitchQty = n;
    PanelResize(this);
    SyncEditComp();
    SyncCaptionEntries(n);
}

void TDWSwitch::SyncCaptionEntries(int n)
{
    CaptionKeys.EnableFirst(n);
    // The loop starts at 1, so the first caption row is never hidden. Rows that were never built
    // are null and are skipped.
    for (int i = 1; i < MaxSwitches; ++i)
        if (CaptionRows[static_cast<std::size_t>(i)])
            CaptionRows[static_cast<std::size_t>(i)]->setVisible(i < n);
    RelayoutPropertyPage();
}

std::string TDWSwitch::GetCaption() const
{
    // EEIndex is the caption index in use. The getter accepts any index below MaxSwitches, while
    // SetCaption accepts only indexes below SwitchQty.
    if (EEIndex < 0 || EEIndex >= MaxSwitches)
        return {};
    return Switches[static_cast<std::size_t>(EEIndex)]->text().toStdString();
}

void TDWSwitch::SetCaption(const std::string &s)
{
    if (EEIndex < 0 || EEIndex >= SwitchQty)
        return;
    TSwitch *sw = Switches[static_cast<std::size_t>(EEIndex)];
    // Unchanged text returns early, so SyncEditComp runs only on a real change.
    if (sw->text() == QStr(s))
        return;
    sw->setText(QStr(s));
    SyncEditComp();
}

void TDWSwitch::SetMode(int m)
{
    // The clamp keeps Mode within the three modes that ButtonClick handles. The pressed states
    // stay as they are; only later clicks send values of the new kind.
    ClampInt(m, smXor, smDipSwitch);
    Mode = m;
}

void TDWSwitch::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    // Hidden switches get the font too, so switches shown later by a larger SwitchQty match the
    // rest.
    for (TSwitch *s : Switches) {
        ApplyDWFont(s, FFont);
        s->update();
    }
    SyncEditComp();
}

TEEListing *TDWSwitch::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWSwitch::InitFileSet()
{
    using C = TDWSwitch;
    ClassFileSet = CreateClassSection<C>("DWSWITCH");
    TFLEBool::Create("showDenom", GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TFLEBool::Create("showSource", GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    // IsVert is a bool, so these lambdas map it to enum value 0 for "horz" and 1 for "vert", and
    // back.
    TFLEEnum::Create(
        "orientation", {"horz", "vert"},
        [](TFileObject *o) { return ObjAs<C>(o)->GetIsVert() ? 1 : 0; },
        [](TFileObject *o, const int &v) { ObjAs<C>(o)->SetIsVert(v == 1); });
    TFLEEnum::Create("mode", {"xor", "switchbar", "dipSwitch"}, GetterOf<C>(&C::GetMode),
                     SetterOf<C>(&C::SetMode));
    KeyPosition<C>();
    KeySize<C>();
    TFLEInteger::Create("switchQty", GetterOf<C>(&C::GetSwitchQty), SetterOf<C>(&C::SetSwitchQty));
    // A family of caption keys for indexes 0 to MaxSwitches-1. Only the first two are enabled at
    // first, matching the two switches set in the constructor; SyncCaptionEntries changes that
    // number later.
    CaptionKeys = CreateFamily<TFLEString>(
        "caption", 0, MaxSwitches - 1, GetterOf<C>(&C::GetCaption), SetterOf<C>(&C::SetCaption));
    CaptionKeys.EnableFirst(2);
    KeysFontAndFrame<C>(true);
    TFLEBool::Create("showAnim", GetterOf<C>(&TDWAnimElement::GetShowAnim),
                     SetterOf<C>(&TDWAnimElement::SetShowAnim));
    return ClassFileSet;
}

void TDWSwitch::InitEditorListing()
{
    using C = TDWSwitch;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwswitch.sswititel", "Schalterleiste"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TEEEAusgangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowSource),
                             SetterOf<C>(&C::SetShowSource));
    TEEELinie::Add();
    TEEEAuswahlbox::Add(
        DWText("udwcontrols.sdworient", "Ausrichtung"),
        {DWText("udwcontrols.sdwhorz", "Horizontal"), DWText("udwcontrols.sdwvert", "Vertikal")},
        [](TFileObject *o) { return ObjAs<C>(o)->GetIsVert() ? 1 : 0; },
        [](TFileObject *o, const int &v) { ObjAs<C>(o)->SetIsVert(v == 1); });
    TEEEAuswahlbox::Add(DWText("udwcontrols.sdwmodus", "Modus"),
                        {DWText("udwswitch.sswixor", "XOR - Radioleiste"),
                         DWText("udwswitch.sswiswibar", "Schalterleiste"),
                         DWText("udwswitch.sswidip", "DIP-Schalter")},
                        GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    // The place rows are kept, so SetIsVert can refresh the size after it resizes the panel.
    SizeRow = AddPlaceRows();
    TEEEIntFeld::Add(DWText("udwswitch.sswiquanty", "Schaltflächen"), GetterOf<C>(&C::GetSwitchQty),
                     SetterOf<C>(&C::SetSwitchQty));
    const QString caption = DWText("udwswitch.sswibeschr", "Beschriftung");
    for (int i = 0; i < MaxSwitches; ++i) {
        TEEEZeichenfeld *row =
            TEEEZeichenfeld::Add(caption + QStringLiteral(" (=%1)").arg(i),
                                 GetterOf<C>(&C::GetCaption), SetterOf<C>(&C::SetCaption));
        // The row's index selects which switch's caption the shared GetCaption and SetCaption
        // accessors read and write.
        row->HasIndex = true;
        row->Index = i;
        // Only the first two caption rows start visible. SyncCaptionEntries shows further rows as
        // SwitchQty grows.
        row->setVisible(i < 2);
        CaptionRows[static_cast<std::size_t>(i)] = row;
    }
    TEEELinie::Add();
    AddAnimationRow(GetterOf<C>(&TDWAnimElement::GetShowAnim),
                    SetterOf<C>(&TDWAnimElement::SetShowAnim));
    TEEELinie::Add();
    AddFontRow(GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    TEEEFarbe::Add(DWText("udwcontrols.sdwbackcol", "Hintergrundfarbe"),
                   GetterOf<TDWElement>(&TDWElement::GetBckGndColor),
                   SetterOf<TDWElement>(&TDWElement::SetBckGndColor));
    AddFrameColorRow();
    AddFrameWidthRow();
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        450,
        DWText(
            "udwswitch.sswidescr",
            "Schalterleiste mit 1 bis 10 Schaltelementen. Es sind drei unterschiedliche Modi "
            "möglich:\r\n1. Im XOR-Modus ist immer nur ein Schalter gedrückt, wird ein anderer "
            "Schalter gedrückt, löst sich automatisch der zuvor gedrückte. In diesem Modus wird "
            "der Index (0..9) als Wert an die Schnittstelle geschickt. Zum Beispiel mit #5 als "
            "Ausgang ergibt sich der Befehl #5F2; wenn der dritte Schalter von links (bzw. oben) "
            "gedrückt wurde.\r\n2. Im Modus \"Schaltleiste\" können auch mehrere Schalter "
            "gleichzeitig gedrückt sein. Beim Drücken wird die Schalternummer gefolgt vom "
            "Zustand (0 oder 1) gesendet. Bei Drücken des dritten Schalters ergibt sich #5F20;, "
            "wenn er zuvor schon gedrückt war, ansonsten #5F21; (ist nun gedrückt).\r\n3. Beim "
            "Modus DIP-Schalter können ebenfalls mehrere Schalter gleichzeitig gedrückt sein. "
            "Der Schalterindex wird binär interpretiert (2 hoch Index) und bei Druck einer "
            "Taste gesendet. Bei gedrückten Tasten 0 und 2 ergibt sich der Wert 5 (=1+4) für "
            "den Ausgang (z.B. #5F5;)."));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWSwitch::Register()
{
    RegisterInstrumentClass<TDWSwitch>();
}
