/*
 * Sets up what the LED instruments share: the frame's brush colour is the LED itself, and one
 * centred label over the inside of the frame carries the name line in the instrument's font.
 */
#include "instruments/display/uDWLedBase.h"

#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "instruments/control/uControlBase.h"
#include "instruments/uInstrumentHelpers.h"

#include <QLabel>

#include <algorithm>

namespace
{
const TCaptionRule NameLine{"", "=", "=", false};
} // namespace

TDWLedBase::TDWLedBase(QWidget *owner, TColor off) : TDWElement(owner)
{
    InputKind = ikExpression;
    resize(50, 50);
    FrameShape->SetBrushColor(off);
    FFont = TDWFont{"default", 0, 0x808080, 0};

    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setAlignment(Qt::AlignCenter);
    ApplyDWFont(NameLabel, FFont);
    NameLabel->show();

    InstallResizeHandler();
    PanelResize(this);
}

TColor TDWLedBase::ShownColor() const
{
    return FrameShape->BrushColor();
}

std::string TDWLedBase::NameCaption() const
{
    return ComposeCaption(ShowDenom, Denom, ShowSource, Source, NameLine);
}

void TDWLedBase::PanelResize(QWidget *)
{
    const int fw = FrameWidth;
    // The label fills the inside of the frame, inset by the frame width on every side; max keeps
    // its size from going negative on a small element.
    NameLabel->setGeometry(fw, fw, std::max(0, width() - 2 * fw), std::max(0, height() - 2 * fw));
}

void TDWLedBase::SetFont(const TDWFont &f)
{
    CopyFont(FFont, f);
    ApplyDWFont(NameLabel, FFont);
    SyncEditComp();
}
