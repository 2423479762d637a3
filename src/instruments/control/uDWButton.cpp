/*
 * Implements the button instrument. A QPushButton fills the panel. Its clicked signal, together
 * with its mouse presses and releases caught by an event filter, is turned into sends through the
 * static SendClick, SendPress and SendRelease, which pick the payload from the mode. In the
 * standard, free text and free number modes only a click sends; in double-notify mode only press
 * and release send. InitFileSet and InitEditorListing build the class-wide keys and page, and the
 * free text and number rows follow the mode that was last read or set.
 */
#include "instruments/control/uDWButton.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"

#include <QEvent>
#include <QPushButton>

#include <algorithm>

TFLSet *TDWButton::ClassFileSet = nullptr;
TFreeValueEditor TDWButton::FreeValues;

TDWButton::TDWButton(QWidget *owner) : TDWControl(owner)
{
    TypeNumber = 8;
    TypeName = "DWButton";
    InputKind = ikOutputChannel;
    // The instance takes ClassFileSet as it is at construction, so a button built before
    // InitFileSet gets a null FileSet.
    FileSet = ClassFileSet;
    resize(100, 50);
    FFont = TDWFont{"default", 0, clDefault, 0};

    PushButton = new QPushButton(this);
    PushButton->setObjectName(QStringLiteral("PushButton"));
    // This is a first inset; PanelResize below replaces it with one based on FrameWidth.
    PushButton->setGeometry(6, 6, width() - 12, height() - 12);
    ApplyDWFont(PushButton, FFont);
    PushButton->show();
    // The filter lets the button see the raw presses and releases, which clicked alone does not
    // report.
    PushButton->installEventFilter(this);
    connect(PushButton, &QPushButton::clicked, this, [this] { ButtonClick(); });

    FrameShape->SetBrushColor(BackgroundFill);
    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
    Denom = RegisterLangText("udwbutton.sbuttitel", "Taster").toStdString();
    ShowDenom = true;
    NameChanged();
    SyncEditComp();
    WantsRefresh = false;
    Mode = bmStandard;
    ShowAnim = true;
}

bool TDWButton::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == PushButton) {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        // For a double click Qt sends press, release, double click, release, so counting the
        // double click as a press keeps presses and releases paired.
        case QEvent::MouseButtonDblClick: // the second press of a double click
            ButtonMouseDown();
            break;
        case QEvent::MouseButtonRelease:
            ButtonMouseUp();
            break;
        default:
            break;
        }
    }
    // The event is never consumed here, so the push button still handles it and still emits
    // clicked.
    return TDWControl::eventFilter(watched, e);
}

void TDWButton::SendClick(TDWControl &c, int mode, const std::string &text, double number)
{
    switch (mode) {
    case bmStandard:
        c.Send("F1");
        break;
    case bmFreeText:
        c.SendText(text);
        break;
    case bmFreeNumber:
        c.SendNumber(number);
        break;
    // bmDoubleNotify ends up here: its sends come from press and release, so a click in that mode
    // sends nothing more.
    default:
        break;
    }
}

void TDWButton::SendPress(TDWControl &c, int mode)
{
    if (mode == bmDoubleNotify)
        c.Send("F1");
}

void TDWButton::SendRelease(TDWControl &c, int mode)
{
    if (mode == bmDoubleNotify)
        c.Send("F0");
}

void TDWButton::ButtonClick()
{
    SendClick(*this, Mode, FreeText, FreeNumber);
}

void TDWButton::ButtonMouseDown()
{
    SendPress(*this, Mode);
}

void TDWButton::ButtonMouseUp()
{
    SendRelease(*this, Mode);
}

void TDWButton::PanelResize(QWidget *)
{
    const int fw = FrameWidth;
    // Example: FrameWidth 4 on a 100 x 50 panel puts the button at 3,3 with a size of 94 x 44.
    // std::max keeps the size from going negative on tiny panels.
    PushButton->setGeometry(fw - 1, fw - 1, std::max(0, width() - 2 * fw + 2),
                            std::max(0, height() - 2 * fw + 2));
}

void TDWButton::NameChanged()
{
    PushButton->setText(QStr(ComposeCaption(ShowDenom, Denom, ShowSource, Source, ArrowCaption)));
}

int TDWButton::GetMode() const
{
    // Reading the mode also sets the class-wide free value rows and keys to this button's mode, so
    // the shared page matches the instance being read.
    UpdateModeEditor(Mode);
    return Mode;
}

void TDWButton::SetMode(int m)
{
    // ClampInt gets the range of the four modes, bmStandard to bmFreeNumber, before m is stored.
    ClampInt(m, bmStandard, bmFreeNumber);
    Mode = m;
    UpdateModeEditor(Mode);
}

void TDWButton::UpdateModeEditor(int mode)
{
    FreeValues.Show(mode == bmFreeText, mode == bmFreeNumber);
}

void TDWButton::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    ApplyDWFont(PushButton, FFont);
    SyncEditComp();
}

TEEListing *TDWButton::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWButton::InitFileSet()
{
    using C = TDWButton;
    ClassFileSet = CreateClassSection<C>("DWBUTTON");
    TFLEBool::Create("showDenom", GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TFLEBool::Create("showSource", GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    KeyPosition<C>();
    KeySize<C>();
    // The names are in the order of the TMode values 0 to 3.
    TFLEEnum::Create("mode", {"standard", "doubleNotify", "freeText", "freeNumber"},
                     GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    FreeValues.CreateKeys<C>();
    KeysFontAndFrame<C>(false);
    TFLEBool::Create("showAnim", GetterOf<C>(&TDWAnimElement::GetShowAnim),
                     SetterOf<C>(&TDWAnimElement::SetShowAnim));
    // This runs after CreateKeys, because Show skips keys that are still null. The free keys start
    // disabled, as the standard mode requires.
    UpdateModeEditor(bmStandard);
    return ClassFileSet;
}

void TDWButton::InitEditorListing()
{
    using C = TDWButton;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwbutton.sbuttitel", "Taster"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    TEEEAusgangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowSource),
                             SetterOf<C>(&C::SetShowSource));
    AddPlaceRows();
    TEEEAuswahlbox::Add(DWText("udwcontrols.sdwmodus", "Modus"),
                        {DWText("udwbutton.sbutstandard", "Standard (F1)"),
                         DWText("udwbutton.sbutonoff", "Ein-Aus-Signal (F1+F0)"),
                         DWText("udwbutton.sbutfreitext", "Freitext Zeichen (S)"),
                         DWText("udwbutton.sbutfreizahl", "Freitext Zahl (F)")},
                        GetterOf<C>(&C::GetMode), SetterOf<C>(&C::SetMode));
    // The rows come out hidden; GetMode or SetMode later shows the one the mode uses.
    FreeValues.AddRows<C>(DWText("udwbutton.sbutausgabetext", "Ausgabetext (S):"),
                          DWText("udwbutton.sbutausgabewert", "Ausgabewert (F):"));
    TEEELinie::Add();
    AddAnimationRow(GetterOf<C>(&TDWAnimElement::GetShowAnim),
                    SetterOf<C>(&TDWAnimElement::SetShowAnim));
    TEEELinie::Add();
    AddFontAndFrameRows<C>(false);
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        140, DWText("udwbutton.sbutdescr",
                    "Sendet beim Drücken des Tasters den Wert 1 als Zahlenwert (\"F\"). Im Modus "
                    "\"Ein-Aus-Signal\" wird beim Durchdrücken des Tasters der Wert 1 und beim "
                    "Loslassen der Wert 0 gesendet.\r\nBsp: Mit Ausgang \"#5\" erzeugt ein "
                    "Drücken den Befehl \"#5F1;\""));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWButton::Register()
{
    RegisterInstrumentClass<TDWButton>();
}
