/*
 * Loads a lookup table from a text file, checks it, and serves lookups to compiled expressions
 * through FLutFunction, whose evaluator calls Lookup. PrepareLUT runs at input compilation: it
 * loads the file and then checks that x strictly ascends. It sets Valid and the status text, which
 * ShowCompileState and the value sub-page read. SetTable swaps in each table as a whole new
 * snapshot, and every reader takes its own shared pointer. The free functions LutLookup and
 * ParseLutText hold the lookup and parsing rules; the instrument ties them to the file, the
 * widgets and the stored keys.
 */
#include "instruments/display/uDWLUT.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "files/uFileRead.h"
#include "files/uFileSet.h"
#include "files/uPaths.h"
#include "instruments/uInstrumentHelpers.h"

#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <limits>

TFLSet *TDWLUT::ClassFileSet = nullptr;

namespace
{

// An x within 1e-8 of a point counts as that point, both when the interval is chosen and when
// deciding whether to interpolate.
constexpr double Tolerance = 1e-8;
constexpr TColor LutGrey = 0xC0C0C0;
// A table file larger than this is not read (a table of a million points is
// about 20 MB of text).
constexpr qint64 MaxTableFileBytes = 64 * 1024 * 1024;

// "DWLUT2": a small table with a curve running through it, 24 x 20.
const QPixmap &LutIcon()
{
    // Built once on first use and shared by every instance.
    static const QPixmap pix = [] {
        QImage img(24, 20, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.fillRect(1, 1, 22, 18, QColor(255, 255, 255));
        p.setPen(QColor(64, 64, 64));
        p.drawRect(1, 1, 21, 17);
        p.setPen(QColor(160, 160, 160));
        for (int x = 6; x < 22; x += 5)
            p.drawLine(x, 2, x, 17);
        for (int y = 6; y < 18; y += 4)
            p.drawLine(2, y, 21, y);
        p.setPen(QPen(QColor(0, 0, 200), 2));
        const QPoint curve[] = {{3, 16}, {8, 14}, {13, 10}, {17, 7}, {21, 3}};
        p.drawPolyline(curve, 5);
        return QPixmap::fromImage(img);
    }();
    return pix;
}

// Trims only blanks and TABs; line breaks and other whitespace stay.
std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

QString StatusNoFile()
{
    return DWText("udwlut.snofile", "Keine Datei angegeben!");
}
QString StatusOpenError()
{
    return DWText("udwlut.sopenerror", "Fehler beim Öffnen der Datei.");
}
QString StatusLoadError()
{
    return DWText("udwlut.sloaderror", "Fehler beim Laden der Datei");
}
QString StatusNotAscending()
{
    return DWText("udwlut.snotascending", "Fehler: Indexwerte müssen aufsteigend sein.");
}
QString StatusOk()
{
    return DWText("udwlut.sok", "Anforderungen erfüllt.");
}

} // namespace

// ---- the table ----------------------------------------------------------------------------

double LutLookup(const TLutTable &t, double x, bool interpolate)
{
    // The shorter of X and Y is used, so a table with columns of different length never reads past
    // either vector.
    const std::size_t n = std::min(t.X.size(), t.Y.size());
    if (n == 0 || std::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    // The interval x falls in; a point within the tolerance takes x.
    std::size_t i;
    // The ends are handled first. An x at or beyond the last point, within the tolerance, takes
    // the last index; an x at or below the first point takes 0. So outside the table the end
    // values hold, and the search only runs strictly inside.
    if (x >= t.X[n - 1] - Tolerance)
        i = n - 1;
    else if (x <= t.X[0] + Tolerance)
        i = 0;
    else {
        // The largest i with X[i] - tol <= x; X[0] qualifies, X[n-1] does not.
        const auto first = t.X.begin();
        // With this comparison, upper_bound finds the first X[j] with x < X[j] - tol, and i is the
        // index before it. Example: X = {0, 10, 20} and x = 12; 12 < 20 first holds at j = 2, so i
        // = 1.
        const auto it = std::upper_bound(first, first + static_cast<std::ptrdiff_t>(n), x,
                                         [](double v, double xi) { return v < xi - Tolerance; });
        i = static_cast<std::size_t>(it - first) - 1;
    }
    // Step mode returns the point's own y: in the example, x = 12 gives Y[1].
    if (!interpolate)
        return t.Y[i];
    std::size_t k = i;
    // k becomes i + 1 only when X[i + 1] exceeds X[i] by more than the tolerance, so the
    // denominator below is never zero, even for an unsorted table. At a point, or past the last
    // one, the point's own y is returned.
    if (i != n - 1 && x > t.X[i] + Tolerance && x < t.X[i + 1])
        k = i + 1;
    if (k == i)
        return t.Y[i];
    // Example continued with Y = {0, 100, 300}: x = 12 gives 100 + (12 - 10) * 200 / 10 = 140.
    return t.Y[i] + (x - t.X[i]) * (t.Y[k] - t.Y[i]) / (t.X[k] - t.X[i]);
}

bool ParseLutText(std::string_view text, TLutTable &out)
{
    // out is cleared first, so reading starts from an empty table; reserve only sets a first
    // capacity of 1000 rows.
    out = {};
    out.X.reserve(1000);
    out.Y.reserve(1000);
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A line ends at CR or LF. The checks below then skip one CR and one LF, so CR LF counts
        // as one break. CR CR or LF LF leaves an empty line between them, and reading ends there.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // An empty file, or one that starts with a line break, gives zero rows and true;
        // LoadLUTFile rejects that case separately.
        if (line.empty())
            break; // reading ends at the first empty line
        pos = end;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n')
            ++pos;
        // Splits at the first blank or TAB only. The y part is everything after it, so an extra
        // blank or trailing text is up to StrToFloatChk to accept or reject.
        const std::size_t gap = line.find_first_of(" \t");
        bool okX = false;
        bool okY = false;
        double x = 0;
        double y = 0;
        if (gap != std::string_view::npos) {
            x = StrToFloatChk(line.substr(0, gap), okX);
            y = StrToFloatChk(line.substr(gap + 1), okY);
        }
        // A line without a gap, or with either number unreadable, throws away every row read so
        // far.
        if (!okX || !okY) {
            out = {};
            return false;
        }
        out.X.push_back(x);
        out.Y.push_back(y);
    }
    return true;
}

// ---- the instrument -------------------------------------------------------------------

TDWLUT::TDWLUT(QWidget *owner) : TDWElement(owner)
{
    TypeNumber = LookupTableTypeNumber;
    TypeName = "DWLUT";
    InputKind = ikNone;
    FileSet = ClassFileSet;
    WantsRefresh = false;
    Streams = true;
    resize(160, 40);
    FrameWidth = 4;
    FrameShape->SetPenWidth(FrameWidth);
    SetBckGndColor(LutGrey);
    SetFrameColor(LutGrey);
    Denom = DWText("udwlut.sdenom", "LUT").toStdString();
    // The table is an empty snapshot from the start, so Lookup never dereferences a null pointer
    // and returns NaN until a file loads.
    FTable.store(std::make_shared<const TLutTable>());
    // The evaluator captures this; the destructor takes FLutFunction out of DynaFunctionList.
    FLutFunction.Evaluator = [this](double x) { return Lookup(x); };

    IconImage = NewPlainLabel(this);
    IconImage->setObjectName(QStringLiteral("IconImage"));
    IconImage->setGeometry(0, 0, 24, 20);
    IconImage->setPixmap(LutIcon());
    NameLabel = NewPlainLabel(this);
    NameLabel->setObjectName(QStringLiteral("NameLabel"));
    NameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    FileLabel = NewPlainLabel(this);
    FileLabel->setObjectName(QStringLiteral("FileLabel"));
    // Lays out the labels once here; the resize handler installed next keeps them in step
    // afterwards.
    PanelResize(this);
    InstallResizeHandler();
    CreateEditComp();
    NameChanged();
    UpdateFileLabel();
}

TDWLUT::~TDWLUT()
{
    // The compiled function list must not keep the definition that goes now.
    std::erase(DynaFunctionList, &FLutFunction);
}

bool TDWLUT::PrepareLUT()
{
    // Valid is true only when the file loaded and its x values ascend. After a load failure the
    // check is skipped and the load's status text stays.
    Valid = LoadLUTFile();
    if (Valid)
        Valid = CheckAscending();
    return Valid;
}

bool TDWLUT::LoadLUTFile()
{
    if (FileName.empty()) {
        StatusText = StatusNoFile().toStdString();
        return false;
    }
    // Only a regular file, and never more than the bound: a device or a
    // FIFO named here must not hold up the compile.
    QByteArray bytes;
    // Relative names go through MakeAbsolutePath. Any result other than Ok, including a file over
    // the bound, reports an open error and leaves the previous table in place.
    if (ReadRegularFile(MakeAbsolutePath(FileName), bytes, MaxTableFileBytes) !=
        TFileReadResult::Ok) {
        StatusText = StatusOpenError().toStdString();
        return false;
    }
    TLutTable t;
    if (!ParseLutText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                      t)) {
        StatusText = StatusLoadError().toStdString();
        // A parse failure publishes an empty table, so lookups return NaN instead of the old data.
        SetTable({});
        return false;
    }
    if (t.X.empty()) {
        // A file without a single row is as unusable as a bad one.
        StatusText = StatusLoadError().toStdString();
        SetTable({});
        return false;
    }
    // The table is published here, before the ascending check; Valid, not the snapshot, records
    // whether the check passed.
    SetTable(std::move(t));
    return true;
}

bool TDWLUT::CheckAscending()
{
    // Checks the published snapshot, so it has to run after LoadLUTFile has stored the table.
    const std::shared_ptr<const TLutTable> t = FTable.load();
    // An empty table fails without touching the status text, which keeps whatever the load wrote.
    if (t->X.empty())
        return false;
    for (std::size_t i = 1; i < t->X.size(); ++i)
        if (!(t->X[i] > t->X[i - 1])) {
            StatusText = StatusNotAscending().toStdString();
            return false;
        }
    StatusText = StatusOk().toStdString();
    return true;
}

void TDWLUT::SetTable(TLutTable t)
{
    // Stores a fresh immutable snapshot atomically; a reader still holding the old pointer keeps
    // that table alive until it is done.
    FTable.store(std::make_shared<const TLutTable>(std::move(t)));
}

double TDWLUT::Lookup(double x) const
{
    const std::shared_ptr<const TLutTable> t = FTable.load();
    // One snapshot is loaded for the whole lookup, so a reload meanwhile cannot mix two tables;
    // the flag is read relaxed because it is an independent setting.
    return LutLookup(*t, x, FInterpolate.load(std::memory_order_relaxed));
}

std::vector<double> TDWLUT::XValues() const
{
    // Each returns a copy of one column of the current snapshot; two calls can see different
    // snapshots if a reload happens between them.
    return FTable.load()->X;
}

std::vector<double> TDWLUT::YValues() const
{
    return FTable.load()->Y;
}

std::string TDWLUT::GetTableCaption()
{
    // Reloads the file each time the caption is asked for, which also replaces the table that
    // lookups use; Valid is left unchanged.
    if (LoadLUTFile())
        CheckAscending();
    return DWText("udwlut.svaluetable", "Wertetabelle").toStdString() + ": " + StatusText;
}

void TDWLUT::NameChanged()
{
    NameLabel->setText(ShowDenom ? QStr(Denom) : QString());
}

void TDWLUT::PanelResize(QWidget *)
{
    // The name sits right of the 24-pixel icon on the first row; the file name takes the second
    // row from x 3.
    const int w = std::max(0, width() - 3);
    NameLabel->setGeometry(28, 0, w, 20);
    FileLabel->setGeometry(3, 20, w, 20);
    UpdateFileLabel();
}

void TDWLUT::UpdateFileLabel()
{
    const QString text = QStr(FileName);
    FileLabel->setText(text);
    // Measured in the label's font against its current width, so the geometry has to be set first,
    // as PanelResize does before calling this.
    const int textWidth = QFontMetrics(FileLabel->font()).horizontalAdvance(text);
    // A long path shows its end, where the file name is.
    FileLabel->setAlignment((textWidth > FileLabel->width() ? Qt::AlignRight : Qt::AlignLeft) |
                            Qt::AlignVCenter);
}

void TDWLUT::ShowCompileState()
{
    TColor c;
    // Grey when disabled or unnamed. Otherwise the frame shows an error unless both the table
    // check and the input compile succeeded.
    if (Disabled || Denom.empty())
        c = clCompileNone;
    else
        c = Valid && CompiledOk ? clCompiledOk : clCompileError;
    FrameShape->SetPenColor(c);
}

void TDWLUT::SetFileName(const std::string &s)
{
    // Blanks and TABs around the name are dropped. The file is not read here, only at compile time
    // or when the caption is asked for.
    FileName = std::string(TrimBlanks(s));
    UpdateFileLabel();
    SyncEditComp();
    // The selection-frame hook is optional and called only when set.
    if (EditModeHooks.UpdateSelectionFrames)
        EditModeHooks.UpdateSelectionFrames();
}

TEEListing *TDWLUT::GetEditorListing()
{
    return ClassPage(ClassName);
}

TFLSet *TDWLUT::InitFileSet()
{
    using C = TDWLUT;
    ClassFileSet = TFLSet::Create("DWLUT", ElementFactory(ClassName));
    KeyDisabled<C>();
    KeyDenom<C>();
    TFLEBool::Create("showDenom", GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    KeyPosition<C>();
    KeySize<C>();
    TFLEString::Create("filename", GetterOf<C>(&C::GetFileName), SetterOf<C>(&C::SetFileName));
    TFLEBool::Create("interpolate", GetterOf<C>(&C::GetInterpolate),
                     SetterOf<C>(&C::SetInterpolate));
    KeyHideInRun<C>();
    return ClassFileSet;
}

void TDWLUT::InitEditorListing()
{
    using C = TDWLUT;
    if (!BeginClassPage(ClassName))
        return;
    // The page is fetched before any rows are added, so the value sub-page can be attached to it
    // at the end.
    TEEListing *page = ClassPage(ClassName);
    AddTitleRow(DWText("udwlut.sluttitel", "Lookup-Tabelle"));
    TEEELinie::Add();
    TEEEZeichenUAuswahl *name =
        AddNameRow(GetterOf<C>(&C::GetShowDenom), SetterOf<C>(&C::SetShowDenom));
    if (name)
        name->SetPanelColor(0xA5F5FA);
    AddPlaceRows();
    TEEEDateiOeffnen::Add(DWText("udwlut.slutfile", "Tabellendatei"), GetterOf<C>(&C::GetFileName),
                          SetterOf<C>(&C::SetFileName));
    // The sub-lister row is added here, but its sub-page is filled only after the description,
    // below.
    TEEESubLister *values = TEEESubLister::Add(DWText("udwlut.slutvalues", "Tabellenwerte"));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwlut.slutinterpol", "Zwischenwerte"),
                         DWText("udwlut.slutinterpolcheck", "linear interpolieren"),
                         GetterOf<C>(&C::GetInterpolate), SetterOf<C>(&C::SetInterpolate));
    TEEELinie::Add();
    TEEEAuswahlFeld::Add(DWText("udwlut.shideinrun", "Beim Ausführen"),
                         DWText("udwlut.shideinruncheck", "ausblenden"),
                         GetterOf<C>(&TDWElement::GetHiddenInRun),
                         SetterOf<C>(&TDWElement::SetHiddenInRun));
    TEEELinie::Add();
    TEEEBeschreibung::Add(
        320,
        DWText("udwlut.slutdescr",
               "Lookup-Tabelle. Die verwendete Tabelle wird über ihren Dateinamen und Pfad "
               "angegeben. Die Tabelle muss zwei Spalten beinhalten, welche über ein Leerzeichen "
               "oder TAB getrennt sind. Die X-Werte stehen in der ersten Spalte und müssen "
               "aufsteigend sortiert sein. Die Lookup-Tabelle stellt selbst kein "
               "Recheninstrument dar, sondern kann über ihren Namen, welcher als Funktion "
               "verfügbar gemacht wird, aus einem beliebigen Instrument heraus aufgerufen "
               "werden. Als Funktionsargument wird der X-Wert übergeben, das Funktionsergebnis "
               "ist dann der entsprechende Y-Wert. Ist die Option \"Zwischenwerte linear "
               "interpolieren\" deaktiviert, so werden die X-Werte auf den nächst kleineren "
               "vorhandenen Tabellenwert abgerundet."));
    TEEELinie::Add();

    if (page) {
        // Reuses the page's first sub-page when there is one; otherwise BeginSubPage gets nullptr.
        TEESubListing *sub = page->SubPages.empty() ? nullptr : page->SubPages[0];
        values->SubPage = TEESubListing::BeginSubPage(sub, page, page);
        // The caption and both columns are read through getters, so the viewer shows whatever
        // snapshot is current when it reads them.
        TEEEArrayViewer::Add(GetterOf<C>(&C::GetTableCaption), GetterOf<C>(&C::XValues),
                             GetterOf<C>(&C::YValues));
        TEESubListing::EndSub();
    }
    EndClassPage(ClassName);
}

void TDWLUT::Register()
{
    RegisterInstrumentClass<TDWLUT>();
}
