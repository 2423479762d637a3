// The property entries whose value comes from a dialog or a list, the rows
// that open sub-pages and the value viewer.

#include "core/uNumText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uRibbonButton.h"

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <QTableWidget>

namespace
{

// The colour as the text IntToHex8Str makes of it; the colour field shows this text and FieldDone
// reads it back with StrToIntChk.
QString HexText(TColor c)
{
    return QString::fromStdString(IntToHex8Str(c));
}

// The working directory at the moment of the call; the shared dialogs below take it only once, at
// their first use.
std::string CurrentDir()
{
    return QDir::currentPath().toStdString();
}

// Only the swatch shows clDefault as black; the font kept in FontDialog still holds clDefault, so
// storing it unchanged writes clDefault back, not black.
TColor ShownFontColor(const TDWFont &f)
{
    return f.Color == clDefault ? clBlack : f.Color;
}

} // namespace

// ---------------------------------------------------------------------------
// TEEEFarbe

TEEEFarbe::TEEEFarbe()
{
    // Fixed places in the row: label from x 10, field from 140 to 230, swatch from 235 to 327.
    // Both a swatch click and the arrow open the colour dialog.
    Label = MakeLabel(10, 10, 130, 20, QString());
    Field = MakeField(140, 7, 90, 20, QStringLiteral("Farbe"));
    Swatch = new TEESwatch(this);
    Swatch->setGeometry(235, 7, 92, 28);
    Arrow = MakeArrowButton();
    Field->OnEditDone = [this] { FieldDone(); };
    Swatch->OnClick = [this] { PickColor(); };
    QObject::connect(Arrow, &TRibbonButton::clicked, this, [this] { PickColor(); });
}

// TakeNext hands back an entry to reuse, or null. A reused entry keeps the getter and setter it
// was made with; only the caption is shown again.
TEEEFarbe *TEEEFarbe::Add(const QString &caption, TGetter<TColor> get, TSetter<TColor> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEEFarbe>();
    if (!e) {
        e = new TEEEFarbe();
        e->Get = std::move(get);
        e->Set = std::move(set);
    }
    e->ShowCaption(e->Label, caption);
    return e;
}

// The lambda also puts the value into ColorDialog, so the dialog opens on the colour the
// instrument has.
void TEEEFarbe::LoadValue(TFileObject *obj)
{
    LoadInto(obj, Get, [this](TColor c) {
        Field->setText(HexText(c));
        Swatch->SetFill(c);
        ColorDialog.Color = c;
    });
}

// Text that does not parse changes nothing: no value is stored, and swatch and dialog keep the old
// colour while the typed text stays in the field.
void TEEEFarbe::FieldDone()
{
    bool ok = false;
    const int v = StrToIntChk(Field->text().toStdString(), ok);
    if (!ok)
        return; // the text stays
    // The parsed int is taken bit for bit as the colour, in the same form HexText writes.
    const auto c = static_cast<TColor>(v);
    Swatch->SetFill(c);
    ColorDialog.Color = c;
    StoreBound(Set, c);
}

// A cancelled dialog leaves field, swatch and stored value as they were. The dialog starts from
// ColorDialog.Color, which LoadValue and FieldDone keep in step with the field.
void TEEEFarbe::PickColor()
{
    if (!Dialogs().ExecuteColor(this, ColorDialog))
        return;
    const TColor c = ColorDialog.Color;
    Swatch->SetFill(c);
    Field->setText(HexText(c));
    StoreBound(Set, c);
}

// ---------------------------------------------------------------------------
// TEEEFont

TEEEFont::TEEEFont()
{
    // Name field from 140 to 230, size field from 235 to 270, swatch from 275 to 327. The swatch
    // opens the colour dialog, the arrow the font dialog.
    Label = MakeLabel(10, 10, 130, 20, QString());
    NameField = MakeField(140, 7, 90, 20, QStringLiteral("Schriftart"));
    SizeField = MakeField(235, 7, 35, 20, QStringLiteral("Größe"));
    Swatch = new TEESwatch(this);
    Swatch->setGeometry(275, 7, 52, 28);
    Arrow = MakeArrowButton();
    NameField->OnEditDone = [this] { FieldDone(); };
    SizeField->OnEditDone = [this] { FieldDone(); };
    Swatch->OnClick = [this] { PickColor(); };
    QObject::connect(Arrow, &TRibbonButton::clicked, this, [this] { PickFont(); });
}

// As with the colour entry, a reused entry keeps its first getter and setter.
TEEEFont *TEEEFont::Add(const QString &caption, TGetter<TDWFont> get, TSetter<TDWFont> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEEFont>();
    if (!e) {
        e = new TEEEFont();
        e->Get = std::move(get);
        e->Set = std::move(set);
    }
    e->ShowCaption(e->Label, caption);
    return e;
}

// FontDialog.Font keeps the whole loaded font, so FieldDone and PickColor change one part and
// store the rest unchanged.
void TEEEFont::LoadValue(TFileObject *obj)
{
    LoadInto(obj, Get, [this](const TDWFont &f) {
        NameField->setText(QString::fromStdString(f.Name));
        SizeField->setText(QString::number(f.Size));
        Swatch->SetFill(ShownFontColor(f));
        FontDialog.Font = f;
    });
}

// The name is stored exactly as typed, even empty; only PickFont puts "default" in place of an
// empty name.
void TEEEFont::FieldDone()
{
    // The font loaded or applied last takes the typed name and size.
    TDWFont &font = FontDialog.Font;
    font.Name = NameField->text().toStdString();
    bool ok = false;
    // Example: "12" sets size 12, "0" or "-3" set 9, "abc" leaves the size as it was and puts the
    // old number back into the field; in every case the font is stored.
    const int size = StrToIntStrict(SizeField->text().toStdString(), ok);
    if (ok)
        font.Size = size < 1 ? 9 : size;
    else
        SizeField->setText(QString::number(font.Size));
    StoreBound(Set, font);
}

// A cancelled font dialog changes nothing.
void TEEEFont::PickFont()
{
    if (!Dialogs().ExecuteFont(this, FontDialog))
        return;
    TDWFont &font = FontDialog.Font;
    // An empty name from the dialog is stored as "default", so the field never stays blank after a
    // pick.
    if (font.Name.empty())
        font.Name = "default";
    Swatch->SetFill(ShownFontColor(font));
    NameField->setText(QString::fromStdString(font.Name));
    SizeField->setText(QString::number(font.Size));
    StoreBound(Set, font);
}

// Only the colour of the kept font changes; name and size go back with it, as they were last
// loaded or applied.
void TEEEFont::PickColor()
{
    if (!Dialogs().ExecuteColor(this, ColorDialog))
        return;
    const TColor c = ColorDialog.Color;
    Swatch->SetFill(c);
    FontDialog.Font.Color = c;
    StoreBound(Set, FontDialog.Font);
}

// ---------------------------------------------------------------------------
// File names

TEEEFileNameEntry::TEEEFileNameEntry()
{
    // One wide field from 140 to 327, then the arrow, which opens the file dialog.
    Label = MakeLabel(10, 10, 130, 20, QString());
    Field = MakeField(140, 7, 187, 20, QStringLiteral("Farbe"));
    Arrow = MakeArrowButton();
    Field->OnEditDone = [this] { FieldDone(); };
    QObject::connect(Arrow, &TRibbonButton::clicked, this, [this] { PickFile(); });
}

// Getter and setter are bound only when `created` is true, so a reused entry keeps its first
// binding, as in the Add methods of the other entries.
void TEEEFileNameEntry::Bind(const QString &caption, TGetter<std::string> get,
                             TSetter<std::string> set, bool created)
{
    if (created) {
        Get = std::move(get);
        Set = std::move(set);
    }
    ShowCaption(Label, caption);
}

void TEEEFileNameEntry::LoadValue(TFileObject *obj)
{
    LoadInto(obj, Get, [this](const std::string &file) {
        CurrentFile = file;
        Field->setText(QString::fromStdString(CurrentFile));
    });
}

// Typed text is stored as it stands; only a pick from the dialog goes through EditorRelativePath.
void TEEEFileNameEntry::FieldDone()
{
    CurrentFile = Field->text().toStdString();
    StoreBound(Set, CurrentFile);
}

// The dialog starts in the project directory when EditorProjectDir gives one, else in its last
// InitialDir. The chosen path is stored relative through EditorRelativePath.
void TEEEFileNameEntry::PickFile()
{
    TFileDialogData &dlg = FileDialog();
    const std::string projectDir = EditorProjectDir();
    if (!projectDir.empty())
        dlg.InitialDir = projectDir;
    if (!Dialogs().ExecuteFile(this, dlg))
        return;
    CurrentFile = EditorRelativePath(dlg.FileName);
    Field->setText(QString::fromStdString(CurrentFile));
    StoreBound(Set, CurrentFile);
}

// A save dialog, starting in the working directory the entry had when it was built.
TEEEDateiauswahl::TEEEDateiauswahl()
{
    SaveDialog.Save = true;
    SaveDialog.InitialDir = CurrentDir();
}

// The title is set again on each Add, whether the entry is new or reused.
TEEEDateiauswahl *TEEEDateiauswahl::Add(const QString &caption, TGetter<std::string> get,
                                        TSetter<std::string> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEEDateiauswahl>();
    const bool created = !e;
    if (created)
        e = new TEEEDateiauswahl();
    e->Bind(caption, std::move(get), std::move(set), created);
    e->SaveDialog.Title = EditorText("upropertyeditor.seefilename");
    return e;
}

// One dialog for all of these entries, built at the first call. Its InitialDir therefore starts as
// the working directory at that moment, and whatever later calls set in it stays for every entry.
TFileDialogData &TEEEDateiOeffnen::SharedDialog()
{
    static TFileDialogData dlg = [] {
        TFileDialogData d;
        d.InitialDir = CurrentDir();
        d.MustExist = true;
        d.Title = EditorText("upropertyeditor.seefileopentitle");
        return d;
    }();
    return dlg;
}

TEEEDateiOeffnen *TEEEDateiOeffnen::Add(const QString &caption, TGetter<std::string> get,
                                        TSetter<std::string> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEEDateiOeffnen>();
    const bool created = !e;
    if (created)
        e = new TEEEDateiOeffnen();
    e->Bind(caption, std::move(get), std::move(set), created);
    // The title is set again on each Add, on the shared dialog of all these entries.
    SharedDialog().Title = EditorText("upropertyeditor.seefileopentitle");
    return e;
}

// Built at the first call, like the open dialog, but without a title; Add sets the title and the
// filter each time.
TFileDialogData &TEEEBildDatei::SharedDialog()
{
    static TFileDialogData dlg = [] {
        TFileDialogData d;
        d.InitialDir = CurrentDir();
        d.MustExist = true;
        return d;
    }();
    return dlg;
}

TEEEBildDatei *TEEEBildDatei::Add(const QString &caption, TGetter<std::string> get,
                                  TSetter<std::string> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEEBildDatei>();
    const bool created = !e;
    if (created)
        e = new TEEEBildDatei();
    e->Bind(caption, std::move(get), std::move(set), created);
    TFileDialogData &dlg = SharedDialog();
    dlg.Title = EditorText("upropertyeditor.seepicfiletitle");
    // The translated caption and the picture patterns joined with bars into one filter text.
    dlg.Filter =
        EditorText("upropertyeditor.seebildformate") + QStringLiteral("|*.png;*.bmp;*.jpg;*.jpeg|");
    return e;
}

// ---------------------------------------------------------------------------
// TEEEAuswahlbox

TEEEAuswahlbox::TEEEAuswahlbox()
{
    // The box is not editable, so only entries from the list can be chosen.
    Label = MakeLabel(10, 10, 130, 20, QStringLiteral("-"));
    Box = new QComboBox(this);
    Box->setEditable(false);
    Box->setGeometry(140, 6, 220, 28);
    QObject::connect(Box, &QComboBox::currentIndexChanged, this,
                     [this](int index) { SelectionChanged(index); });
}

// The list is rebuilt on each Add with signals blocked, so the rebuild stores nothing through Set.
// The old index stays if the new list is long enough; example: index 3 with two new items gives
// -1, no selection.
TEEEAuswahlbox *TEEEAuswahlbox::Add(const QString &caption, const QStringList &items,
                                    TGetter<int> get, TSetter<int> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEEAuswahlbox>();
    if (!e) {
        e = new TEEEAuswahlbox();
        e->Get = std::move(get);
        e->Set = std::move(set);
    }
    e->ShowCaption(e->Label, caption);
    const QSignalBlocker block(e->Box);
    const int selected = e->Box->currentIndex();
    e->Box->clear();
    e->Box->addItems(items);
    e->Box->setCurrentIndex(selected < e->Box->count() ? selected : -1);
    return e;
}

// An index out of range shows no selection. Signals are blocked so that loading a value does not
// store it back.
void TEEEAuswahlbox::LoadValue(TFileObject *obj)
{
    LoadInto(obj, Get, [this](int index) {
        const QSignalBlocker block(Box);
        Box->setCurrentIndex(index >= 0 && index < Box->count() ? index : -1);
    });
}

// Index -1 (cleared or empty box) stores nothing.
void TEEEAuswahlbox::SelectionChanged(int index)
{
    if (index >= 0)
        StoreBound(Set, index);
}

// ---------------------------------------------------------------------------
// TEEESubLister

TEEESubLister::TEEESubLister()
{
    Label = MakeLabel(10, 10, 130, 20, QString());
    Arrow = MakeArrowButton();
    QObject::connect(Arrow, &TRibbonButton::clicked, this, [this] { OpenSub(); });
}

TEEESubLister *TEEESubLister::Add(const QString &caption)
{
    auto *e = TPropertyEditor::TakeNext<TEEESubLister>();
    if (!e)
        e = new TEEESubLister();
    e->ShowCaption(e->Label, caption);
    return e;
}

// Without a sub-page the arrow does nothing. The row is selected before the sub-page opens for it.
void TEEESubLister::OpenSub()
{
    if (!SubPage)
        return;
    SelectIndex();
    TEESubListing::ShowSub(SubPage, RowIndex());
}

// ---------------------------------------------------------------------------
// TEEEEingColSub

TEEEEingColSub::TEEEEingColSub()
{
    Label = MakeLabel(10, 10, 130, 20, QStringLiteral("Eingang"));
    EqLabel = MakeLabel(128, 10, 8, 20, QStringLiteral("="));
    Field = MakeField(140, 7, 151, 20, QStringLiteral("Input1"));
    Swatch = new TEESwatch(this);
    Swatch->setGeometry(290, 7, 37, 28);
    Arrow = MakeArrowButton();
    // The input name is stored as typed each time editing ends; nothing checks it.
    Field->OnEditDone = [this] { StoreBound(SetInput, Field->text().toStdString()); };
    Swatch->OnClick = [this] { PickColor(); };
    QObject::connect(Arrow, &TRibbonButton::clicked, this, [this] { OpenSub(); });
}

TEEEEingColSub *TEEEEingColSub::Add(const QString &caption, TGetter<std::string> getInput,
                                    TSetter<std::string> setInput, TGetter<TColor> getColor,
                                    TSetter<TColor> setColor)
{
    auto *e = TPropertyEditor::TakeNext<TEEEEingColSub>();
    if (!e) {
        e = new TEEEEingColSub();
        e->GetInput = std::move(getInput);
        e->SetInput = std::move(setInput);
        e->GetColor = std::move(getColor);
        e->SetColor = std::move(setColor);
    }
    e->ShowCaption(e->Label, caption);
    // Every Add, new or reused, colours the row with InputRowColor.
    e->SetPanelColor(InputRowColor);
    return e;
}

// With no object nothing is loaded. SelectIndex is called again before each getter.
void TEEEEingColSub::LoadValue(TFileObject *obj)
{
    if (!obj)
        return;
    SelectIndex();
    if (GetInput)
        Field->setText(QString::fromStdString(GetInput(obj)));
    SelectIndex();
    if (GetColor)
        Swatch->SetFill(GetColor(obj));
}

// Unlike the colour entry, the dialog is not loaded from the swatch; it starts from the colour
// last picked here.
void TEEEEingColSub::PickColor()
{
    SelectIndex();
    if (!Dialogs().ExecuteColor(this, ColorDialog))
        return;
    Swatch->SetFill(ColorDialog.Color);
    StoreBound(SetColor, ColorDialog.Color);
}

void TEEEEingColSub::OpenSub()
{
    SelectIndex();
    if (SubPage)
        TEESubListing::ShowSub(SubPage, RowIndex());
}

// ---------------------------------------------------------------------------
// TEEEArrayViewer

TEEEArrayViewer::TEEEArrayViewer()
{
    // The viewer fills the page: label strip at the top, grid from y 40 down. The grid is
    // read-only, with a 80 + 290 pixel column split, and uses the window colour as its base.
    FFillsPage = true;
    Label = MakeLabel(10, 10, 130, 20, QStringLiteral("Wertetabelle"));
    Grid = new QTableWidget(this);
    Grid->setColumnCount(2);
    Grid->setColumnWidth(0, 80);
    Grid->setColumnWidth(1, 290);
    Grid->verticalHeader()->hide();
    Grid->horizontalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grid->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette pal = Grid->palette();
    pal.setColor(QPalette::Base, palette().color(QPalette::Window));
    Grid->setPalette(pal);
    // The first item of each list is the header, the rest are rows: the grid starts with four
    // indexes 0 to 3 and empty values.
    Column1 = {QStringLiteral("Index"), QStringLiteral("0"), QStringLiteral("1"),
               QStringLiteral("2"), QStringLiteral("3")};
    Column2 = {QStringLiteral("Wert"), QString(), QString(), QString(), QString()};
    FillGrid();
    // Takes the page's size if it already has a page; resizeEvent keeps the grid in step later.
    if (QWidget *page = parentWidget())
        setGeometry(page->rect());
    Grid->setGeometry(0, 40, width(), std::max(0, height() - 40));
}

// No caption is passed: the label text comes from GetCaption when a value loads.
TEEEArrayViewer *TEEEArrayViewer::Add(TGetter<std::string> getCaption,
                                      TGetter<std::vector<double>> getXValues,
                                      TGetter<std::vector<double>> getYValues)
{
    auto *e = TPropertyEditor::TakeNext<TEEEArrayViewer>();
    if (!e) {
        e = new TEEEArrayViewer();
        e->GetCaption = std::move(getCaption);
        e->GetXValues = std::move(getXValues);
        e->GetYValues = std::move(getYValues);
    }
    return e;
}

// The headers become X and Y. With no x values, one row shows a blank index and the "no values"
// text, and y is not shown. Example: x {1, 2, 3} and y {5} give rows (1, 5), (2, empty), (3,
// empty); y values beyond x are not shown.
void TEEEArrayViewer::LoadValue(TFileObject *obj)
{
    if (!obj)
        return;
    SelectIndex();
    if (GetCaption)
        Label->setText(QString::fromStdString(GetCaption(obj)));
    SelectIndex();
    const std::vector<double> x = GetXValues ? GetXValues(obj) : std::vector<double>{};
    SelectIndex();
    const std::vector<double> y = GetYValues ? GetYValues(obj) : std::vector<double>{};
    Column1 = {QStringLiteral("X")};
    Column2 = {QStringLiteral("Y")};
    if (x.empty()) {
        Column1 << QStringLiteral(" ");
        Column2 << EditorText("upropertyeditor.seekeinewerte");
    } else {
        for (std::size_t i = 0; i < x.size(); ++i) {
            Column1 << QString::fromStdString(EntryFloatText(x[i]));
            // A y list shorter than the x list leaves the rest empty.
            Column2 << (i < y.size() ? QString::fromStdString(EntryFloatText(y[i])) : QString());
        }
    }
    FillGrid();
}

// Rows = longer list minus its header; value() gives an empty string past the end. Example: lists
// of 4 and 2 items give 3 rows, the second column empty from the second row. Every cell gets a new
// item, enabled but not selectable or editable.
void TEEEArrayViewer::FillGrid()
{
    Grid->setHorizontalHeaderLabels({Column1.value(0), Column2.value(0)});
    const int rows = static_cast<int>(std::max(Column1.size(), Column2.size())) - 1;
    Grid->setRowCount(std::max(0, rows));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < 2; ++c) {
            const QStringList &col = c == 0 ? Column1 : Column2;
            auto *item = new QTableWidgetItem(col.value(r + 1));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setFlags(Qt::ItemIsEnabled);
            Grid->setItem(r, c, item);
        }
    }
}

// Keeps the grid under the 40-pixel label strip across the full width; the height never goes below
// zero.
void TEEEArrayViewer::resizeEvent(QResizeEvent *e)
{
    TEEEintrag::resizeEvent(e);
    if (Grid)
        Grid->setGeometry(0, 40, width(), std::max(0, height() - 40));
}
