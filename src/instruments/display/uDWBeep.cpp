/*
 * Implements the beeper instrument and the sound stack shared by all beepers. Received values
 * choose between stop (event 0) and start (event 1); the handlers drive an idle, sounding and
 * pause cycle with ToneTimer. TSoundManager keeps the sounding beepers, and the tone layer plays
 * the top one's frequency; stopping the top one falls back to the next. Continuous mode sounds
 * while the value stays above the threshold, pulsed alternates on and off every OnTime seconds,
 * and impuls plays one OnTime tone, then at most one queued pulse.
 */
#include "instruments/display/uDWBeep.h"

#include "core/uNumText.h"
#include "core/uTerminal.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileObject.h"
#include "instruments/display/uToneLayer.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <algorithm>
#include <cmath>

TFLSet *TDWBeep::ClassFileSet = nullptr;
QPointer<QWidget> TDWBeep::OnTimeRow;
QPointer<QWidget> TDWBeep::SizeRow;

namespace
{
// A value must exceed this to count as on; 0, negatives and NaN stop the tone.
constexpr double Threshold = 0.000001;
} // namespace

// ---- sound manager ------------------------------------------------------------------------

std::array<TDWBeep *, TSoundManager::MaxSounds> TSoundManager::FStack{};
int TSoundManager::FCount = 0;

TDWBeep *TSoundManager::At(int position)
{
    // Positions are 1-based from the bottom; anything outside 1..FCount gives nullptr.
    return position >= 1 && position <= FCount ? FStack[position - 1] : nullptr;
}

void TSoundManager::StartSound(TDWBeep *b)
{
    ToneLayer().Sound(ToneDivisor(b->Frequency));
    // When the stack is full, the top entry is replaced rather than pushed, so FCount stays at
    // MaxSounds.
    FCount = std::min(FCount + 1, MaxSounds);
    FStack[FCount - 1] = b;
}

void TSoundManager::StopSound(TDWBeep *b)
{
    if (FCount == 0)
        return;
    // Removing the top hands the tone layer to the new top's frequency, or calls Sound(0) when the
    // stack is left empty.
    if (FStack[FCount - 1] == b) {
        Remove(FCount);
        if (FCount == 0)
            ToneLayer().Sound(0);
        else
            ToneLayer().Sound(ToneDivisor(FStack[FCount - 1]->Frequency));
        return;
    }
    // A beeper below the top is removed without touching the tone; IndexOf gives its topmost
    // entry, or 0 when it is absent.
    const int k = IndexOf(b);
    if (k > 0)
        Remove(k);
}

void TSoundManager::Forget(TDWBeep *b)
{
    // Each StartSound pushes again, so a beeper can sit on the stack more than once; this loops
    // until none is left.
    while (IndexOf(b) > 0)
        StopSound(b);
}

void TSoundManager::Remove(int position)
{
    if (position < 1 || position > FCount)
        return;
    // Entries above the position shift down one, then the freed top slot is cleared.
    for (int i = position; i < FCount; ++i)
        FStack[i - 1] = FStack[i];
    FStack[FCount - 1] = nullptr;
    --FCount;
}

int TSoundManager::IndexOf(const TDWBeep *b)
{
    for (int i = FCount; i >= 1; --i)
        if (FStack[i - 1] == b)
            return i;
    return 0;
}

// ---- the instrument -------------------------------------------------------------------------

TDWBeep::TDWBeep(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = 16;
    TypeName = "DWBeep";
    InputKind = ikExpression;
    FileSet = ClassFileSet;
    resize(160, 40);
    Panel.Build(this, BeepPicture());

    ToneTimer = new QTimer(this);
    ToneTimer->setTimerType(Qt::PreciseTimer);
    // Same millisecond rounding as SetOnTime, so the timer fits the default OnTime from the start.
    ToneTimer->setInterval(static_cast<int>(std::nearbyint(OnTime * 1000)));
    connect(ToneTimer, &QTimer::timeout, this, [this] { TimerTick(); });

    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
    Denom = RegisterLangText("udwbeep.sbeeptitel", "Tongeber").toStdString();
    NameChanged();
    WantsRefresh = false;
    Streams = true;
}

TDWBeep::~TDWBeep()
{
    // The stack never keeps an instrument that is gone.
    TSoundManager::Forget(this);
}

QImage TDWBeep::BeepPicture()
{
    // A loudspeaker with two sound waves, on the panel's silver.
    QImage img(24, 20, QImage::Format_RGB32);
    img.fill(ColorToQColor(PanelColor));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    const QPointF cone[] = {QPointF(3, 7),   QPointF(7, 7),  QPointF(12, 2),
                            QPointF(12, 18), QPointF(7, 13), QPointF(3, 13)};
    p.drawPolygon(cone, 6);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
    p.drawArc(QRectF(9, 5, 8, 10), -50 * 16, 100 * 16);
    p.drawArc(QRectF(9, 2, 13, 16), -50 * 16, 100 * 16);
    return img;
}

void TDWBeep::ReceiveValue(double v)
{
    TDWElement::ReceiveValue(v);
    // Without a connected terminal, nothing happens after the base class has taken the value.
    if (!Terminal.Connected.load())
        return;
    // The negated test sends NaN to the stop branch. In impuls mode, a value arriving during a
    // tone or its pause only sets FPendingPulse, so repeats queue one pulse at most.
    if (!(GetValue() > Threshold))
        PostAsyncEvent(0);
    else if (FMode.load() != bmImpuls || FToneState.load() == tsIdle)
        PostAsyncEvent(1);
    else
        FPendingPulse.store(true);
}

void TDWBeep::ShowSounding(bool on)
{
    const TColor c = on ? SoundingColor : PanelColor;
    FrameShape->SetBrushColor(c);
    FrameShape->SetPenColor(c);
}

void TDWBeep::StartTone()
{
    // The frame lights only with ShowAnim; the sound starts either way.
    if (ShowAnim)
        ShowSounding(true);
    TSoundManager::StartSound(this);
    FToneState.store(tsSounding);
}

void TDWBeep::HandleAsyncEvent(int param)
{
    if (param == 0) {
        ToneTimer->stop();
        ShowSounding(false);
        TSoundManager::StopSound(this);
        FToneState.store(tsIdle);
        return;
    }
    // A start during a tone or pause is absorbed; impuls mode keeps it as the pending pulse.
    if (FToneState.load() != tsIdle) {
        if (FMode.load() == bmImpuls)
            FPendingPulse.store(true);
        return;
    }
    StartTone();
    // Every mode but continuous starts the timer, which ends the tone after OnTime.
    if (FMode.load() != bmContinuous)
        ToneTimer->start();
}

void TDWBeep::TimerTick()
{
    // Each tick ends one OnTime period, and a tone becomes a pause of the same length: OnTime 0.5
    // in pulsed mode gives 500 ms on and 500 ms off until a value at or below the threshold
    // arrives.
    if (FToneState.load() == tsSounding) {
        ShowSounding(false);
        TSoundManager::StopSound(this);
        FToneState.store(tsPause);
        return;
    }
    // After a pause, pulsed mode sounds again; impuls sounds only for a queued pulse, and exchange
    // clears that flag in the same step.
    if (FMode.load() == bmPulsed || FPendingPulse.exchange(false)) {
        StartTone();
        return;
    }
    // Nothing left to play: the timer stops, and the next start begins from idle.
    ToneTimer->stop();
    FToneState.store(tsIdle);
}

void TDWBeep::StreamStart()
{
    FToneState.store(tsIdle);
    FPendingPulse.store(false);
}

void TDWBeep::StreamStop()
{
    // Same stop as event 0, so no tone outlives the run.
    ToneTimer->stop();
    ShowSounding(false);
    TSoundManager::StopSound(this);
    FToneState.store(tsIdle);
}

void TDWBeep::NameChanged()
{
    // With ShowDenom the first label shows Denom and the second the input; otherwise the first
    // shows the input and the second is hidden.
    const std::string input = "=" + Source;
    Panel.NameLabel->setText(QStr(ShowDenom ? Denom : input));
    Panel.SecondLabel->setText(QStr(input));
    Panel.SecondLabel->setVisible(ShowDenom);
}

void TDWBeep::PanelResize(QWidget *)
{
    Panel.Resize(width());
}

void TDWBeep::SetShowDenom(bool b)
{
    if (b != ShowDenom) {
        ShowDenom = b;
        // Height 40 holds both labels, 20 holds one; the size row is refreshed to show the new
        // height.
        SetHeight(b ? 40 : 20);
        RefreshPropertyRow(SizeRow, this);
        NameChanged();
        UpdateSelectionFrames();
    }
    SyncEditComp();
}

int TDWBeep::GetMode() const
{
    // Reading the mode also sets the on-time row's visibility, so a page that reads it matches the
    // mode.
    UpdateModeEntries(FMode.load());
    return FMode.load();
}

void TDWBeep::SetMode(int m)
{
    ClampInt(m, bmContinuous, bmImpuls);
    if (m != FMode.load()) {
        FMode.store(m);
        UpdateModeEntries(m);
    }
}

void TDWBeep::UpdateModeEntries(int mode)
{
    // The on-time row is hidden in continuous mode; the pointer is empty while no page exists.
    if (OnTimeRow)
        OnTimeRow->setVisible(mode != bmContinuous);
    RelayoutPropertyPage();
}

void TDWBeep::SetOnTime(double t)
{
    // The negated test also catches NaN. OnTime stays within 0.1..10000 s (timer intervals of 100
    // ms to 10,000,000 ms), and changes under 1e-6 s are ignored.
    if (!(t >= 0.1))
        t = 0.1;
    if (t > 10000)
        t = 10000;
    if (std::fabs(t - OnTime) < 1e-6)
        return;
    OnTime = t;
    ToneTimer->setInterval(static_cast<int>(std::nearbyint(OnTime * 1000)));
}

void TDWBeep::SetFrequency(int f)
{
    // Kept within 120..15000 Hz; the tone layer gets it when the tone next starts.
    ClampInt(f, 120, 15000);
    Frequency = f;
}

TEEListing *TDWBeep::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWBeep::InitFileSet()
{
    using C = TDWBeep;
    ClassFileSet = CreateClassSection<C>("DWBEEP");
    TFLEBool::Create("showDenom", GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    KeyPosition<C>();
    KeySize<C>();
    // Names in the order continuous, pulsed, impuls, the same order as the page's mode entries.
    TFLEEnum::Create("mode", {"continuous", "pulsed", "impuls"}, GetterOf<C>(&C::GetMode),
                     SetterOf<C>(&C::SetMode));
    TFLEReal::Create("onTime", GetterOf<C>(&C::GetOnTime), SetterOf<C>(&C::SetOnTime));
    TFLEInteger::Create("frequency", GetterOf<C>(&C::GetFrequency), SetterOf<C>(&C::SetFrequency));
    KeyHideInRun<C>();
    TFLEBool::Create("showAnim", GetterOf<C>(&C::GetShowAnim), SetterOf<C>(&C::SetShowAnim));
    return ClassFileSet;
}

void TDWBeep::InitEditorListing()
{
    using C = TDWBeep;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwbeep.sbeepsignal", "Signalton"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TEEEEingang::Add(GetterOf<C>(&TDWElement::GetSource), SetterOf<C>(&TDWElement::SetSource));
    TEEELinie::Add();
    AddPositionRow();
    // SizeRow and OnTimeRow are kept so that SetShowDenom and UpdateModeEntries can reach them
    // later.
    SizeRow = AddSizeRow();
    TEEELinie::Add();
    TEEEAuswahlbox::Add(DWText("udwcontrols.sdwmodus", "Modus"),
                        {DWText("udwbeep.sbeepcontinuous", "Dauerton"),
                         DWText("udwbeep.sbeeppulsed", "Intervallton"),
                         DWText("udwbeep.sbeepimpuls", "Einzelimpuls")},
                        GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    TEEELinie::Add();
    OnTimeRow = TEEERealFeld::Add(DWText("udwbeep.sbeepontime", "Signaldauer (Sek)"),
                                  GetterOf<C>(&C::GetOnTime), SetterOf<C>(&C::SetOnTime));
    // Hidden at first; UpdateModeEntries shows it for every mode but continuous.
    OnTimeRow->hide();
    TEEEIntFeld::Add(DWText("udwbeep.sbeepfrequency", "Tonfrequenz (Hz)"),
                     GetterOf<C>(&C::GetFrequency), SetterOf<C>(&C::SetFrequency));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwbeep.sbeephideinrun", "Beim Ausführen"),
                         DWText("udwbeep.sbeephide", "ausblenden"),
                         GetterOf<C>(&TDWElement::GetHiddenInRun),
                         SetterOf<C>(&TDWElement::SetHiddenInRun));
    TEEEAuswahlFeld::Add(DWText("udwbeep.sbeepanim", "Tonausgabe"),
                         DWText("udwcontrols.sdwshow", "zeigen"), GetterOf<C>(&C::GetShowAnim),
                         SetterOf<C>(&C::SetShowAnim));
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        240,
        DWText("udwbeep.sbeepdescr",
               "Tongeber für Signaltöne mit einstellbarer Frequenz. Im Modus Dauerton wird die "
               "Tonausgabe bei einem Eingangswert größer 0 gestartet und bei einem Wert kleiner "
               "gleich 0 beendet. In gleicher Weise verhält es sich im Modus Intervallton "
               "allerdings mit intermittierendem Ton. Im Modus Einzelimpuls wird bei jedem "
               "eingehenden Wert größer Null ein Tonimpuls mit angegebener Länge ausgegeben. "
               "Gehen weitere Werte während einer Tonausgabe ein, so werden diese, bis auf "
               "einen, verworfen. Der Ton kommt aus dem PC-Lautsprecher, wenn sich ein "
               "Konsolengerät öffnen lässt, sonst als gleicher Ton aus der "
               "Standard-Audioausgabe."));
    TEEELinie::Add();
    EndClassPage(ClassName);
    RelayoutPropertyPage();
}

void TDWBeep::Register()
{
    RegisterInstrumentClass<TDWBeep>();
}
