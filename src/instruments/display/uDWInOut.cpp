/*
 * Builds the in/out element as a panel with three stacked labels for name, input and output, an
 * arrow icon, and a hidden output part that carries the output source. A received value first goes
 * through the base element and is then sent on the output part, unless the terminal is
 * disconnected or the input did not compile; the send result can drive an animation. The setters
 * for the show-denom flag and the output source rearrange labels and height and refresh the edit
 * handle. InitFileSet registers the class's stored keys. InitEditorListing builds its property
 * page and fills the static SizeRow, which SetShowDenom refreshes.
 */
#include "instruments/display/uDWInOut.h"

#include "core/uTerminal.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uSendAnimation.h"
#include "elements/uSheet.h"
#include "files/uFileSet.h"
#include "instruments/control/uControlBase.h"
#include "instruments/uInstrumentHelpers.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

// Assigned by InitFileSet; a constructor that runs before it stores nullptr in FileSet.
TFLSet *TDWInOut::ClassFileSet = nullptr;
// A QPointer, so it reads as null once the row widget is destroyed instead of pointing at freed
// memory.
QPointer<QWidget> TDWInOut::SizeRow;

namespace
{
// Each label row is 20 pixels high; the rows at y 0, 20 and 40 and the heights of 60 and 40 used
// in SetShowDenom are all multiples of it.
constexpr int LabelHeight = 20;
} // namespace

TDWInOut::TDWInOut(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = 0;
    TypeName = "DWInOut";
    InputKind = ikExpressionText;
    FileSet = ClassFileSet;
    // 60 high fits the three 20-pixel rows; SetShowDenom switches between 60 and 40.
    resize(160, 60);
    SetPanelLook(this, 4, PanelColor);
    WantsRefresh = false;
    HiddenInRun = false;

    // Must exist before NameChanged at the end of the constructor, which reads its Source; the
    // destructor deletes it.
    OutputPart = CreateOutputPart(this, "DWInOutLineOut");

    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    InputLabel = NewPlainLabel(this);
    InputLabel->setObjectName(QStringLiteral("InputLabel"));
    OutputLabel = NewPlainLabel(this);
    OutputLabel->setObjectName(QStringLiteral("OutputLabel"));
    NameLabel->move(3, 0);
    // The input and output rows start right of the icon, which spans x 6 to 26, hence x 28.
    InputLabel->move(28, 20);
    OutputLabel->move(28, 40);
    for (QLabel *l : {NameLabel, InputLabel, OutputLabel}) {
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Width is 160 here, so each label is 157 wide; PanelResize keeps the same 3-pixel margin
        // on later resizes.
        l->resize(width() - 3, LabelHeight);
        l->show();
    }
    Icon = NewPlainLabel(this);
    Icon->setObjectName(QStringLiteral("Icon"));
    // The icon spans the input and output rows (y 27 to 55); SetShowDenom moves it up 20 together
    // with them.
    Icon->setGeometry(6, 27, 20, 28);
    Icon->setPixmap(QPixmap::fromImage(ForwardPicture()));
    Icon->show();

    InstallResizeHandler();
    CreateEditComp();
    // true matches the 20/40 label positions set above; SetShowDenom acts only on a change.
    ShowDenom = true;
    FShowAnim = false;
    Denom = RegisterLangText("udwinout.siotitel", "E/A-Kanal").toStdString();
    // Fills all three labels and syncs the edit handle; SourceChanged repeats the same work.
    NameChanged();
    SourceChanged();

    // Connects only when a sheet exists; without one, FShown depends on this widget's own hidden
    // state alone.
    if (TSheet *sheet = Sheet())
        connect(sheet, &TSheet::ShownChanged, this, &TDWInOut::UpdateShown);
    // Sets the first value of FShown, since neither the sheet signal nor a show event may have
    // come yet.
    UpdateShown();
}

TDWInOut::~TDWInOut()
{
    delete OutputPart;
    OutputPart = nullptr;
}

// Drawn without antialiasing for hard pixel edges: a 10 x 8 shaft at x 1..10, y 10..17, and a
// triangular head from x 10 to 19 with its tip at y 14.
QImage TDWInOut::ForwardPicture()
{
    // A green arrow pointing right on the element's silver.
    QImage img(20, 28, QImage::Format_RGB32);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor body(0x00, 0x80, 0x00);
    p.fillRect(QRect(1, 10, 10, 8), body);
    const QPoint head[] = {QPoint(10, 4), QPoint(19, 14), QPoint(10, 24)};
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPolygon(head, 3);
    return img;
}

// ---- receiving --------------------------------------------------------------------------

void TDWInOut::AnimateIfWanted(int result)
{
    // All three flags are atomics read here at receive time; there is no animation without an
    // output source, while hidden, or when switched off.
    if (FShowAnim.load() && FShown.load() && FOutputGiven.load())
        PostSendAnimation(this, result);
}

void TDWInOut::ReceiveValue(double x)
{
    // Base handling runs before the value is forwarded.
    TDWElement::ReceiveValue(x);
    int result;
    // Checked in order: not connected wins over not compiled, and only a connected, compiled
    // element sends. Each outcome still reaches AnimateIfWanted, so an unsent result can be
    // animated too.
    if (!Terminal.Connected.load())
        result = SendResultNotSent;
    else if (!CompiledOk)
        result = SendResultNotCompiled;
    else
        result = SendNumberOn(*OutputPart, x);
    AnimateIfWanted(result);
}

void TDWInOut::ReceiveString(const std::string &s)
{
    // Strings are forwarded only when connected and compiled; unlike values, no result is kept and
    // there is no animation.
    TDWElement::ReceiveString(s);
    if (Terminal.Connected.load() && CompiledOk)
        SendPayloadOn(*OutputPart, TextPayload(s));
}

// ---- look -------------------------------------------------------------------------------

void TDWInOut::NameChanged()
{
    NameLabel->setText(ShowDenom ? QStr(Denom) : QStringLiteral(" "));
    InputLabel->setText(QStr(Source));
    OutputLabel->setText(QStr(OutputPart->Source));
    SyncEditComp(); // the edit-mode handle shows the texts as they are now
}

void TDWInOut::SourceChanged()
{
    NameChanged();
}

void TDWInOut::PanelResize(QWidget *)
{
    // max keeps the width from going negative when the element is narrower than the 3-pixel
    // margin.
    for (QLabel *l : {NameLabel, InputLabel, OutputLabel})
        l->resize(std::max(0, width() - 3), LabelHeight);
}

void TDWInOut::ShowCompileState()
{
    // The element counts as empty only when both its input and its output source are empty. It
    // counts as compiled when the input compiled and the output either compiled or has no source,
    // so a missing output alone shows no error.
    FrameShape->SetPenColor(
        CompileStateColour(Disabled, SourceEmpty && OutputPart->SourceEmpty,
                           CompiledOk && (OutputPart->CompiledOk || OutputPart->SourceEmpty)));
}

bool TDWInOut::event(QEvent *e)
{
    // Base handling comes first. The shown flag is then refreshed when this widget itself is shown
    // or hidden, which the sheet's signal does not report.
    const bool r = TDWElement::event(e);
    if (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent)
        UpdateShown();
    return r;
}

void TDWInOut::UpdateShown()
{
    const TSheet *sheet = Sheet();
    // isHidden is the explicit hidden flag of each widget, so only this widget and its sheet are
    // consulted, not the ancestors in between.
    FShown.store(!isHidden() && (!sheet || !sheet->isHidden()));
}

// ---- keys -------------------------------------------------------------------------------

std::string TDWInOut::GetOutSource() const
{
    return OutputPart->Source;
}

void TDWInOut::SetOutSource(const std::string &s)
{
    OutputPart->SetSource(s);
    // Read back from the output part after SetSource, so the flag reflects the source the part
    // actually kept.
    FOutputGiven.store(!OutputPart->Source.empty());
    SourceChanged();
    SyncEditComp();
}

void TDWInOut::SetShowDenom(bool b)
{
    // No change means no relayout and no page refresh.
    if (b == ShowDenom)
        return;
    ShowDenom = b;
    NameLabel->setVisible(b);
    // Hiding the name row moves everything up one 20-pixel row: input 20 to 0, output 40 to 20,
    // icon 27 to 7, height 60 to 40.
    InputLabel->move(InputLabel->x(), b ? 20 : 0);
    OutputLabel->move(OutputLabel->x(), b ? 40 : 20);
    Icon->move(Icon->x(), b ? 27 : 7);
    SetHeight(b ? 60 : 40);
    // The height just changed, so the page's size row is refreshed to show it.
    RefreshPropertyRow(SizeRow, this);
    NameChanged();
    SyncEditComp();
}

TEEListing *TDWInOut::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWInOut::InitFileSet()
{
    using C = TDWInOut;
    // The element's own source is stored under "inSource"; the output part's source gets a
    // separate string key just below.
    ClassFileSet = CreateClassSection<C>("DWINOUT", "inSource");
    TFLEString::Create("outSource", GetterOf<C>(&C::GetOutSource), SetterOf<C>(&C::SetOutSource));
    TFLEBool::Create("showDenom", GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    KeyPosition<C>();
    KeySize<C>();
    KeyHideInRun<C>();
    TFLEBool::Create("showAnim", GetterOf<C>(&C::GetShowAnim), SetterOf<C>(&C::SetShowAnim));
    return ClassFileSet;
}

void TDWInOut::InitEditorListing()
{
    using C = TDWInOut;
    // Nothing is added when BeginClassPage declines.
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwinout.siohead", "Eingabe/Ausgabe"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    // The input row binds the base element's source. The output row binds SetOutSource, which also
    // updates FOutputGiven.
    TEEEEingang::Add(GetterOf<C>(&TDWElement::GetSource), SetterOf<C>(&TDWElement::SetSource));
    TEEEAusgang::Add(GetterOf<C>(&C::GetOutSource), SetterOf<C>(&C::SetOutSource));
    // Kept so SetShowDenom can refresh the height field after it changes the element's height.
    SizeRow = AddPlaceRows();
    TEEEAuswahlFeld::Add(
        DWText("udwinout.siohide", "Beim Ausführen"), DWText("udwinout.siohidecheck", "ausblenden"),
        GetterOf<C>(&TDWElement::GetHiddenInRun), SetterOf<C>(&TDWElement::SetHiddenInRun));
    AddAnimationRow(GetterOf<C>(&C::GetShowAnim), SetterOf<C>(&C::SetShowAnim));
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        160, DWText("udwinout.siodescr",
                    "Eingehende Werte werden berechnet und sofort an den Ausgang geleitet. Auf "
                    "diese Weise können von der Gegenstelle ausgelöste Berechungen durchgeführt "
                    "werden oder auch Werte von einer Schnittstelle an die nächste weitergeleitet "
                    "werden.\r\nWenn kein Ausgang angegeben ist, wird der Eingang dennoch "
                    "berechnet."));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWInOut::Register()
{
    RegisterInstrumentClass<TDWInOut>();
}
