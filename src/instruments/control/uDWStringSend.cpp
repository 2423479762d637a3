/*
 * Holds the send picture that the numeric output shares, and the text sender panel. SendPicture
 * draws a double chevron, and ApplySendGlyph scales it to a button and clears its background
 * colour. The panel puts an optional name label above a coloured frame that holds a frameless edit
 * box and the send button. NameChanged sets LabelHeight, and PanelResize places everything from
 * it. Enter in the box and a click on the button both reach SendClick, which passes the text
 * unchanged to SendText.
 */
#include "instruments/control/uDWStringSend.h"

#include "elements/uDrawHelpers.h"
#include "elements/uLangText.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

TFLSet *TDWStringSend::ClassFileSet = nullptr;

namespace
{
const TCaptionRule SenderCaption{" ", "=> ", "=> ", true};
// This is the fill colour of SendPicture as an opaque ARGB value. Glyph pixels that match it
// exactly become fully transparent.
constexpr QRgb GlyphTransparent = 0xFFDDDDDD;
} // namespace

// Draws two identical six-point chevrons, 40 px apart at x0 18 and 58. Each spans x0 to x0+50 and
// y 20 to 100, with its tip at y 60 and a notch at x0+30.
QImage SendPicture()
{
    QImage img(120, 120, QImage::Format_RGB32);
    img.fill(QColor(0xDD, 0xDD, 0xDD));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x70, 0x70, 0x70));
    for (int x0 : {18, 58}) {
        const QPoint chevron[] = {QPoint(x0, 20),       QPoint(x0 + 20, 20), QPoint(x0 + 50, 60),
                                  QPoint(x0 + 20, 100), QPoint(x0, 100),     QPoint(x0 + 30, 60)};
        p.drawPolygon(chevron, 6);
    }
    return img;
}

void ApplySendGlyph(QPushButton *button)
{
    // The picture is built on the first call only and is reused by every button of both panel
    // types.
    static const QImage picture = SendPicture();
    // Example: a button 40 px wide gets a 36 x 36 glyph. The minimum of 1 keeps the size valid for
    // a button 4 px wide or narrower.
    const int side = std::max(1, button->width() - 4);
    // Resampling costs far more than the rest of a resize; a button that
    // keeps its size keeps its glyph.
    if (!button->icon().isNull() && button->iconSize() == QSize(side, side))
        return;
    QImage glyph(side, side, QImage::Format_RGB32);
    ResampleBitmap(picture, glyph);
    // The conversion adds an alpha channel, so a pixel can be set to 0. Resampled edge pixels that
    // mix grey and background do not match exactly, so they keep their colour.
    glyph = glyph.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        auto *line = reinterpret_cast<QRgb *>(glyph.scanLine(y));
        for (int x = 0; x < side; ++x)
            if (line[x] == GlyphTransparent)
                line[x] = 0;
    }
    button->setIcon(QIcon(QPixmap::fromImage(glyph)));
    button->setIconSize(QSize(side, side));
}

TDWStringSend::TDWStringSend(QWidget *owner) : TDWControl(owner)
{
    TypeNumber = 6;
    TypeName = "DWStringSend";
    InputKind = ikOutputChannel;
    FileSet = ClassFileSet;
    resize(200, 40);
    FFont = TDWFont{"default", 0, clDefault, 0};

    // The frame is filled with EditFrameColor and sits behind the frameless edit box. The 1 px
    // that stays uncovered around the box shows as its border.
    EditFrame = new QWidget(this);
    EditFrame->setObjectName(QStringLiteral("EditFrame"));
    EditFrame->setAutoFillBackground(true);
    QPalette pal = EditFrame->palette();
    pal.setColor(QPalette::Window, ColorToQColor(EditFrameColor));
    EditFrame->setPalette(pal);
    EditFrame->show();

    SendButton = new QPushButton(this);
    SendButton->setObjectName(QStringLiteral("SendButton"));
    SendButton->show();
    connect(SendButton, &QPushButton::clicked, this, [this] { SendClick(); });

    EditBox = new QLineEdit(this);
    EditBox->setObjectName(QStringLiteral("EditBox"));
    EditBox->setFrame(false);
    EditBox->installEventFilter(this);
    // While the user edits it, a sheet chosen by the function "sheet" waits.
    MarkAsSendField(EditBox);
    EditBox->show();

    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    NameLabel->hide();

    InstallResizeHandler();
    PanelResize(this);
    CreateEditComp();
    WantsRefresh = false;
}

bool TDWStringSend::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == EditBox && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Returning true swallows Enter, so the line edit does not handle the same key as well.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SendClick();
            return true;
        }
    }
    return TDWControl::eventFilter(watched, e);
}

void TDWStringSend::SendClick()
{
    SentFromField(EditBox);
    // The box is not cleared, so the same text can be sent again.
    SendText(EditBox->text().toStdString());
}

void TDWStringSend::NameChanged()
{
    NameLabel->setText(QStr(ComposeCaption(ShowName, Denom, ShowSource, Source, SenderCaption)));
    // The label counts as shown only when name or source is on. Its height then comes from the
    // font, and PanelResize moves the frame down by that height plus 5.
    if (ShowName || ShowSource) {
        LabelHeight = GetTextHeight(NameLabel->font());
        NameLabel->show();
    } else {
        LabelHeight = 0;
        NameLabel->hide();
    }
    PanelResize(this);
}

// Example with w=200, h=40, fw=2 and no label: top=2, the frame is 196 x 36, the box is at (3,3)
// and 159 x 34, and the button is at x=161, y=1 and 38 x 38. It overlaps the frame by 1 px on each
// side.
void TDWStringSend::PanelResize(QWidget *)
{
    const int fw = FrameWidth;
    const int w = width(), h = height(), l = LabelHeight;
    NameLabel->setGeometry(fw + 6, fw + 3, std::max(0, w - 2 * fw - 6), l);
    const int top = l < 1 ? fw : fw + l + 5;
    const int frameHeight = std::max(0, l < 1 ? h - 2 * fw : h - top - fw);
    const int frameWidth = std::max(0, w - 2 * fw);
    EditFrame->setGeometry(fw, top, frameWidth, frameHeight);
    EditBox->setGeometry(fw + 1, top + 1, std::max(0, frameWidth - frameHeight - 1),
                         std::max(0, frameHeight - 2));
    SendButton->setGeometry(EditBox->width() + fw, top - 1, frameHeight + 2, frameHeight + 2);
    ApplySendGlyph(SendButton);
}

std::string TDWStringSend::GetEdittext() const
{
    return EditBox->text().toStdString();
}

void TDWStringSend::SetEdittext(const std::string &s)
{
    EditBox->setText(QStr(s));
    SyncEditComp();
}

void TDWStringSend::SetEditBackColor(TColor c)
{
    // The unresolved TColor is kept, so the getter and the file key return what was set, including
    // clDefault, rather than the resolved QColor.
    FEditBackColor = c;
    QPalette pal = EditBox->palette();
    pal.setColor(QPalette::Base, ColorToQColor(c, QApplication::palette().color(QPalette::Base)));
    EditBox->setPalette(pal);
    SyncEditComp();
}

void TDWStringSend::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    // Only the edit box takes FFont. The name label keeps its own font, so LabelHeight and the
    // layout stay as they are.
    ApplyDWFont(EditBox, FFont);
    SyncEditComp();
}

TEEListing *TDWStringSend::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWStringSend::InitFileSet()
{
    using C = TDWStringSend;
    // The keys are registered in this order. "editBackColor" goes through SetEditBackColor, so
    // loading it also recolours the box.
    ClassFileSet = CreateClassSection<C>("DWSTRINGSEND");
    TFLEBool::Create("showName", GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TFLEBool::Create("showSource", GetterOf<C>(&C::GetShowSource), SetterOf<C>(&C::SetShowSource));
    KeyPosition<C>();
    KeySize<C>();
    TFLEFont::Create("font", GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    KeyBckGndColor<C>();
    TFLEColor::Create("editBackColor", GetterOf<C>(&C::GetEditBackColor),
                      SetterOf<C>(&C::SetEditBackColor));
    KeyFrameColor<C>();
    KeyFrameWidth<C>();
    TFLEString::Create("edittext", GetterOf<C>(&C::GetEdittext), SetterOf<C>(&C::SetEdittext));
    TFLEBool::Create("showAnim", GetterOf<C>(&TDWAnimElement::GetShowAnim),
                     SetterOf<C>(&TDWAnimElement::SetShowAnim));
    return ClassFileSet;
}

void TDWStringSend::InitEditorListing()
{
    using C = TDWStringSend;
    // If BeginClassPage returns false, no rows are added.
    if (!BeginClassPage(ClassName))
        return;
    AddTitleRow(DWText("udwstringsend.sstrotitel", "Zeichenausgabe"));
    TEEELinie::Add();
    AddNameRow(GetterOf<C>(&C::GetShowName), SetterOf<C>(&C::SetShowName));
    TEEEAusgangUAuswahl::Add(GetterOf<C>(&TDWElement::GetSource),
                             SetterOf<C>(&TDWElement::SetSource), GetterOf<C>(&C::GetShowSource),
                             SetterOf<C>(&C::SetShowSource));
    AddPlaceRows();
    AddAnimationRow(GetterOf<C>(&TDWAnimElement::GetShowAnim),
                    SetterOf<C>(&TDWAnimElement::SetShowAnim));
    TEEELinie::Add();
    AddFontRow(GetterOf<C>(&C::GetFont), SetterOf<C>(&C::SetFont));
    AddBckGndColorRow();
    TEEEFarbe::Add(DWText("udwstringsend.sstrocoltextback", "Farbe Schriftfeld"),
                   GetterOf<C>(&C::GetEditBackColor), SetterOf<C>(&C::SetEditBackColor));
    AddFrameColorRow();
    AddFrameWidthRow();
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        120, DWText("udwstringsend.sstrodescr",
                    "Sendet beliebige im Textfeld eingegebene Zeichenfolge an den in "
                    "Signalausgang angegebenen Kanal.\r\nBsp: Zeichenfolge \"Test12\" und "
                    "Ausgang \"#5\" resultiert in Ausgabe \"#5STest12;\""));
    TEEELinie::Add();
    EndClassPage(ClassName);
}

void TDWStringSend::Register()
{
    RegisterInstrumentClass<TDWStringSend>();
}
