// The element clipboard: copy and paste through the keys of edit mode, the
// duplicate's place and keys, and payloads that must resolve to nothing.

#include "files/uFileSet.h"
#include "test_edit_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace
{

// Counts the elements of every sheet, not only the current one, so a paste that lands on any sheet
// shows up in the count.
int AllElements()
{
    return TSheet::CountAllElements();
}

// The section text without its position line.
std::string KeysBesidesPosition(TDWElement *e)
{
    std::string text = SectionText(*e->FileSet, e);
    // Cuts from "position" up to the next newline, so a copy placed elsewhere compares equal to
    // its original on every other key; with no newline after it, the count reaches past the end
    // and erase stops at the end of the text.
    const std::size_t p = text.find("position");
    if (p != std::string::npos)
        text.erase(p, text.find('\n', p) - p);
    return text;
}

void PutOnClipboard(const QString &format, const QByteArray &bytes)
{
    // setMimeData hands the object to the clipboard, which owns it from then on, so it is not
    // deleted here.
    auto *data = new QMimeData;
    data->setData(format, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

TEST_F(EditFixture, CopyOnOneSheetPasteOnAnotherMakesAFullCopyAtTheOrigin)
{
    // Several keys besides position are set so that the section texts compared below cover more
    // than the place.
    TTestInstrument *e = Add(50, 60, "Temperatur");
    e->SetSource("#5*2");
    e->SetWidth(130);
    e->SetHeight(70);
    e->SetLevel(3.5);
    e->SetFrameColor(0x123456);
    e->SetBckGndColor(0x00FF00);
    e->SetFrameWidth(3);
    TEditPanel::SelectElement(e);
    Key(Qt::Key_C, Qt::ControlModifier);

    // The copy is pasted on a second sheet: it must go to the current sheet at (0, 0), not to the
    // original's (50, 60).
    TSheet::NewSheet();
    TSheet::SheetChange(1);
    ASSERT_EQ(CurrentSheet, SheetList[1]);
    Key(Qt::Key_V, Qt::ControlModifier);

    ASSERT_EQ(SheetList[1]->Elements.size(), 1u);
    auto *copy = static_cast<TTestInstrument *>(SheetList[1]->Elements.front());
    EXPECT_NE(copy, e);
    EXPECT_EQ(copy->pos(), QPoint(0, 0));
    EXPECT_EQ(KeysBesidesPosition(copy), KeysBesidesPosition(e));
    EXPECT_EQ(copy->size(), QSize(130, 70));
    EXPECT_EQ(copy->Level, 3.5);
    // The original's sheet still holds just its one element, so copying leaves it in place.
    EXPECT_EQ(SheetList[0]->Elements.size(), 1u);
    // The copy has its own handle on the second sheet's overlay.
    ASSERT_NE(HandleOf(copy), nullptr);
    EXPECT_EQ(HandleOf(copy)->Panel(), SheetList[1]->EditPanel);
    EXPECT_EQ(HandleOf(copy)->pos(), QPoint(0, 0));

    // Pasting again gives a second copy, also at the origin.
    Key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(SheetList[1]->Elements.size(), 2u);
    EXPECT_EQ(SheetList[1]->Elements[1]->pos(), QPoint(0, 0));
}

TEST_F(EditFixture, PasteAfterTheCopiedInstrumentWasDeletedCreatesNothing)
{
    TTestInstrument *e = Add(10, 10);
    TEditPanel::SelectElement(e);
    Key(Qt::Key_C, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    ASSERT_EQ(AllElements(), 0);
    // A new instrument does not inherit the deleted one's identity.
    Add(10, 10);
    // The clipboard still names the deleted instrument, and the new one at the same spot does not
    // match it; ok stays true, which tells this case apart from the unreadable payloads of the
    // next test.
    Key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(AllElements(), 1);
    bool ok = false;
    EXPECT_EQ(CopyPaste->Paste(ok), nullptr);
    EXPECT_TRUE(ok);
}

TEST_F(EditFixture, ForeignOrBrokenPayloadsPasteNothing)
{
    TTestInstrument *e = Add(10, 10);
    CopyPaste->Copy(e);
    const QByteArray good = QGuiApplication::clipboard()->mimeData()->data(CopyPaste->Format);
    // The payload is 4 + 16 bytes; the cases below cut it to its first 4 bytes and to 3 bytes.
    ASSERT_EQ(good.size(), 4 + 16);
    EXPECT_EQ(CopyPaste->Paste(), e);

    QByteArray otherProgram = good;
    // XOR with 0x55 changes one byte inside the 16-byte part, so the length and format stay right
    // but the payload no longer matches this program's.
    otherProgram[10] = char(otherProgram[10] ^ 0x55);
    struct Case {
        const char *Name;
        QString Format;
        QByteArray Bytes;
        bool Ok;
    };
    const Case cases[] = {
        {"second running copy", CopyPaste->Format, otherProgram, false},
        {"reference only", CopyPaste->Format, good.left(4), false},
        {"three bytes", CopyPaste->Format, good.left(3), false},
        {"empty", CopyPaste->Format, QByteArray(), false},
        {"other format", QStringLiteral("text/plain"), good, false},
    };
    for (const Case &c : cases) {
        PutOnClipboard(c.Format, c.Bytes);
        // ok starts true, so a Paste that never set it would fail every case here, since each
        // expects false.
        bool ok = true;
        EXPECT_EQ(CopyPaste->Paste(ok), nullptr) << c.Name;
        EXPECT_EQ(ok, c.Ok) << c.Name;
        // With nothing selected Ctrl+V still pastes, as the last test shows; a count of 1
        // afterwards means nothing was added.
        TEditPanel::ClearSelection();
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(AllElements(), 1) << c.Name;
    }
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(CopyPaste->Paste(), nullptr);
}

TEST_F(EditFixture, CopyTakesTheFirstSelectedInstrument)
{
    TTestInstrument *a = Add(10, 10, "a");
    TTestInstrument *b = Add(200, 10, "b");
    TEditPanel::SelectElement(b);
    // b is selected before a, so a paste that returns b shows that copying takes the first in
    // selection order, not in sheet order.
    TEditPanel::SelectElement(a);
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(CopyPaste->Paste(), b);
    // Ctrl+V works with an empty selection too.
    TEditPanel::ClearSelection();
    Key(Qt::Key_V, Qt::ControlModifier);
    // a, b and the pasted copy, whose Denom repeats "b".
    ASSERT_EQ(CurrentSheet->Elements.size(), 3u);
    EXPECT_EQ(CurrentSheet->Elements.back()->Denom, "b");
}
