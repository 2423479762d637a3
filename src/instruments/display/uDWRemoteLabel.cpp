/*
 * Shows text received on one channel in a label that fills the instrument inside its frame,
 * centred and word-wrapped. The constructor creates the label before anything can resize the
 * widget, then sets the initial text and refreshes. Refresh copies the base's string value into
 * the label unless NumberReceived is set, and ResetToInit puts InitVal back as that value.
 * InitFileSet registers the stored keys and InitEditorListing builds the class's property page.
 * The setters for initVal and font update the label first and then the editor through
 * SyncEditComp.
 */
#include "instruments/display/uDWRemoteLabel.h"

#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>
#include <QResizeEvent>

#include <algorithm>

TFLSet *TDWRemoteLabel::ClassFileSet = nullptr;

TDWRemoteLabel::TDWRemoteLabel(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = 5;
    TypeName = "DWRemoteLabel";
    InputKind = ikChannelText;
    FileSet = ClassFileSet;
    resize(200, 40);
    FFont = TDWFont{"default", 12, clDefault, 0};

    TextLabel = NewPlainLabel(this);
    TextLabel->setObjectName(QStringLiteral("TextLabel"));
    TextLabel->setAlignment(Qt::AlignCenter);
    TextLabel->setWordWrap(true);
    TextLabel->setText(QStringLiteral("leer"));
    TextLabel->setGeometry(8, 8, width() - 16, height() - 16);
    ApplyDWFont(TextLabel, FFont);
    TextLabel->show();

    CreateEditComp();
    InitVal = "leer";
    SetStringValue(InitVal);
    WantsRefresh = true;
    Refresh();
}

void TDWRemoteLabel::Refresh()
{
    TDWElement::Refresh();
    // While NumberReceived is set, the label keeps whatever text it has. Otherwise it shows the
    // current string value, which ResetToInit has just set to InitVal.
    if (!NumberReceived.load())
        TextLabel->setText(QStr(GetStringValue()));
}

void TDWRemoteLabel::ResetToInit()
{
    SetStringValue(InitVal);
    Refresh();
}

void TDWRemoteLabel::SetInitVal(const std::string &s)
{
    InitVal = s;
    // Only the label's text changes here, not the string value. A text that has already arrived is
    // replaced on screen until the next Refresh shows the value again.
    TextLabel->setText(QStr(InitVal));
    SyncEditComp();
}

void TDWRemoteLabel::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    ApplyDWFont(TextLabel, FFont);
    SyncEditComp();
}

void TDWRemoteLabel::resizeEvent(QResizeEvent *e)
{
    TDWElement::resizeEvent(e);
    // resize in the constructor runs before TextLabel exists, so the null check is what keeps that
    // first resize event from touching the label.
    if (TextLabel) // not yet while the constructor sets the size
        LayoutLabel();
}

void TDWRemoteLabel::LayoutLabel()
{
    const int fw = FrameWidth;
    // Insets the label by the frame width on each side, clamped at zero. With FrameWidth 8, a 200
    // x 40 instrument gives a 184 x 24 label, and a 10-pixel-wide one gives width 0 rather than
    // -6.
    TextLabel->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
}

TEEListing *TDWRemoteLabel::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWRemoteLabel::InitFileSet()
{
    using C = TDWRemoteLabel;
    ClassFileSet = CreateClassSection<C>("DWREMOTELABEL");
    KeyPosition<C>();
    KeySize<C>();
    TFLEString::Create("initVal", GetterOf<C>(&C::GetInitVal), SetterOf<C>(&C::SetInitVal));
    KeysFontAndFrame<C>(true);
    return ClassFileSet;
}

void TDWRemoteLabel::InitEditorListing()
{
    using C = TDWRemoteLabel;
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwremotelabel.srlbltitel", "Fernanzeige"));
    TEEELinie::Add();
    TEEEZeichenfeld::Add(DWText("udwcontrols.sdwname", "Name"), GetterOf<C>(&TDWElement::GetDenom),
                         SetterOf<C>(&TDWElement::SetDenom));
    TEEEEingang::Add(GetterOf<C>(&TDWElement::GetSource), SetterOf<C>(&TDWElement::SetSource));
    AddPlaceRows();
    TEEEZeichenfeld::Add(DWText("udwremotelabel.srlblinit", "Initialwert"),
                         GetterOf<C>(&C::GetInitVal), SetterOf<C>(&C::SetInitVal));
    TEEELinie::Add();
    AddFontAndFrameRows<C>(true);
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        100, DWText("udwremotelabel.srlbldescr",
                    "Zeigt Zeichenfolge (\"S\") an, die über den in Signaleingang definierten "
                    "Kanal eingeht.\r\nBsp: Mit Eingang \"#5\" erscheint die Anzeige \"Eins\" "
                    "beim Befehl \"#5SEins;\""));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWRemoteLabel::Register()
{
    RegisterInstrumentClass<TDWRemoteLabel>();
}
