#pragma once
// Test instruments and a sheet fixture shared by the instrument, sheet and
// compilation tests.

#include "test_sheets.h"
#include "test_wait.h"

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uDynaFunctionManager.h"
#include "elements/uSheet.h"
#include "expression/uDynaFunctions.h"
#include "files/uFileSet.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

// A plain instrument with a configurable input kind that remembers what its
// refresh drew and what reached it.
class TTestInstrument : public TDWElement
{
public:
    static TFLSet *ClassFileSet;

    explicit TTestInstrument(QWidget *owner, int kind = ikExpression) : TDWElement(owner)
    {
        TypeNumber = 2;
        TypeName = "DWTestInstr";
        InputKind = kind;
        FileSet = ClassFileSet;
        resize(100, 40);
        InstallResizeHandler();
        CreateEditComp();
        WantsRefresh = true;
        Refresh();
    }

    // Class key.
    double Level = 0;
    double GetLevel() const { return Level; }
    void SetLevel(double v) { Level = v; }

    std::atomic<double> Shown{0};
    std::string ShownText;
    int Refreshes = 0;
    std::vector<int> AsyncParams;
    int StreamStarts = 0;
    int StreamStops = 0;
    int Resizes = 0;

    void Refresh() override
    {
        TDWElement::Refresh();
        ++Refreshes;
        if (NumberReceived.load())
            Shown = GetValue();
        else
            ShownText = GetStringValue();
    }
    void HandleAsyncEvent(int param) override { AsyncParams.push_back(param); }
    void StreamStart() override { ++StreamStarts; }
    void StreamStop() override { ++StreamStops; }
    void PanelResize(QWidget *) override { ++Resizes; }
};

// A sending instrument (second registered class).
class TTestSender : public TDWAnimElement
{
public:
    static TFLSet *ClassFileSet;
    explicit TTestSender(QWidget *owner) : TDWAnimElement(owner)
    {
        TypeNumber = 6;
        TypeName = "DWTestSender";
        InputKind = ikOutputChannel;
        FileSet = ClassFileSet;
        resize(60, 30);
    }
};

// A lookup table: valid unless told otherwise; its function returns x * Factor.
class TTestTable : public TDWElement, public TLookupTableApi
{
public:
    explicit TTestTable(QWidget *owner, const std::string &name, bool valid = true)
        : TDWElement(owner), Valid(valid)
    {
        TypeNumber = LookupTableTypeNumber;
        TypeName = "DWLUT";
        InputKind = ikNone;
        Denom = name;
        Function.Evaluator = [this](double x) { return x * Factor; };
    }
    ~TTestTable() override
    {
        auto &list = DynaFunctionList;
        list.erase(std::remove(list.begin(), list.end(), &Function), list.end());
    }
    bool PrepareLUT() override
    {
        ++Prepared;
        return Valid;
    }
    TDynaFunctionDefins *LutFunction() override { return &Function; }

    bool Valid;
    double Factor = 10;
    int Prepared = 0;
    TDynaFunctionDefins Function;
};

// Registers the test classes, declares their sections and the sheet
// section, and connects the hub to the compiler; once per process.
void EnsureTestClasses();

// Each test gets a host with one fresh first sheet; every sheet goes at the
// end.
class SheetFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<QWidget> Host;
};

// Runs posted events until `done` or about 10 s have passed.
template <class F> bool WaitFor(F done)
{
    return WaitUntil(done, 10000);
}
