// Edit mode shows every change at once: what the user types into a property
// page (Return), ticks or picks there, and the arrow keys on the sheet, are
// on the screen right after, on the sheet's overlay and on the page itself.
// The tests act through input events on the real main window and read what
// the window shows (the screen's picture of it, the page's fields).

#include "main_form_fixture.h"
#include "test_files.h"
#include "test_shots.h"
#include "test_wait.h"

#include "elements/uDrawHelpers.h"
#include "elements/uEditMode.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uRibbonButton.h"
#include "elements/uSheet.h"
#include "instruments/control/bitmap/uDWBmpSlider.h"
#include "instruments/control/bitmap/uDWBmpSwitch.h"
#include "instruments/display/gauge/uDWAnalogDisp.h"
#include "instruments/display/gauge/uDWBargraph.h"
#include "instruments/display/uDWPicture.h"
#include "shell/uLanguage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <typeinfo>

namespace
{

class EditShowTest : public StartedMainForm
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StartedMainForm::SetUp());
        ASSERT_TRUE(Dir.isValid());
    }

    template <class T> static T *New(const char *className)
    {
        auto *e = dynamic_cast<T *>(Add<TDWElement>(className, ""));
        EXPECT_NE(e, nullptr) << className;
        return e;
    }

    // The user presses the edit tab.
    static void EditPage()
    {
        ClickTab(tabEdit);
        ASSERT_EQ(MainTabBar->TabIndex, tabEdit);
    }

    // The visible row of the shown page whose caption reads `caption`.
    template <class K> static K *Row(const QString &caption)
    {
        TEEListing *page = TPropertyEditor::CurrentPage();
        if (!page)
            return nullptr;
        for (TEEEintrag *entry : page->Entries) {
            if (!entry->isVisible())
                continue;
            for (auto *label : entry->findChildren<QLabel *>())
                if (label->text() == caption)
                    if (auto *row = dynamic_cast<K *>(entry))
                        return row;
        }
        ADD_FAILURE() << "no row " << caption.toStdString();
        return nullptr;
    }
    // The first visible row of exactly the kind K (whatever the language).
    template <class K> static K *FirstRow()
    {
        for (TEEEintrag *entry : TPropertyEditor::CurrentPage()->Entries)
            if (entry->isVisible() && typeid(*entry) == typeid(K))
                return static_cast<K *>(entry);
        ADD_FAILURE() << "no row of kind " << typeid(K).name();
        return nullptr;
    }

    // What the screen shows of the main window once pending paints are done.
    static QImage Screen()
    {
        Settle(60);
        return MainForm->screen()->grabWindow(MainForm->winId()).toImage();
    }
    // The colour the screen shows at a point of a widget.
    static QColor ShownAt(const QWidget *w, QPoint p)
    {
        return Screen().pixelColor(w->mapTo(MainForm, p));
    }

    // With DW_SHOT_DIR set, keeps what the screen shows of the widget there
    // (to look at).
    static void SaveShot(const QWidget *w, const QString &name)
    {
        const QString dir = ShotDir();
        if (dir.isEmpty() || !w)
            return;
        Screen()
            .copy(QRect(w->mapTo(MainForm, QPoint(0, 0)), w->size()))
            .save(QStringLiteral("%1/%2.png").arg(dir, name));
    }

    QString SavePng(const char *name, const QColor &c) const
    {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(c);
        const QString path = Dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(img.save(path, "PNG"));
        return path;
    }

    QTemporaryDir Dir;
};

// ---- a PNG of zeros, written without a compressor ---------------------------------------

// The bits of a deflate stream, least significant first.
class TBitWriter
{
public:
    QByteArray Bytes;
    void Bits(quint32 value, int n)
    {
        for (int i = 0; i < n; ++i)
            Bit((value >> i) & 1);
    }
    // A Huffman code goes most significant bit first.
    void Code(quint32 code, int n)
    {
        for (int i = n - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }

private:
    void Bit(quint32 b)
    {
        if (FUsed == 0)
            Bytes.append('\0');
        if (b)
            Bytes[Bytes.size() - 1] = char(Bytes.back() | (1 << FUsed));
        FUsed = (FUsed + 1) % 8;
    }
    int FUsed = 0;
};

quint32 Crc32(const QByteArray &data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void AppendBE(QByteArray &out, quint32 v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((v >> shift) & 0xFF));
}

void AppendChunk(QByteArray &png, const char *type, const QByteArray &data)
{
    AppendBE(png, quint32(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    png += body;
    AppendBE(png, Crc32(body));
}

// A complete PNG of w x h black pixels, 8 bits, grey (colour type 0) or RGB
// (2). All its scan lines are zero bytes (filter 0 included), so the
// compressed stream is one literal zero and then copies of the byte before:
// a few kilobytes unpack to hundreds of megabytes.
QByteArray ZeroPng(quint32 w, quint32 h, int colourType)
{
    const quint64 channels = colourType == 2 ? 3 : 1;
    const quint64 raw = quint64(h) * (1 + w * channels);
    TBitWriter d;
    d.Bits(1, 1);    // last block
    d.Bits(1, 2);    // fixed codes
    d.Code(0x30, 8); // literal 0
    quint64 left = raw - 1;
    for (; left >= 258; left -= 258) {
        d.Code(0xC5, 8); // length 258
        d.Code(0, 5);    // distance 1
    }
    static const int base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    if (left >= 3) {
        int i = 27;
        while (base[i] > int(left))
            --i;
        const int sym = 257 + i;
        if (sym < 280)
            d.Code(quint32(sym - 256), 7);
        else
            d.Code(quint32(0xC0 + sym - 280), 8);
        d.Bits(quint32(int(left) - base[i]), extra[i]);
        d.Code(0, 5);
    } else {
        for (; left > 0; --left)
            d.Code(0x30, 8);
    }
    d.Code(0, 7); // end of block
    QByteArray z("\x78\x01", 2);
    z += d.Bytes;
    AppendBE(z, quint32((raw % 65521) << 16 | 1)); // Adler-32 of zeros

    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    AppendBE(ihdr, w);
    AppendBE(ihdr, h);
    ihdr.append(char(8));
    ihdr.append(char(colourType));
    ihdr.append(QByteArray(3, '\0'));
    AppendChunk(png, "IHDR", ihdr);
    AppendChunk(png, "IDAT", z);
    AppendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

// The writer above makes pictures the program's reader takes as they are.
TEST_F(EditShowTest, ZeroPngReadsBack)
{
    const QString path = Dir.filePath(QStringLiteral("small.png"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(path, ZeroPng(300, 7, 2).toStdString()));
    const QImage img(path);
    ASSERT_EQ(img.size(), QSize(300, 7));
    EXPECT_EQ(img.pixelColor(299, 6), QColor(Qt::black));
}

// "Anfangswert" picks the picture shown, at once, in edit mode too.
TEST_F(EditShowTest, PictureStartValueShowsAtOnce)
{
    const QString red = SavePng("red.png", Qt::red);
    const QString blue = SavePng("blue.png", Qt::blue);
    auto *pic = New<TDWPicture>("TDWPicture");
    ASSERT_NE(pic, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditPage());
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(pic));
    TypeInto(Row<TEEEIntFeld>(QStringLiteral("Anzahl Bilder"))->Field, QStringLiteral("2"));
    TypeInto(Row<TEEEBildDatei>(QStringLiteral("Bilddatei (=1)"))->Field, red);
    TypeInto(Row<TEEEBildDatei>(QStringLiteral("Bilddatei (=2)"))->Field, blue);
    // The small pictures are drawn at their own size in the top left corner.
    QWidget *panel = pic->PicturePanel;
    const QPoint spot(20, 20);
    EXPECT_EQ(ShownAt(panel, spot), QColor(Qt::red));

    TypeInto(Row<TEEERealFeld>(QStringLiteral("Anfangswert"))->Field, QStringLiteral("2"));
    EXPECT_EQ(ShownAt(panel, spot), QColor(Qt::blue));
    TypeInto(Row<TEEERealFeld>(QStringLiteral("Anfangswert"))->Field, QStringLiteral("0,5"));
    EXPECT_EQ(ShownAt(panel, spot), QColor(Qt::red));
}

// The background page's colour and picture show on the edit overlay at once.
TEST_F(EditShowTest, SheetBackgroundShowsOnTheOverlayAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(EditPage());
    QTest::mouseClick(MainForm->ButtonHintergrund, Qt::LeftButton);
    ASSERT_EQ(TPropertyEditor::CurrentPage(), TSheetBckgnd::EditorListing);
    ASSERT_TRUE(TPropertyEditor::Panel()->isVisible());
    QWidget *overlay = CurrentSheet->EditPanel;
    ASSERT_TRUE(overlay->isVisible());
    // A point between the grid lines.
    const QPoint spot(10, 10);
    TypeInto(Row<TEEEFarbe>(QStringLiteral("Farbe"))->Field, QStringLiteral("$00C0FFC0"));
    EXPECT_EQ(ShownAt(overlay, spot), QColor(0xC0, 0xFF, 0xC0));

    // A picture in its original size covers the top left corner.
    const QString blue = SavePng("blue.png", Qt::blue);
    TypeInto(Row<TEEEBildDatei>(QStringLiteral("Bilddatei"))->Field, blue);
    QComboBox *mode = Row<TEEEAuswahlbox>(QStringLiteral("Bildmodus"))->Box;
    ASSERT_NO_FATAL_FAILURE(Pick(mode, pmOrig));
    ASSERT_EQ(CurrentSheet->Background.PicMode, pmOrig);
    EXPECT_EQ(ShownAt(overlay, spot), QColor(Qt::blue));
    EXPECT_EQ(ShownAt(overlay, QPoint(50, 50)), QColor(0xC0, 0xFF, 0xC0));

    // Stretched to 100 x 100.
    ASSERT_NO_FATAL_FAILURE(Pick(mode, pmStretch));
    ASSERT_EQ(CurrentSheet->Background.PicMode, pmStretch);
    auto *size = Row<TEEEIntPaar>(QStringLiteral("Abmaße"));
    TypeInto(size->Field1, QStringLiteral("100"));
    TypeInto(size->Field2, QStringLiteral("100"));
    EXPECT_EQ(ShownAt(overlay, QPoint(50, 50)), QColor(Qt::blue));
    EXPECT_EQ(ShownAt(overlay, QPoint(110, 50)), QColor(0xC0, 0xFF, 0xC0));
}

// The captions a page gives its rows are shown whole, also those a page sets
// on a row after adding it (numbered rows, the chart's X input).
TEST_F(EditShowTest, RowCaptionsAreShownWhole)
{
    auto *xy = New<TDWElement>("TDWXYChart");
    auto *rec = New<TDWElement>("TDWFileRec");
    ASSERT_TRUE(xy && rec);
    rec->SetTop(xy->height() + 20);
    ASSERT_NO_FATAL_FAILURE(EditPage());
    const auto expectWhole = [](const char *page) {
        int seen = 0;
        for (TEEEintrag *entry : TPropertyEditor::CurrentPage()->Entries) {
            // Descriptions wrap their text in a fixed box.
            if (!entry->isVisible() || dynamic_cast<TEEEBeschreibung *>(entry))
                continue;
            for (QLabel *l : entry->findChildren<QLabel *>()) {
                if (!l->isVisible() || l->text().isEmpty())
                    continue;
                ++seen;
                EXPECT_GE(l->width(), l->fontMetrics().horizontalAdvance(l->text()))
                    << page << ": " << l->text().toStdString();
            }
        }
        EXPECT_GT(seen, 10) << page;
    };

    ASSERT_NO_FATAL_FAILURE(ClickInstrument(xy));
    EXPECT_NE(Row<TEEEEingang>(QStringLiteral("Eingang X")), nullptr);
    expectWhole("xy chart");

    ASSERT_NO_FATAL_FAILURE(ClickInstrument(rec));
    TypeInto(Row<TEEEIntFeld>(QStringLiteral("Anzahl Kanäle"))->Field, QStringLiteral("3"));
    EXPECT_NE(Row<TEEEEingang>(QStringLiteral("Eingang Spalte 2")), nullptr);
    EXPECT_NE(Row<TEEEEingang>(QStringLiteral("Eingang Spalte 3")), nullptr);
    expectWhole("file recorder");
    SaveShot(TPropertyEditor::Panel(), QStringLiteral("page_file_recorder"));
}

// The arrow keys move the selected instrument; its page shows the new place.
TEST_F(EditShowTest, ArrowKeysShowTheNewPlaceOnThePage)
{
    auto *led = New<TDWElement>("TDWled");
    ASSERT_NE(led, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditPage());
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(led));
    auto *pos = Row<TEEEIntPaar>(QStringLiteral("Position"));
    ASSERT_NE(pos, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), CurrentSheet);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(led->GetLeft(), 10);
    EXPECT_EQ(led->GetTop(), 20);
    EXPECT_EQ(pos->Field1->text(), QStringLiteral("10"));
    EXPECT_EQ(pos->Field2->text(), QStringLiteral("20"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(pos->Field1->text(), QStringLiteral("0"));
}

namespace
{

// The ring around the selected instrument's handle lies 3 pixels around
// the instrument's bounds and is painted there.
void ExpectRingAround(TDWElement *e, const QImage &screen)
{
    auto *h = qobject_cast<TEditComp *>(e->EditComp);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->geometry(), e->geometry());
    TSelectionFrame *ring = TEditPanel::SelectionFrame(h);
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    EXPECT_EQ(ring->geometry(), e->geometry().adjusted(-3, -3, 3, 3));
    const QColor c = ColorToQColor(clSelectionFrame);
    const QRect r = e->geometry().adjusted(-2, -2, 2, 2);
    for (const QPoint p :
         {r.topLeft(), r.bottomRight(), QPoint(r.left(), r.bottom()), QPoint(r.right(), r.top())})
        EXPECT_EQ(screen.pixelColor(h->parentWidget()->mapTo(MainForm, p)), c)
            << p.x() << "," << p.y();
}

} // namespace

// The bar graph grows and shrinks with its labels and turns with its
// orientation; the ring and the page follow at once.
TEST_F(EditShowTest, BarGraphRingAndPageFollowItsSize)
{
    auto *bar = New<TDWBargraph>("TDWBargraph");
    ASSERT_NE(bar, nullptr);
    bar->SetLeft(40);
    bar->SetTop(40);
    ASSERT_NO_FATAL_FAILURE(EditPage());
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(bar));
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"Skalenbeschriftung zeigen",
         [] { Tick(Row<TEEEAuswahlFeld>(QStringLiteral("Skalenbeschriftung"))->Check); }},
        {"Quelle zeigen", [] { Tick(Row<TEEEEingangUAuswahl>(QStringLiteral("Eingang"))->Check); }},
        {"horizontal", [] { Pick(Row<TEEEAuswahlbox>(QStringLiteral("Ausrichtung"))->Box, 0); }},
        {"Quelle verbergen",
         [] { Tick(Row<TEEEEingangUAuswahl>(QStringLiteral("Eingang"))->Check); }},
        {"Name zeigen", [] { Tick(Row<TEEEZeichenUAuswahl>(QStringLiteral("Name"))->Check); }},
        {"vertikal", [] { Pick(Row<TEEEAuswahlbox>(QStringLiteral("Ausrichtung"))->Box, 1); }},
    };
    for (const auto &[what, change] : changes) {
        SCOPED_TRACE(what);
        const QSize before = bar->size();
        change();
        EXPECT_NE(bar->size(), before);
        ExpectRingAround(bar, Screen());
        auto *size = Row<TEEEIntPaar>(QStringLiteral("Abmaße"));
        EXPECT_EQ(size->Field1->text(), QString::number(bar->width()));
        EXPECT_EQ(size->Field2->text(), QString::number(bar->height()));
    }
}

// The analog display grows by its name line; its page shows the new height.
TEST_F(EditShowTest, AnalogDisplayPageShowsItsNewSize)
{
    auto *ad = New<TDWAnalogDisp>("TDWAnalogDisp");
    ASSERT_NE(ad, nullptr);
    ad->SetLeft(40);
    ad->SetTop(40);
    ASSERT_NO_FATAL_FAILURE(EditPage());
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(ad));
    auto *size = Row<TEEEIntPaar>(QStringLiteral("Abmaße"));
    ASSERT_NE(size, nullptr);
    const int before = ad->height();
    ASSERT_EQ(size->Field2->text(), QString::number(before));
    Tick(Row<TEEEZeichenUAuswahl>(QStringLiteral("Name"))->Check);
    EXPECT_GT(ad->height(), before);
    EXPECT_EQ(size->Field2->text(), QString::number(ad->height()));
    ExpectRingAround(ad, Screen());
    Tick(Row<TEEEZeichenUAuswahl>(QStringLiteral("Name"))->Check);
    EXPECT_EQ(ad->height(), before);
    EXPECT_EQ(size->Field2->text(), QString::number(before));
}

// A 36-megapixel picture shows; a file that unpacks to gigabytes and a file
// that is no picture are refused and their rows say so in red.
TEST_F(EditShowTest, LargePictureShowsRefusedFilesAreMarked)
{
    const QString photo = Dir.filePath(QStringLiteral("photo.png"));
    const QString bomb = Dir.filePath(QStringLiteral("bomb.png"));
    const QString junk = Dir.filePath(QStringLiteral("junk.png"));
    ASSERT_NO_FATAL_FAILURE(WriteFile(photo, ZeroPng(6000, 6000, 2).toStdString()));
    ASSERT_NO_FATAL_FAILURE(WriteFile(bomb, ZeroPng(20000, 20000, 0).toStdString()));
    ASSERT_NO_FATAL_FAILURE(WriteFile(junk, "no picture at all"));

    auto *pic = New<TDWPicture>("TDWPicture");
    ASSERT_NE(pic, nullptr);
    ASSERT_NO_FATAL_FAILURE(EditPage());
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(pic));
    TypeInto(Row<TEEEIntFeld>(QStringLiteral("Anzahl Bilder"))->Field, QStringLiteral("3"));
    const QPoint mid(pic->width() / 2, pic->height() / 2);
    // Without a picture the panel is grey; the photo is black.
    EXPECT_EQ(ShownAt(pic, mid), QColor(0x80, 0x80, 0x80));
    auto *row1 = Row<TEEEBildDatei>(QStringLiteral("Bilddatei (=1)"));
    TypeInto(row1->Field, photo);
    EXPECT_EQ(pic->Pictures[0].Picture().size(), QSize(6000, 6000));
    EXPECT_EQ(ShownAt(pic, mid), QColor(Qt::black));

    const auto redShown = [](QWidget *w) {
        const QImage screen = Screen();
        const QRect r(w->mapTo(MainForm, QPoint(0, 0)), w->size());
        int red = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = screen.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    EXPECT_EQ(redShown(row1), 0);
    EXPECT_TRUE(row1->Field->toolTip().isEmpty());

    for (const auto &[file, row] : {std::pair{bomb, QStringLiteral("Bilddatei (=2)")},
                                    {junk, QStringLiteral("Bilddatei (=3)")}}) {
        SCOPED_TRACE(row.toStdString());
        auto *r = Row<TEEEBildDatei>(row);
        TypeInto(r->Field, file);
        EXPECT_GT(redShown(r->Field), 10);
        EXPECT_GT(redShown(r->Label), 10);
        EXPECT_FALSE(r->Field->toolTip().isEmpty());
    }
    EXPECT_TRUE(pic->Pictures[1].Empty());
    EXPECT_TRUE(pic->Pictures[2].Empty());
    // The tips say why: too large is not the same as unreadable.
    EXPECT_NE(Row<TEEEBildDatei>(QStringLiteral("Bilddatei (=2)"))->Field->toolTip(),
              Row<TEEEBildDatei>(QStringLiteral("Bilddatei (=3)"))->Field->toolTip());
    // Shown again, the page still marks them.
    ASSERT_NO_FATAL_FAILURE(ClickInstrument(pic));
    SaveShot(MainForm, QStringLiteral("picture_refused_files"));
    EXPECT_GT(redShown(Row<TEEEBildDatei>(QStringLiteral("Bilddatei (=2)"))->Field), 10);
    EXPECT_EQ(redShown(Row<TEEEBildDatei>(QStringLiteral("Bilddatei (=1)"))->Field), 0);
}

namespace
{

// Where a caption drew its text: the pixels of the inner area that the
// caption changed to a dark colour (the text is black, the plate light).
QRect InkOfCaption(const QImage &before, const QImage &after, const QRect &inner)
{
    QRect ink;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QColor a = after.pixelColor(x, y);
            if (a != before.pixelColor(x, y) && a.lightness() < 100)
                ink |= QRect(x, y, 1, 1);
        }
    return ink;
}

} // namespace

// The bitmap slider's and switch's names read whole in every language: the
// text is not cut at the edges of their pictures, and the switch's name is
// not drawn across the blue of its lever.
TEST_F(EditShowTest, BitmapCaptionsAreReadable)
{
    const QString shots = ShotDir();
    for (const char *lang : {"de", "en", "zh"}) {
        SCOPED_TRACE(lang);
        ASSERT_TRUE(TLanguage::SetLanguage(lang));
        auto *slider = New<TDWBmpSlider>("TDWBmpSlider");
        auto *sw = New<TDWBmpSwitch>("TDWBmpSwitch");
        ASSERT_TRUE(slider && sw);
        slider->SetLeft(40);
        slider->SetTop(40);
        sw->SetLeft(160);
        sw->SetTop(40);
        ASSERT_NO_FATAL_FAILURE(EditPage());
        ClickTab(tabRun);
        const QImage plain = Screen();
        ASSERT_NO_FATAL_FAILURE(EditPage());
        for (TDWElement *e : {static_cast<TDWElement *>(slider), static_cast<TDWElement *>(sw)}) {
            ASSERT_NO_FATAL_FAILURE(ClickInstrument(e));
            Tick(FirstRow<TEEEZeichenUAuswahl>()->Check); // the name's "show" box
        }
        ASSERT_TRUE(slider->ShowDenom && sw->ShowDenom);
        ClickTab(tabRun);
        const QImage named = Screen();
        if (!shots.isEmpty()) {
            const QRect both(slider->mapTo(MainForm, QPoint(-20, -20)), QSize(260, 280));
            named.copy(both).save(
                QStringLiteral("%1/bitmap_captions_%2.png").arg(shots, QString::fromLatin1(lang)));
        }
        for (TDWBmpElement *e :
             {static_cast<TDWBmpElement *>(slider), static_cast<TDWBmpElement *>(sw)}) {
            SCOPED_TRACE(e->Denom);
            const QRect inner(e->Overlay->mapTo(MainForm, QPoint(0, 0)), e->Overlay->size());
            const QRect ink = InkOfCaption(plain, named, inner);
            ASSERT_FALSE(ink.isEmpty());
            // Not cut: the text keeps off the edges of the pictures.
            EXPECT_TRUE(inner.adjusted(1, 1, -1, -1).contains(ink))
                << "text " << ink.x() - inner.x() << ".." << ink.right() - inner.x() << " of "
                << inner.width();
            // Nothing of the picture's blue shows between the letters.
            int blue = 0;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                for (int x = ink.left(); x <= ink.right(); ++x) {
                    const QColor c = named.pixelColor(x, y);
                    blue += c.blue() - c.red() > 60;
                }
            EXPECT_EQ(blue, 0);
        }
        ASSERT_NO_FATAL_FAILURE(EditPage());
        delete slider;
        delete sw;
    }
    TLanguage::SetLanguage("de");
}

// Every caption of every page and sub-page reads whole in each language:
// as wide as its text, and neither under a control of its row nor past the
// row's end.
TEST_F(EditShowTest, EveryCaptionHasRoomInEveryLanguage)
{
    for (const char *lang : {"de", "en", "zh"}) {
        SCOPED_TRACE(lang);
        ASSERT_TRUE(TLanguage::SetLanguage(lang));
        std::vector<TEEListing *> pages;
        for (int i = 1; i <= TPropertyEditor::EEListCount(); ++i) {
            pages.push_back(TPropertyEditor::EEListItem(i));
            for (TEEListing *sub : pages.back()->SubPages)
                pages.push_back(sub);
        }
        int seen = 0;
        for (TEEListing *page : pages)
            for (TEEEintrag *entry : page->Entries) {
                if (dynamic_cast<TEEEBeschreibung *>(entry))
                    continue;
                const auto children = entry->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
                for (QWidget *w : children) {
                    auto *l = qobject_cast<QLabel *>(w);
                    if (!l || l->text().isEmpty())
                        continue;
                    ++seen;
                    const std::string text = l->text().toStdString();
                    const QRect need(l->pos(), QSize(l->fontMetrics().horizontalAdvance(l->text()),
                                                     l->height()));
                    EXPECT_GE(l->width(), need.width()) << text;
                    EXPECT_LE(need.right(), EntryWidth) << text;
                    for (QWidget *other : children) {
                        if (other != l && !qobject_cast<QLabel *>(other)) {
                            EXPECT_FALSE(other->geometry().intersects(need))
                                << text << " under " << other->metaObject()->className();
                        }
                    }
                }
            }
        EXPECT_GT(seen, 400);
    }
    TLanguage::SetLanguage("de");
}
