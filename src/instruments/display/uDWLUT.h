#pragma once
// The lookup table: loads a two-column table of numbers from a text file and
// makes it callable, under its own name, as a one-argument function in any
// instrument's input ("kennlinie(#3)"). The result is the y value of the
// point at or below x, or the value interpolated between the two neighbouring
// points; outside the table the end values hold.
//
// Threads: the table is loaded on the GUI thread only (input compilation,
// opening the value sub-page). Lookup runs inside evaluations on receiving,
// timer and chart threads under the hub's receive lock. The loaded table is
// an immutable snapshot behind an atomic shared pointer, and the
// interpolation flag is atomic, so a reload on the GUI thread never changes
// what an evaluation in flight reads.

#include "elements/uDWControls.h"
#include "elements/uDynaFunctionManager.h"
#include "expression/uDynaFunctions.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class TFLSet;
class TEEListing;

// One loaded table: x strictly ascending when it is used for lookups.
struct TLutTable {
    std::vector<double> X;
    std::vector<double> Y;
};

// The value of `table` at x: step (the point at or below x, with a tolerance
// of 1e-8) or linear interpolation; end values outside the table; NaN for a
// NaN argument or an empty table.
[[nodiscard]] double LutLookup(const TLutTable &table, double x, bool interpolate);

// Reads a table file's bytes: lines of "x y" (one blank or TAB between; ","
// or "." as decimal separator), up to the first empty line. LF, CR LF and CR
// line ends read alike. False on a line that is not two numbers.
[[nodiscard]] bool ParseLutText(std::string_view text, TLutTable &out);

class TDWLUT : public TDWElement, public TLookupTableApi
{
    Q_OBJECT
public:
    explicit TDWLUT(QWidget *owner);
    ~TDWLUT() override;

    QLabel *IconImage = nullptr;
    QLabel *NameLabel = nullptr;
    QLabel *FileLabel = nullptr;

    bool ShowDenom = true;
    std::string FileName;
    std::string StatusText;
    bool Valid = false;

    // Lookup-table operations of input compilation.
    bool PrepareLUT() override;
    TDynaFunctionDefins *LutFunction() override { return &FLutFunction; }

    // Loads the file into the table; false (with the status text) when it
    // cannot be used.
    bool LoadLUTFile();
    // The x values ascend strictly (sets the status text).
    bool CheckAscending();
    // The function value; any thread, under the receive lock.
    double Lookup(double x) const;

    // The table as last loaded.
    std::vector<double> XValues() const;
    std::vector<double> YValues() const;

    void NameChanged() override;
    void PanelResize(QWidget *sender) override;
    void ShowCompileState() override;
    TEEListing *GetEditorListing() override;

    // Key accessors.
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b) { SetNameFlag(ShowDenom, b); }
    std::string GetFileName() const { return FileName; }
    void SetFileName(const std::string &s);
    bool GetInterpolate() const { return FInterpolate.load(); }
    void SetInterpolate(bool b) { FInterpolate.store(b); }
    // The value sub-page's caption; loads and checks the file first, so the
    // page always shows what the file holds now.
    std::string GetTableCaption();

    // Class level.
    static constexpr const char *ClassName = "TDWLUT";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

private:
    void UpdateFileLabel();
    void SetTable(TLutTable t);

    std::atomic<bool> FInterpolate{false};
    std::atomic<std::shared_ptr<const TLutTable>> FTable;
    TDynaFunctionDefins FLutFunction;
};
