/*
 * Implements the clock instrument. While it runs, it evaluates a formula held in a hidden child
 * element, FormulaPart, and sends the value as a number on its own output channel at a fixed
 * period. StreamStart and StreamStop begin and end the run. After each Tick, Arm re-arms a
 * single-shot precise QTimer toward an absolute due time, FNextDue, taken on TickCounter, so
 * delays do not add up. Labels show the name, the formula with its last value and the output, and
 * the height follows which of these are shown.
 */
#include "instruments/control/uDWClock.h"

#include "core/uNumText.h"
#include "core/uTerminal.h"
#include "core/uTickCounter.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileObject.h"
#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"

#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>

TFLSet *TDWClock::ClassFileSet = nullptr;

namespace
{
constexpr int LabelHeight = 20;
// The longest single wait of the timer; a longer period is reached in steps.
constexpr std::int64_t MaxTimerStepMs = 3600000;

// These are class-wide page rows. They become null once the page's widgets are gone, which
// SyncValueRows checks for.
QPointer<QWidget> DecimalsRow;
QPointer<QWidget> FixedDecimalsRow;
QPointer<QWidget> SizeRow;

// Interval in seconds to milliseconds, halves to the even neighbour.
std::int64_t PeriodOf(double seconds)
{
    return static_cast<std::int64_t>(std::nearbyint(seconds * 1000.0));
}
} // namespace

TDWClock::TDWClock(QWidget *owner) : TDWControl(owner)
{
    TypeNumber = 0;
    TypeName = "DWClock";
    InputKind = ikOutputChannel;
    FileSet = ClassFileSet;

    // FormulaPart holds the formula as an expression input in a hidden child that registers no
    // channels. TimerSend evaluates it through TryEvaluateFor before each send.
    FormulaPart = new TDWElement(this);
    FormulaPart->TypeName = "DWClockFormelCh";
    FormulaPart->InputKind = ikExpression;
    FormulaPart->Embedded = true;
    FormulaPart->RegisterChannels = false;
    FormulaPart->WantsRefresh = false;
    FormulaPart->hide();

    resize(160, 60);
    SetPanelLook(this, 4, PanelColor);

    const int w = width();
    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    // The name starts at x 28, to the right of the 24-pixel clock icon at x 1. UpdateLabels later
    // sizes the labels to the real width.
    NameLabel->setGeometry(28, 0, w - 3, LabelHeight);
    ValueLabel = NewPlainLabel(this);
    ValueLabel->setObjectName(QStringLiteral("ValueLabel"));
    ValueLabel->setGeometry(w - 53, 20, 50, LabelHeight);
    ValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    InLabel = NewPlainLabel(this);
    InLabel->setObjectName(QStringLiteral("InLabel"));
    InLabel->setGeometry(3, 20, w - ValueLabel->width() - 3, LabelHeight);
    OutLabel = NewPlainLabel(this);
    OutLabel->setObjectName(QStringLiteral("OutLabel"));
    OutLabel->setGeometry(3, 40, w - 3, LabelHeight);
    for (QLabel *l : {NameLabel, InLabel, OutLabel})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ClockIcon = NewPlainLabel(this);
    ClockIcon->setObjectName(QStringLiteral("ClockIcon"));
    ClockIcon->setGeometry(1, 0, 24, 20);
    ClockIcon->setPixmap(QPixmap::fromImage(ClockPicture()));

    InstallResizeHandler();
    CreateEditComp();
    Denom = RegisterLangText("udwclock.sclkdenom", "Taktausgabe").toStdString();
    NameChanged();
    SyncEditComp();
    Streams = true;
    WantsRefresh = false;
    HiddenInRun = false;

    SendTimer = new QTimer(this);
    // Single-shot, because Arm sets each wait anew from FNextDue instead of using a fixed repeat.
    SendTimer->setSingleShot(true);
    SendTimer->setTimerType(Qt::PreciseTimer);
    connect(SendTimer, &QTimer::timeout, this, [this] { Tick(); });
    // The period is taken from Interval here and in SetInterval, and only while the clock is not
    // running.
    FPeriodMs = PeriodOf(Interval);
}

TDWClock::~TDWClock()
{
    FRunning = false;
    // Deleting a QObject child removes it from its parent, so the QWidget base does not delete it
    // a second time.
    delete FormulaPart;
    FormulaPart = nullptr;
}

QImage TDWClock::ClockPicture()
{
    // A dark square pulse above a double chevron pointing right, on silver.
    QImage img(24, 20, QImage::Format_RGB32);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x20, 0x20, 0x20));
    const QPoint pulse[] = {QPoint(2, 9),  QPoint(6, 9),  QPoint(6, 2),  QPoint(12, 2),
                            QPoint(12, 9), QPoint(18, 9), QPoint(18, 2), QPoint(21, 2)};
    p.drawPolyline(pulse, 8);
    for (int x0 : {6, 12}) {
        p.drawLine(x0, 12, x0 + 3, 15);
        p.drawLine(x0 + 3, 15, x0, 18);
    }
    return img;
}

// ---- sending ----------------------------------------------------------------------------

void TDWClock::StreamStart()
{
    // Unless both the output and the formula are compiled, the clock does not start and no timer
    // is armed.
    if (!CompiledOk || !FormulaPart->CompiledOk)
        return;
    FRunning = true;
    // The due time is set before the first send, so the second send comes one period after the
    // start, however long the first evaluation takes.
    FNextDue = TickCounter.GetTickCount64() + FPeriodMs;
    Arm();
    // The first value goes out at once.
    TimerSend();
}

void TDWClock::StreamStop()
{
    FRunning = false;
    // The chain ends on both sides: the timer stops, and Tick returns at once while FRunning is
    // false.
    SendTimer->stop();
}

void TDWClock::Arm()
{
    // wait is negative when a send is overdue and is then clamped to 0, which gives a timeout on
    // the event loop's next pass. Example: a due time 1500 ms from now gives start(1500).
    const std::int64_t wait = FNextDue - TickCounter.GetTickCount64();
    SendTimer->start(static_cast<int>(std::clamp<std::int64_t>(wait, 0, MaxTimerStepMs)));
}

void TDWClock::Tick()
{
    if (!FRunning)
        return;
    const std::int64_t now = TickCounter.GetTickCount64();
    // A timeout that comes before the due time, as after an hour-long step, only re-arms.
    if (now >= FNextDue) {
        TimerSend();
        // If FRunning was cleared during the send, the chain ends here without re-arming.
        if (!FRunning)
            return;
        // Example: with a period of 1000 and a due time of 5000, a tick at 5003 sends and sets the
        // next due time to 6000, so the 3 ms lateness is not carried on.
        FNextDue += FPeriodMs;
        // After a long stall the next send is one period from now, not a burst.
        if (FNextDue <= now)
            FNextDue = now + FPeriodMs;
    }
    Arm();
}

void TDWClock::TimerSend()
{
    // While the hub is not connected nothing happens: no value is evaluated, no animation is
    // shown, and LastSendResult stays unchanged.
    if (!Terminal.Connected.load())
        return;
    // If the formula cannot be evaluated within LockWaitMs, this period is skipped and the
    // schedule goes on.
    if (!Terminal.TryEvaluateFor(FormulaPart, std::chrono::milliseconds(LockWaitMs)))
        return;
    // A NaN or an infinity gives 3 and is not sent.
    int result = SendNumberOn(*this, FormulaPart->GetValue());
    // Here a channel that no interface accepts shows red.
    if (result == SendResultNotSent)
        result = SendResultNotCompiled;
    // The shown value is the one just evaluated, whatever the send result was.
    if (ShowValue)
        ShowValueText();
    LastSendResult = result;
    // This does not use ShowSendResult, because a clock hidden in run shows no animation.
    if (ShowAnim && !HiddenInRun)
        TAnim::Create(this, width(), SendAnimationHeight, result);
}

// ---- look -------------------------------------------------------------------------------

void TDWClock::NameChanged()
{
    NameLabel->setText(ShowDenom ? QStr(Denom) : QStringLiteral(" "));
    UpdateLabels();
}

void TDWClock::UpdateLabels()
{
    const int w = width();
    OutLabel->setText(ShowOutSource ? QStr("=> " + Source) : QString());
    if (ShowInSource)
        InLabel->setText(QStr(FormulaPart->Source + (ShowValue ? "=" : "")));
    else
        InLabel->clear();
    NameLabel->resize(std::max(0, w - 31), LabelHeight);
    const int textWidth = GetTextWidth(InLabel->text(), InLabel->font());
    InLabel->resize(textWidth, LabelHeight);
    // Example: a width of 160 and a formula text 40 wide put the value at x 45, 112 wide.
    ValueLabel->setGeometry(textWidth + 5, ValueLabel->y(), std::max(0, w - textWidth - 8),
                            LabelHeight);
    OutLabel->resize(std::max(0, w - 6), LabelHeight);
    if (ShowValue)
        ShowValueText();
    else
        ValueLabel->clear();
}

void TDWClock::UpdateHeight()
{
    const bool secondRow = ShowInSource || ShowValue;
    // Each row is 20 high. The name sits at 0 and the formula and value at 20. The output sits at
    // 40 when a second row exists, else at 20. So the height is 60 only when both the output and a
    // second row are shown.
    SetHeight(ShowOutSource && secondRow ? 60 : 40);
    OutLabel->move(OutLabel->x(), secondRow ? 40 : 20);
    // The page's size row is refreshed so it shows the height set here.
    RefreshPropertyRow(SizeRow, this);
}

void TDWClock::ShowValueText()
{
    if (!ShowValue)
        return;
    // FormatDecimals applies Decimals and FixedDecimals to the system number text of the last
    // evaluated value.
    ValueLabel->setText(
        QStr(FormatDecimals(SystemNumberText(FormulaPart->GetValue()), Decimals, FixedDecimals)));
}

void TDWClock::ShowCompileState()
{
    // The frame counts as empty only when both sources are empty, and as compiled only when both
    // parts compiled.
    FrameShape->SetPenColor(CompileStateColour(Disabled, SourceEmpty && FormulaPart->SourceEmpty,
                                               CompiledOk && FormulaPart->CompiledOk));
}

// ---- keys -------------------------------------------------------------------------------

std::string TDWClock::GetInSource() const
{
    return FormulaPart->Source;
}

void TDWClock::SetInSource(const std::string &s)
{
    FormulaPart->SetSource(s);
    SourceChanged();
    SyncEditComp();
}

void TDWClock::SetInterval(double x)
{
    // NaN is unordered, so std::clamp would pass it through unchanged; it is dropped here instead.
    // An infinity is clamped to a bound.
    if (std::isnan(x))
        return;
    x = std::clamp(x, MinInterval, MaxInterval);
    if (x == Interval)
        return;
    Interval = x;
    // A running clock keeps its period until it stops.
    if (!FRunning)
        FPeriodMs = PeriodOf(Interval);
}

void TDWClock::SetShowDenom(bool b)
{
    if (b == ShowDenom)
        return;
    ShowDenom = b;
    NameLabel->setVisible(b);
    NameChanged();
    SyncEditComp();
    if (EditModeHooks.UpdateSelectionFrames)
        EditModeHooks.UpdateSelectionFrames();
}

void TDWClock::SetShowInSource(bool b)
{
    if (b == ShowInSource)
        return;
    ShowInSource = b;
    UpdateHeight();
    UpdateLabels();
    SyncEditComp();
}

void TDWClock::SetShowOutSource(bool b)
{
    if (b == ShowOutSource)
        return;
    ShowOutSource = b;
    UpdateHeight();
    UpdateLabels();
    SyncEditComp();
}

bool TDWClock::GetShowValue() const
{
    // Reading the key also shows or hides the class-wide decimals rows for this clock, so the
    // shared page matches the instance being read.
    SyncValueRows(ShowValue);
    return ShowValue;
}

void TDWClock::SetShowValue(bool b)
{
    if (b == ShowValue)
        return;
    ShowValue = b;
    SyncValueRows(b);
    UpdateHeight();
    UpdateLabels();
    SyncEditComp();
}

void TDWClock::SyncValueRows(bool shown)
{
    for (QWidget *row : {DecimalsRow.data(), FixedDecimalsRow.data()})
        if (row)
            row->setVisible(shown);
    RelayoutPropertyPage();
}

void TDWClock::SetDecimals(int n)
{
    // ClampInt gets the range 0 to 20.
    ClampInt(n, 0, 20);
    if (n == Decimals)
        return;
    Decimals = n;
    ShowValueText();
    SyncEditComp();
}

void TDWClock::SetFixedDecimals(bool b)
{
    // There is no equality check, so the value text and the editor are refreshed on every call.
    FixedDecimals = b;
    ShowValueText();
    SyncEditComp();
}

TEEListing *TDWClock::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWClock::InitFileSet()
{
    using C = TDWClock;
    ClassFileSet = CreateClassSectionHead<C>("DWCLOCK");
    // inSource is the formula of FormulaPart; outSource is the clock's own output channel.
    TFLEString::Create("inSource", GetterOf<C>(&C::GetInSource), SetterOf<C>(&C::SetInSource));
    KeySource<C>("outSource");
    TFLEBool::Create("showDenom", GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TFLEBool::Create("showInSource", GetterOf<C>(&C::GetShowInSource),
                     SetterOf<C>(&C::SetShowInSource));
    TFLEBool::Create("showOutSource", GetterOf<C>(&C::GetShowOutSource),
                     SetterOf<C>(&C::SetShowOutSource));
    KeyPosition<C>();
    KeySize<C>();
    TFLEReal::Create("interval", GetterOf<C>(&C::GetInterval), SetterOf<C>(&C::SetInterval));
    KeyHideInRun<C>();
    TFLEBool::Create("showAnim", GetterOf<C>(&TDWAnimElement::GetShowAnim),
                     SetterOf<C>(&TDWAnimElement::SetShowAnim));
    return ClassFileSet;
}

void TDWClock::InitEditorListing()
{
    using C = TDWClock;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwclock.sclktitel", "Getaktete Ausgabe"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TEEEEingangUAuswahl *formula = TEEEEingangUAuswahl::Add(
        GetterOf<C>(&C::GetInSource), SetterOf<C>(&C::SetInSource),
        GetterOf<C>(&C::GetShowInSource), SetterOf<C>(&C::SetShowInSource));
    formula->Label->setText(DWText("udwclock.sclkvalue", "Wert"));
    formula->Check->setText(DWText("udwcontrols.sdwshow", "zeigen"));
    TEEEAusgangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowOutSource),
                             SetterOf<C>(&C::SetShowOutSource));
    TEEELinie::Add();
    AddPositionRow();
    TEEEIntPaar *size = AddSizeRow();
    // The second field of the size row is disabled because UpdateHeight sets the height. SizeRow
    // is kept so UpdateHeight can refresh it.
    size->Field2->setEnabled(false);
    SizeRow = size;
    TEEELinie::Add();
    TEEERealFeld::Add(DWText("udwclock.sclkcycle", "Takt in Sekunden"),
                      GetterOf<C>(&C::GetInterval), SetterOf<C>(&C::SetInterval));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwclock.sclkoutvalue", "Ausgabewert"),
                         DWText("udwcontrols.sdwshow", "zeigen"), GetterOf<C>(&C::GetShowValue),
                         SetterOf<C>(&C::SetShowValue));
    DecimalsRow = TEEEIntFeld::Add(DWText("udwclock.sclkdecimal", "Nachkommastellen"),
                                   GetterOf<C>(&C::GetDecimals), SetterOf<C>(&C::SetDecimals));
    // Both value rows start hidden; GetShowValue and SetShowValue show them.
    DecimalsRow->hide();
    FixedDecimalsRow =
        TEEEAuswahlFeld::Add(DWText("udwclock.sclkfixeddecim", "Feste Kommastellen"), QString(),
                             GetterOf<C>(&C::GetFixedDecimals), SetterOf<C>(&C::SetFixedDecimals));
    FixedDecimalsRow->hide();
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(
        DWText("udwclock.sclkonrun", "Beim Ausführen"), DWText("udwclock.sclkhide", "ausblenden"),
        GetterOf<C>(&TDWElement::GetHiddenInRun), SetterOf<C>(&TDWElement::SetHiddenInRun));
    AddAnimationRow(GetterOf<C>(&TDWAnimElement::GetShowAnim),
                    SetterOf<C>(&TDWAnimElement::SetShowAnim));
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        180,
        DWText("udwclock.sclkdescr",
               "Sendet Zahlenwert zyklisch an angegebenen Ausgang, das Interval wird in Sekunden "
               "angegeben. Der Ausgabewert kann konstant oder eine Berechnungsformel sein. Die "
               "Berechnung erfolgt immer im Zeitpunkt der Ausgabe und nicht eingangsgetriggert "
               "wie in anderen Instrumenten. \r\nSo ist es bspw. möglich mit der Funktion time() "
               "die jeweils aktuelle Uhrzeit zu übermitteln."));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWClock::Register()
{
    RegisterInstrumentClass<TDWClock>();
}
