/*
 * Compiles each instrument's input and hands values received by the hub to the compiled
 * instruments. CompileAndInit clears the hub's readers and writers and the memory functions, then
 * registers the valid lookup tables as functions before any input is lexed. After that it compiles
 * every instrument of every sheet and rebuilds the refresh list. The lexer, parser and interpreter
 * take their input and output through static pointers that each step sets just before its call and
 * resets after it. Lookup tables pass through AddCandidate into two static lists, which
 * FinishLookupTables turns into registered functions or failed compiles and then empties.
 */
#include "elements/uDynaFunctionManager.h"
#include "files/uPaths.h"

#include "core/uHubHooks.h"
#include "core/uLossFlags.h"
#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uManyShown.h"
#include "elements/uSheet.h"
#include "expression/uDynaFunctions.h"
#include "expression/uInterpreter.h"
#include "expression/uLexer.h"
#include "expression/uMemFunctions.h"
#include "expression/uParser.h"

#include <algorithm>
#include <cstddef>

// Tables offered so far whose names clash with no other; LutClashes holds every table taken out by
// a clash.
std::vector<TDWElement *> TDynaFunctionManager::LutCandidates;
std::vector<TDWElement *> TDynaFunctionManager::LutClashes;

namespace
{

// Only A–Z are changed; every other byte, non-ASCII ones included, stays as it is, so names are
// compared case-blind for ASCII letters only.
std::string AsciiLower(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The table listed first clashes with the offered one when its name begins
// with the offered name, case ignored.
bool Clashes(const TDWElement *listed, const std::string &offeredLower)
{
    const std::string listedLower = AsciiLower(listed->Denom);
    // Listed "Temp2" and offered "temp" clash, since the first four characters match; listed "Te"
    // and offered "temp" do not, because the two-character substring differs from "temp".
    return listedLower.compare(0, offeredLower.size(), offeredLower) == 0;
}

bool IsPlainChannel(const TDWElement *e)
{
    // True when the input is a lone channel reference: one token naming exactly one channel.
    return e->Tokens.size() == 1 && e->InputChannels.Count == 1;
}

bool ValidChannel(int ch)
{
    return ch >= 0 && ch < ChannelCount;
}

// Channel numbers outside 0..ChannelCount-1 are skipped, so the element reads only its valid
// channels.
void RegisterReaders(TDWElement *e)
{
    for (int i = 0; i < e->InputChannels.Count; ++i)
        if (ValidChannel(e->InputChannels[i]))
            Terminal.AddReader(e->InputChannels[i], e);
}

void ClearCompiledInput(TDWElement *e)
{
    e->Program.clear();
    // ClearTokens works on whatever LexTokens points to, so the pointer is aimed at this element
    // and nulled afterwards to keep later lexer calls off its tokens.
    TLexer::LexTokens = &e->Tokens;
    TLexer::ClearTokens();
    TLexer::LexTokens = nullptr;
    e->InputChannels.Clear();
}

} // namespace

void TDynaFunctionManager::CompileAndInit()
{
    // While connected, the hub is using the readers, writers and memory functions that the steps
    // below would clear.
    if (Terminal.Connected.load())
        return;
    LossFlags.Reset();
    Terminal.ClearReaders();
    Terminal.ClearWriters();
    TMemFunction::FreeAll();
    RegisterLookupTables();
    for (TSheet *sheet : SheetList) {
        // The loop runs over a copy, so a change to the sheet's list during a compile cannot
        // invalidate it.
        const std::vector<TDWElement *> list = sheet->Elements;
        for (TDWElement *e : list)
            CompileElement(e);
    }
    TDWElement::BuildRefreshList();
    TMemFunction::ResetAll();
}

void TDynaFunctionManager::CompileElement(TDWElement *e)
{
    e->BeforeCompile();
    if (e->InputKind == ikNone)
        return;
    if (e->Disabled) {
        // A disabled instrument keeps no compile results: its old tokens may
        // refer to memory functions that were just freed.
        ClearCompiledInput(e);
        e->CompiledOk = false;
        e->SourceEmpty = false;
        e->OutputChannel = 0;
        e->ComplexInput = false;
        return;
    }

    e->OutputChannel = 0;
    ClearCompiledInput(e);
    TLexer::LexTokens = &e->Tokens;
    TLexer::LexInputChannels = &e->InputChannels;
    TLexer::LexSource = e->Source;
    TLexer::Tokenize();
    TLexer::LexTokens = nullptr;
    TLexer::LexInputChannels = nullptr;
    // A failed lex leaves CompiledOk false, and every case below then skips parsing and
    // registration.
    e->CompiledOk = TLexer::LexDone;
    e->SourceEmpty = TLexer::LexEmpty;

    auto parse = [e] {
        e->Program.clear();
        TParser::ParseTokens = &e->Tokens;
        TParser::ParseProgram = &e->Program;
        TParser::Parse();
        TParser::ParseTokens = nullptr;
        TParser::ParseProgram = nullptr;
        e->CompiledOk = TParser::ParseOk;
    };

    switch (e->InputKind) {
    case ikExpression:
        e->Program.clear();
        if (e->CompiledOk)
            parse();
        if (e->CompiledOk && e->RegisterChannels)
            RegisterReaders(e);
        break;
    case ikChannelText:
        // An input such as a single channel number passes only if it is that one channel and the
        // channel lies within range.
        if (e->CompiledOk)
            e->CompiledOk = IsPlainChannel(e) && ValidChannel(e->InputChannels[0]);
        if (e->CompiledOk && e->RegisterChannels)
            Terminal.AddReader(e->InputChannels[0], e);
        break;
    case ikExpressionText:
        if (e->CompiledOk) {
            parse();
            if (e->CompiledOk) {
                if (e->RegisterChannels)
                    RegisterReaders(e);
                // Decides PassString: only an input that is one plain channel receives the
                // channel's text.
                e->ComplexInput = !IsPlainChannel(e);
            }
        }
        break;
    case ikOutputChannel:
        if (e->CompiledOk)
            e->CompiledOk = IsPlainChannel(e) && ValidChannel(e->InputChannels[0]);
        if (e->CompiledOk) {
            e->OutputChannel = e->InputChannels[0];
            Terminal.AddWriter(e->OutputChannel, e);
        }
        // The channel was taken as an output, not an input; with the list empty, PassString's
        // count check turns this element away.
        e->InputChannels.Clear();
        break;
    default:
        break;
    }
}

void TDynaFunctionManager::Calculate(TDWElement *element)
{
    if (!element->CompiledOk)
        return;
    if (element->InputKind != ikExpression && element->InputKind != ikExpressionText)
        return;
    TInterpreter::CalcProgram = &element->Program;
    // The element's current value is given to the interpreter before it runs, and the result goes
    // back to the element.
    TInterpreter::CalcAns = element->GetValue();
    TInterpreter::Interprete();
    element->ReceiveValue(TInterpreter::CalcResult);
}

void TDynaFunctionManager::PassString(TDWElement *element)
{
    if (!element->CompiledOk)
        return;
    const bool plain = element->InputKind == ikChannelText ||
                       (element->InputKind == ikExpressionText && !element->ComplexInput);
    // The count check guards the index below for an input kind that compiled without channels.
    if (!plain || element->InputChannels.Count < 1)
        return;
    const int ch = element->InputChannels[0];
    if (!ValidChannel(ch))
        return;
    element->ReceiveString(Terminal.Channels[ch].Text);
}

void TDynaFunctionManager::SetHiddenElementsVisible(bool visible)
{
    // Only those that change; in steps, as a large sheet is shown. A later
    // call made in one of the passes between the steps has the last word:
    // this one then stops.
    static unsigned calls = 0;
    const unsigned call = ++calls;
    std::vector<QPointer<QWidget>> change;
    for (TSheet *sheet : SheetList)
        for (TDWElement *e : sheet->Elements)
            if (!e->Embedded && (e->HiddenInRun || e->Disabled) && e->isHidden() == visible)
                change.emplace_back(e);
    if (change.empty())
        return;
    const auto step = [&change, visible, call] {
        (void)SetVisibleInSteps(change, visible, [call] { return call == calls; });
    };
    // With the updates of the shown sheets held, each then repainted once:
    // otherwise Qt checks each instrument hidden, or shown and asking for
    // its repaint, against every instrument stacked above it. A show's
    // requests come after the step (Qt posts them): ShowMany holds until
    // they have found the updates held.
    if (visible)
        TSheet::ShowMany(step);
    else
        TSheet::ChangeMany(step);
}

void TDynaFunctionManager::RegisterLookupTables()
{
    ClearDynaFunctions();
    LutCandidates.clear();
    LutClashes.clear();
    for (TSheet *sheet : SheetList) {
        const std::vector<TDWElement *> list = sheet->Elements;
        for (TDWElement *e : list) {
            if (e->TypeNumber != LookupTableTypeNumber || e->Disabled)
                continue;
            auto *table = dynamic_cast<TLookupTableApi *>(e);
            if (table && table->PrepareLUT())
                AddCandidate(e);
        }
    }
    FinishLookupTables();
}

void TDynaFunctionManager::AddCandidate(TDWElement *table)
{
    const std::string name = AsciiLower(table->Denom);
    // A name clashing with a table already excluded is excluded too. Offering "Temp" after "TempB"
    // moves both to LutClashes, but offering "TempB" after "Temp" does not clash, because only a
    // listed name that begins with the offered one counts.
    for (const TDWElement *t : LutClashes)
        if (Clashes(t, name)) {
            LutClashes.push_back(table);
            return;
        }
    for (auto it = LutCandidates.begin(); it != LutCandidates.end(); ++it)
        if (Clashes(*it, name)) {
            LutClashes.push_back(*it);
            // The loop returns right after the erase, so the invalidated iterator is never used.
            LutCandidates.erase(it);
            LutClashes.push_back(table);
            return;
        }
    LutCandidates.push_back(table);
}

void TDynaFunctionManager::FinishLookupTables()
{
    for (TDWElement *t : LutCandidates) {
        auto *table = dynamic_cast<TLookupTableApi *>(t);
        TDynaFunctionDefins *def = table ? table->LutFunction() : nullptr;
        if (!def) {
            t->CompiledOk = false;
            continue;
        }
        // The registered name is the lowercased denomination cut to MaxFunctionNameChars (20)
        // characters.
        def->Name = FirstChars(AsciiLower(t->Denom), MaxFunctionNameChars);
        AddDynaFunction(def);
        t->CompiledOk = true;
    }
    // A clashing table gets no function, so it is marked as not compiled.
    for (TDWElement *t : LutClashes)
        t->CompiledOk = false;
    LutCandidates.clear();
    LutClashes.clear();
}

void TDynaFunctionManager::RegisterHubHooks()
{
    HubHooks.Calculate = &TDynaFunctionManager::Calculate;
    HubHooks.PassString = &TDynaFunctionManager::PassString;
    HubHooks.HideCompileStateAll = [] { TDWElement::HideCompileStateAll(); };
    HubHooks.RefreshPending = [] { TDWElement::RefreshPending(); };
    HubHooks.StreamStartAll = [] { TDWElement::StreamStartAll(); };
    HubHooks.StreamStopAll = [] { TDWElement::StreamStopAll(); };
    // Hands the expression engine the address of channel 0's value together with the size of one
    // channel record.
    SetChannelValueSource(&Terminal.Channels[0].Value, sizeof(TKanal));
}
