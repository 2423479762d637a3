/*
 * Builds the numeric output panel and turns its typed text into a number command. The constructor
 * creates the entry box, the unit and name labels and the send button, then lays them out.
 * NameChanged rebuilds the caption and the unit width and then calls PanelResize, which places
 * every widget from those widths. Key presses reach eventFilter, which hands typed characters and
 * Enter to FilterKey. Enter and the button both end in SendClick, which checks the connection, the
 * number and the compile state before sending. InitFileSet and InitEditorListing set up the file
 * keys and the property page once for the whole class.
 */
#include "instruments/control/uDWNumericOut.h"

#include "core/uNumText.h"
#include "core/uTerminal.h"
#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileSet.h"
#include "files/uPaths.h"
#include "instruments/control/uDWStringSend.h"
#include "instruments/uInstrumentHelpers.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

TFLSet *TDWNumericOut::ClassFileSet = nullptr;

namespace
{
// Passed to ComposeCaption. NameChanged appends the '=' after a shown source itself, outside this
// rule.
const TCaptionRule NumericCaption{"=", "", "", true};
constexpr int LabelFontSize = 9;
} // namespace

TDWNumericOut::TDWNumericOut(QWidget *owner) : TDWControl(owner)
{
    TypeNumber = 14;
    TypeName = "DWNumericOut";
    InputKind = ikOutputChannel;
    FileSet = ClassFileSet;
    resize(200, 40);
    FrameShape->SetBrushColor(BackgroundFill);
    IntOnly = false;
    FFont = TDWFont{"default", LabelFontSize, clDefault, 0};

    EditBox = new QLineEdit(QStringLiteral("0"), this);
    EditBox->setObjectName(QStringLiteral("EditBox"));
    EditBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With the filter installed, eventFilter sees each key before the line edit inserts it, so
    // FilterKey can swallow it.
    EditBox->installEventFilter(this);
    // While the user edits it, a sheet chosen by the function "sheet" waits.
    MarkAsSendField(EditBox);
    UnitLabel = NewPlainLabel(this);
    UnitLabel->setObjectName(QStringLiteral("UnitLabel"));
    UnitLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (QWidget *w : {static_cast<QWidget *>(EditBox), static_cast<QWidget *>(UnitLabel),
                       static_cast<QWidget *>(NameLabel)})
        ApplyDWFont(w, FFont);

    SendButton = new QPushButton(this);
    SendButton->setObjectName(QStringLiteral("SendButton"));
    SendButton->show();
    connect(SendButton, &QPushButton::clicked, this, [this] { SendClick(); });

    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
}

// Returns false to let a character through. ASCII digits, '-' and character 8 always pass.
// Character 13 sends and is swallowed. ',', '.', 'e' and 'E' pass only while IntOnly is off, so
// with IntOnly set "15" can be typed but "1.5" cannot. Everything else is swallowed, including
// non-ASCII digits. Only single characters are judged, never the whole text, so "--1" can still be
// typed; SendClick refuses it later.
bool TDWNumericOut::FilterKey(QChar c)
{
    if (c.isDigit() && c.unicode() < 128)
        return false;
    if (c == QLatin1Char('-') || c == QChar(8))
        return false;
    if (c == QChar(13)) {
        SendClick();
        return true;
    }
    if (!IntOnly && (c == QLatin1Char(',') || c == QLatin1Char('.') || c == QLatin1Char('e') ||
                     c == QLatin1Char('E')))
        return false;
    return true;
}

bool TDWNumericOut::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == EditBox && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter comes as a key without a character on some platforms.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            return FilterKey(QChar(13));
        // Only typed characters are judged; editing keys pass.
        const QString text = k->text();
        // Text longer than one character, such as a composed input, is also left to the line edit
        // without judging.
        if (text.size() == 1 && text.at(0).unicode() >= 32)
            return FilterKey(text.at(0));
    }
    return TDWControl::eventFilter(watched, e);
}

void TDWNumericOut::SendClick()
{
    // This runs before either refusal below, so the field is marked as sent from even when nothing
    // goes out.
    SentFromField(EditBox);
    if (!Terminal.Connected.load()) {
        ShowSendResult(SendResultNotSent);
        return;
    }
    const std::string text = EditBox->text().toStdString();
    bool ok = false;
    // Only the parse result matters, not the value. The text is read with the local separator, so
    // "12,3" passes wherever the local separator is a comma.
    StrToFloatChk(WithLocalSeparator(text), ok);
    if (!ok || !CompiledOk) {
        ShowSendResult(SendResultNotCompiled);
        return;
    }
    // The frame is "F" followed by the typed text with its separator turned into the one of the
    // settings, not a reformatted number. A parsed "1e3" therefore goes out as "F1e3".
    std::string frame = "F";
    frame += WithSettingsSeparator(text);
    Send(frame);
}

void TDWNumericOut::NameChanged()
{
    std::string name = ComposeCaption(ShowName, Denom, ShowSource, Source, NumericCaption);
    // When a source is shown and is not empty, an '=' follows the caption, so the box reads as the
    // value of that source.
    if (ShowSource && !Source.empty())
        name += '=';
    NameLabel->setText(QStr(name));
    // UnitWidth has to be set before PanelResize, which places both the unit label and the edit
    // box from it. A hidden unit counts as width 0.
    if (ShowUnit) {
        UnitWidth = GetTextWidth(QStr(Unit), UnitLabel->font());
        UnitLabel->setText(QStr(Unit));
    } else {
        UnitWidth = 0;
        UnitLabel->clear();
    }
    PanelResize(this);
}

// Lays the widgets out left to right: name, edit box, unit, then a square button as tall as the
// inner height. Example with w=200, h=40, fw=2, no name and no unit: inner=36, the button sits at
// x=162 with width 36, left=2 and the edit box is 200-2-36-2=160 wide.
void TDWNumericOut::PanelResize(QWidget *)
{
    const int fw = FrameWidth;
    const int w = width(), h = height();
    const int n = GetTextWidth(NameLabel->text(), NameLabel->font());
    const int inner = std::max(0, h - 2 * fw);
    // The label is exactly as wide as its measured text, so left starts 5 px after it.
    NameLabel->setGeometry(fw + 3, fw + 3, n, std::max(0, h - 2 * fw - 3));
    SendButton->setGeometry(w - fw - inner, fw, inner, inner);
    const int bw = SendButton->width();
    UnitLabel->setGeometry(w - fw - UnitWidth - bw - 3, fw + 3, UnitWidth,
                           std::max(0, h - 2 * fw - 3));
    const int left = n < 1 ? fw : NameLabel->x() + NameLabel->width() + 5;
    // With a unit, the edit box ends 5 px before the unit label; without one, it runs up to the
    // button.
    const int editWidth = UnitWidth < 1 ? w - fw - bw - left : UnitLabel->x() - left - 5;
    EditBox->setGeometry(left, fw, std::max(0, editWidth), inner);
    // Called on every layout. ApplySendGlyph resamples only when the button size has changed.
    ApplySendGlyph(SendButton);
}

void TDWNumericOut::SetUnit(const std::string &s)
{
    // The unit is cut to MaxUnitChars through FirstChars. NameChanged then measures it again and
    // lays out.
    Unit = FirstChars(s, MaxUnitChars);
    NameChanged();
    SyncEditComp();
}

std::string TDWNumericOut::GetEdittext() const
{
    return EditBox->text().toStdString();
}

void TDWNumericOut::SetEdittext(const std::string &s)
{
    EditBox->setText(QStr(s));
    SyncEditComp();
}

void TDWNumericOut::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    // All three widgets share FFont. NameChanged then measures the name and unit widths again,
    // since both depend on the font.
    for (QWidget *w : {static_cast<QWidget *>(EditBox), static_cast<QWidget *>(UnitLabel),
                       static_cast<QWidget *>(NameLabel)})
        ApplyDWFont(w, FFont);
    NameChanged();
    SyncEditComp();
}

TEEListing *TDWNumericOut::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWNumericOut::InitFileSet()
{
    using C = TDWNumericOut;
    // Each Create call after CreateClassSection registers a key with its getter and setter.
    // "intOnly" is bound straight to the field, so loading it changes no widget.
    ClassFileSet = CreateClassSection<C>("DWNUMERICOUT");
    KeysUnitPlaceAndShows<C>();
    TFLEBool::Create("intOnly", FieldGetter<C>(&C::IntOnly), FieldSetter<C>(&C::IntOnly));
    KeysFontAndFrame<C>(true);
    TFLEString::Create("edittext", GetterOf<C>(&C::GetEdittext), SetterOf<C>(&C::SetEdittext));
    TFLEBool::Create("showAnim", GetterOf<C>(&TDWAnimElement::GetShowAnim),
                     SetterOf<C>(&TDWAnimElement::SetShowAnim));
    return ClassFileSet;
}

void TDWNumericOut::InitEditorListing()
{
    using C = TDWNumericOut;
    // When BeginClassPage declines, the function returns and nothing is added to the page.
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwnumericout.snumotitel", "Numerische Ausgabe"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TEEEAusgangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowSource),
                             SetterOf<C>(&C::SetShowSource));
    TEEEZeichenUAuswahl::Add(DWText("udwcontrols.sdwunit", "Einheit"),
                             DWText("udwcontrols.sdwshow", "zeigen"), GetterOf<C>(&C::GetUnit),
                             SetterOf<C>(&C::SetUnit), GetterOf<C>(&C::GetShowUnit),
                             SetterOf<C>(&C::SetShowUnit));
    AddPlaceRows();
    TEEEAuswahlFeld::Add(DWText("udwnumericout.snumonatval", "Nur Ganzzahlen"), QString(),
                         FieldGetter<C>(&C::IntOnly), FieldSetter<C>(&C::IntOnly));
    AddAnimationRow(GetterOf<C>(&TDWAnimElement::GetShowAnim),
                    SetterOf<C>(&TDWAnimElement::SetShowAnim));
    TEEELinie::Add();
    AddFontAndFrameRows<C>(true);
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        100, DWText("udwnumericout.snumodescr",
                    "Zur Ausgabe von Zahlenwerten an den angegebenen Kanal. Die Formatierung "
                    "erfolgt als Zahlenwert (F). Bsp: Ausgang \"#5\" führt mit Eingabe von 12,3 "
                    "zum Befehl \"#5F12,3;\""));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWNumericOut::Register()
{
    RegisterInstrumentClass<TDWNumericOut>();
}
