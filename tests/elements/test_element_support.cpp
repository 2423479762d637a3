/*
 * Registers the two test instruments under real class names from the fixed order, each with a file
 * set made of the shared base keys followed by its own keys, and then sets up sheet and element
 * file sets, the refresh list and the hub hooks. EnsureTestClasses does this once per process, so
 * every test sees the same registry. SheetFixture::SetUp calls it before making a fresh sheet
 * host; TearDown frees the sheets and readers and resets the shared state that tests change: the
 * terminal's connected flag, the compile-state option and the edit-mode hooks.
 */
#include "test_element_support.h"

#include "expression/uInterpreter.h"
#include "files/uFileObject.h"

// Filled by the class's InitFileSet; null until that has run.
TFLSet *TTestInstrument::ClassFileSet = nullptr;
TFLSet *TTestSender::ClassFileSet = nullptr;

namespace
{

// The keys every instrument shares, in the usual order.
template <class C> void DeclareBaseKeys()
{
    // The declaration order here is the order of the lines in a written section; GetterOf<C> and
    // SetterOf<C> bind the base accessors for class C.
    TFLEBool::Create("disabled", GetterOf<C>(&TDWElement::GetDisabled),
                     SetterOf<C>(&TDWElement::SetDisabled));
    TFLEString::Create("denom", GetterOf<C>(&TDWElement::GetDenom),
                       SetterOf<C>(&TDWElement::SetDenom));
    TFLEIntXY::Create("position", GetterOf<C>(&TDWElement::GetLeft),
                      SetterOf<C>(&TDWElement::SetLeft), GetterOf<C>(&TDWElement::GetTop),
                      SetterOf<C>(&TDWElement::SetTop));
    TFLEIntXY::Create("size", GetterOf<C>(&TDWElement::GetWidth),
                      SetterOf<C>(&TDWElement::SetWidth), GetterOf<C>(&TDWElement::GetHeight),
                      SetterOf<C>(&TDWElement::SetHeight));
    TFLEString::Create("source", GetterOf<C>(&TDWElement::GetSource),
                       SetterOf<C>(&TDWElement::SetSource));
    TFLEColor::Create("bckGndColor", GetterOf<C>(&TDWElement::GetBckGndColor),
                      SetterOf<C>(&TDWElement::SetBckGndColor));
    TFLEColor::Create("frameColor", GetterOf<C>(&TDWElement::GetFrameColor),
                      SetterOf<C>(&TDWElement::SetFrameColor));
    TFLEInteger::Create("framewidth", GetterOf<C>(&TDWElement::GetFrameWidth),
                        SetterOf<C>(&TDWElement::SetFrameWidth));
    TFLEReal::Create("init", GetterOf<C>(&TDWElement::GetInitValue),
                     SetterOf<C>(&TDWElement::SetInitValue));
}

} // namespace

void EnsureTestClasses()
{
    // Classes and file sets stay registered for the rest of the process, so later calls return at
    // once.
    static bool done = false;
    if (done)
        return;
    done = true;

    InitExpressionEngine();

    TDWElementClass instr;
    instr.Name = "TDWNumericDisp";
    instr.Construct = [](QWidget *owner) { return new TTestInstrument(owner); };
    instr.InitFileSet = [] {
        // The set's factory makes new elements through ElemCreate, so a loaded section becomes an
        // element on the current sheet.
        TTestInstrument::ClassFileSet = TFLSet::Create("DWTESTINSTR", [] {
            return static_cast<TFileObject *>(ElemCreate(*FindElementClass("TDWNumericDisp")));
        });
        DeclareBaseKeys<TTestInstrument>();
        TFLEReal::Create("level", GetterOf<TTestInstrument>(&TTestInstrument::GetLevel),
                         SetterOf<TTestInstrument>(&TTestInstrument::SetLevel));
        TFLEBool::Create("hideInRun", GetterOf<TTestInstrument>(&TDWElement::GetHiddenInRun),
                         SetterOf<TTestInstrument>(&TDWElement::SetHiddenInRun));
        return TTestInstrument::ClassFileSet;
    };

    TDWElementClass sender;
    sender.Name = "TDWAnalogDisp";
    sender.Construct = [](QWidget *owner) { return new TTestSender(owner); };
    sender.InitFileSet = [] {
        // Same pattern for the sender, whose own key is showAnim from TDWAnimElement.
        TTestSender::ClassFileSet = TFLSet::Create("DWTESTSENDER", [] {
            return static_cast<TFileObject *>(ElemCreate(*FindElementClass("TDWAnalogDisp")));
        });
        DeclareBaseKeys<TTestSender>();
        TFLEBool::Create("showAnim", GetterOf<TTestSender>(&TDWAnimElement::GetShowAnim),
                         SetterOf<TTestSender>(&TDWAnimElement::SetShowAnim));
        return TTestSender::ClassFileSet;
    };

    // Registered out of order on purpose: the registry keeps the fixed order.
    EXPECT_TRUE(RegisterElementClass(instr));
    EXPECT_TRUE(RegisterElementClass(sender));
    TSheet::InitFileSet();
    TDWElement::InitFileSets();
    TDWElement::CreateRefreshList();
    TDynaFunctionManager::RegisterHubHooks();
}

void SheetFixture::SetUp()
{
    EnsureTestClasses();
    // Each test gets a new sheet host and starts with the terminal disconnected.
    Host = NewSheetHost();
    Terminal.Connected = false;
}

void SheetFixture::TearDown()
{
    FreeSheetsAndReaders(Host);
    Terminal.Connected = false;
    // Restores the option and clears every edit-mode hook, since tests change both.
    TDWElement::CompileStateOption = true;
    EditModeHooks = {};
}
