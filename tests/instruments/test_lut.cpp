// The lookup table: the lookup itself (steps, interpolation, the tolerance
// at table points, end values), reading table files, the status texts, and
// the table called from an in/out element's input over UDP on loopback.

#include "instrument_test_support.h"
#include "test_files.h"

#include "elements/uDynaFunctionManager.h"
#include "files/uPaths.h"
#include "instruments/display/uDWInOut.h"
#include "instruments/display/uDWLUT.h"

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <sys/stat.h>

namespace
{

// Table with x 0, 10.5, 20 and y 0, 100, 400. Without interpolation it steps; with interpolation
// it is linear between points.
const TLutTable Example{{0, 10.5, 20}, {0, 100, 400}};

struct LookupCase {
    double x;
    bool interpolate;
    double y;
};

// Without interpolation a value takes the y of the highest table x not above it, so 10 gives 0 and
// 15 gives 100. Values outside the table take the first or last y. 10.5 - 1e-9 gives 100, so a
// value just below a table x counts as that point. With interpolation, 5.25 lies halfway from 0 to
// 10.5 and gives 50, and 15.25 lies halfway from 10.5 to 20 and gives 100 + 0.5 * 300 = 250.
TEST(LutLookup, StepsInterpolationAndEnds)
{
    const LookupCase cases[] = {
        {-5, false, 0},    {0, false, 0},
        {10, false, 0},    {10.5, false, 100},
        {15, false, 100},  {25, false, 400},
        {20, false, 400},  {10.5 - 1e-9, false, 100},
        {5.25, true, 50},  {15.25, true, 250},
        {-5, true, 0},     {25, true, 400},
        {10.5, true, 100}, {10.5 - 1e-9, true, 100},
    };
    for (const LookupCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " interpolate=" << c.interpolate);
        EXPECT_NEAR(LutLookup(Example, c.x, c.interpolate), c.y, 1e-9);
    }
    // A one-point table returns its only y for every x, even ±1e300.
    const TLutTable single{{3}, {7}};
    for (double x : {-1e300, 0.0, 3.0, 1e300})
        EXPECT_EQ(LutLookup(single, x, true), 7);
    // NaN input or an empty table gives NaN, while infinities clamp to the end values like any
    // out-of-range x.
    EXPECT_TRUE(std::isnan(LutLookup(Example, std::nan(""), false)));
    EXPECT_TRUE(std::isnan(LutLookup(Example, std::nan(""), true)));
    EXPECT_TRUE(std::isnan(LutLookup(TLutTable{}, 1, false)));
    EXPECT_EQ(LutLookup(Example, INFINITY, true), 400);
    EXPECT_EQ(LutLookup(Example, -INFINITY, true), 0);
}

// Each line is x, one blank or tab, then y. A comma is read as the decimal point, and LF, CR LF or
// a lone CR all end a line. Reading stops at the first empty line, so a leading empty line gives
// an empty but accepted table. Every rejected text leaves X and Y empty, even when earlier lines
// were good.
TEST(LutFile, Lines)
{
    struct Case {
        const char *text;
        bool ok;
        std::vector<double> x, y;
    };
    const Case cases[] = {
        {"0 0\n10,5 100\n20 400\n", true, {0, 10.5, 20}, {0, 100, 400}},
        {"0\t0\r\n10.5\t100\r\n20 400", true, {0, 10.5, 20}, {0, 100, 400}},
        {"1 2\r3 4\r", true, {1, 3}, {2, 4}},
        {"1 2\n3 4\n\n5 6\n", true, {1, 3}, {2, 4}},         // stops at the empty line
        {"1 2\r\n3 4\r\n\r\n5 6\r\n", true, {1, 3}, {2, 4}}, // also with CR LF
        {"", true, {}, {}},
        {"\n1 2\n", true, {}, {}},
        {"1;2\n", false, {}, {}},
        {"1 2\nabc 3\n", false, {}, {}},
        {"1 2\n3\n", false, {}, {}},
        {"1  2\n", false, {}, {}}, // y is everything after the first blank
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        TLutTable t;
        EXPECT_EQ(ParseLutText(c.text, t), c.ok);
        EXPECT_EQ(t.X, c.x);
        EXPECT_EQ(t.Y, c.y);
    }
}

// Fixture that points ProjectDir at a fresh temporary folder, so bare table file names written
// there are found. TearDown puts the saved ProjectDir back for later tests.
class Lut : public InstrumentFixture
{
protected:
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        ASSERT_TRUE(Dir.isValid());
        // The old project folder is kept so TearDown can restore it.
        SavedDir = ProjectDir;
        ProjectDir = WithTrailingSlash(Dir.path().toStdString());
    }
    void TearDown() override
    {
        ProjectDir = SavedDir;
        InstrumentFixture::TearDown();
    }
    // Writes the table text into the temporary folder, then creates a table instrument with the
    // given name and points it at the file by its bare name.
    TDWLUT *AddTable(const std::string &name, const std::string &file, const std::string &text)
    {
        WriteFile(Dir.filePath(QString::fromStdString(file)), text);
        auto *t = Make<TDWLUT>("TDWLUT");
        t->SetDenom(name);
        t->SetFileName(file);
        return t;
    }

    QTemporaryDir Dir;
    std::string SavedDir;
};

// One status text per outcome: no file name, file not opened, unparsable or empty content, x
// values not strictly ascending (equal values fail too), and success. Only the good file makes
// PrepareLUT return true.
TEST_F(Lut, StatusTexts)
{
    struct Case {
        const char *file; // nullptr: no file name; "missing": not written
        const char *text;
        const char *status;
        bool valid;
    };
    const Case cases[] = {
        {nullptr, "", "Keine Datei angegeben!", false},
        {"missing", "", "Fehler beim Öffnen der Datei.", false},
        {"bad.txt", "1;2\n", "Fehler beim Laden der Datei", false},
        {"empty.txt", "", "Fehler beim Laden der Datei", false},
        {"equal.txt", "1 1\n1 2\n", "Fehler: Indexwerte müssen aufsteigend sein.", false},
        {"down.txt", "2 1\n1 2\n", "Fehler: Indexwerte müssen aufsteigend sein.", false},
        {"good.txt", "0 0\n10,5 100\n20 400\n", "Anforderungen erfüllt.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        auto *t = Make<TDWLUT>("TDWLUT");
        // The "missing" file is deliberately not written, so opening it fails.
        if (c.file && std::string(c.file) != "missing")
            WriteFile(Dir.filePath(c.file), c.text);
        // The name is padded with blanks, yet the good case still loads, so leading and trailing
        // blanks are ignored.
        if (c.file)
            t->SetFileName(std::string("  ") + c.file + " ");
        EXPECT_EQ(t->PrepareLUT(), c.valid);
        EXPECT_EQ(t->StatusText, c.status);
        // The value page's caption reads the file again and never claims a
        // usable table for an unusable one.
        EXPECT_EQ(t->GetTableCaption(), std::string("Wertetabelle: ") + c.status);
    }
}

TEST_F(Lut, ADeviceAFifoOrAFolderIsNotRead)
{
    // Each would hold up the compile: /dev/zero never ends, a FIFO that
    // nobody writes blocks the open.
    ASSERT_EQ(::mkfifo(Dir.filePath("table.fifo").toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder"));
    // All three are rejected with the open-error text, before any read could block or run without
    // end.
    for (const std::string name : {"/dev/zero", "table.fifo", "folder"}) {
        SCOPED_TRACE(name);
        auto *t = Make<TDWLUT>("TDWLUT");
        t->SetFileName(name);
        EXPECT_FALSE(t->PrepareLUT());
        EXPECT_EQ(t->StatusText, "Fehler beim Öffnen der Datei.");
    }
}

// The caption reads the file afresh. After the first content failed, rewriting the file makes the
// caption report success and XValues and YValues give the new points without another PrepareLUT.
TEST_F(Lut, CaptionReadsTheFileAgain)
{
    TDWLUT *t = AddTable("k", "k.txt", "1 1\n1 2\n");
    EXPECT_FALSE(t->PrepareLUT());
    WriteFile(Dir.filePath("k.txt"), "1 1\n2 4\n");
    EXPECT_EQ(t->GetTableCaption(), "Wertetabelle: Anforderungen erfüllt.");
    EXPECT_EQ(t->XValues(), (std::vector<double>{1, 2}));
    EXPECT_EQ(t->YValues(), (std::vector<double>{1, 4}));
}

// Table names are compared without regard to case, so "Kennlinie" and "kennlinie" clash and
// neither is registered. The disabled table and the invalid one are also left out, so only "kurve"
// becomes a function.
TEST_F(Lut, RegistrationAndClashes)
{
    TDWLUT *a = AddTable("Kennlinie", "a.txt", "0 0\n1 1\n");
    TDWLUT *b = AddTable("kennlinie", "b.txt", "0 0\n1 2\n");
    TDWLUT *c = AddTable("kurve", "c.txt", "0 0\n1 3\n");
    TDWLUT *off = AddTable("aus", "d.txt", "0 0\n1 4\n");
    off->SetDisabled(true);
    TDWLUT *bad = AddTable("falsch", "e.txt", "1 1\n1 2\n");
    // Compiling registers the usable tables in DynaFunctionList.
    TDynaFunctionManager::CompileAndInit();
    ASSERT_EQ(DynaFunctionList.size(), 1u);
    EXPECT_EQ(DynaFunctionList[0]->Name, "kurve");
    EXPECT_FALSE(a->CompiledOk);
    EXPECT_FALSE(b->CompiledOk);
    EXPECT_TRUE(c->CompiledOk);
    EXPECT_FALSE(bad->Valid);
    EXPECT_EQ(off->StatusText, ""); // a disabled table is not read

    // Compile-state marks: red for the clashing and the bad one, green for
    // the usable one, silver when disabled.
    for (TDWLUT *t : {a, b, c, off, bad})
        t->ShowCompileState();
    // Each mark is the pen colour of the instrument's frame shape after ShowCompileState.
    EXPECT_EQ(a->FrameShape->PenColor(), clCompileError);
    EXPECT_EQ(bad->FrameShape->PenColor(), clCompileError);
    EXPECT_EQ(c->FrameShape->PenColor(), clCompiledOk);
    EXPECT_EQ(off->FrameShape->PenColor(), clCompileNone);

    // An input that calls a table that is not registered does not compile.
    auto *io = Make<TDWInOut>("TDWInOut");
    // kennlinie lost its registration in the clash, so this input cannot compile, while io2 calls
    // the registered kurve.
    io->SetSource("kennlinie(#3)");
    io->SetOutSource("#4");
    auto *io2 = Make<TDWInOut>("TDWInOut");
    io2->SetSource("kurve(#3)");
    io2->SetOutSource("#5");
    // Compiled again so that the new in/out elements are checked against the registered tables.
    TDynaFunctionManager::CompileAndInit();
    EXPECT_FALSE(io->CompiledOk);
    EXPECT_TRUE(io2->CompiledOk);
}

// Deleting the table removes its function from the list, leaving no entry behind.
TEST_F(Lut, DeletedTableLeavesTheFunctionList)
{
    TDWLUT *t = AddTable("weg", "w.txt", "0 0\n");
    TDynaFunctionManager::CompileAndInit();
    ASSERT_EQ(DynaFunctionList.size(), 1u);
    delete t;
    EXPECT_TRUE(DynaFunctionList.empty());
}

// The example table through in/out elements: input kennlinie(#3), output #4.
TEST_F(Lut, CalledFromAnInputOverUdp)
{
    // Both tables read the same file; step looks values up without interpolation and lin with it.
    TDWLUT *step = AddTable("kennlinie", "kennlinie.txt", "0 0\n10,5 100\n20 400\n");
    TDWLUT *lin = AddTable("linear", "kennlinie.txt", "0 0\n10,5 100\n20 400\n");
    lin->SetInterpolate(true);
    auto *io = Make<TDWInOut>("TDWInOut");
    io->SetSource("kennlinie(#3)");
    io->SetOutSource("#4");
    auto *io2 = Make<TDWInOut>("TDWInOut");
    io2->SetSource("linear(#5)");
    io2->SetOutSource("#6");

    UdpPeer peer;
    // A free loopback UDP port for the program, reached by peer, which sends input frames and
    // collects the output frames.
    const int localPort = FreeLoopbackPort(SOCK_DGRAM);
    ASSERT_GT(localPort, 0);
    CompileAndConnectUdp(&peer, localPort);
    ASSERT_TRUE(step->CompiledOk && lin->CompiledOk && io->CompiledOk && io2->CompiledOk);

    // Frames are "#" channel, "F", value and ";", and a comma is read as the decimal point.
    // Through step, -5 and 10 give 0 and 10,5 gives 100. Through lin, 15,25 gives 100 + (4.75 /
    // 9.5) * 300 = 250.
    const std::pair<const char *, const char *> cases[] = {
        {"#3F-5;", "#4F0;"},    {"#3F10;", "#4F0;"},   {"#3F10,5;", "#4F100;"},
        {"#3F15;", "#4F100;"},  {"#3F25;", "#4F400;"}, {"#5F15,25;", "#6F250;"},
        {"#5F5.25;", "#6F50;"},
    };
    for (const auto &[in, out] : cases) {
        SCOPED_TRACE(in);
        // Cleared before each send, so the front entry is this case's reply.
        peer.Got.clear();
        ASSERT_TRUE(peer.SendTo(localPort, in));
        // Polls until Drain has collected at least one reply; the ASSERT after it stops the case
        // if none came in time.
        EXPECT_TRUE(WaitUntil([&] {
            peer.Drain();
            return !peer.Got.empty();
        }));
        ASSERT_FALSE(peer.Got.empty());
        EXPECT_EQ(peer.Got.front(), out);
    }
}

} // namespace
