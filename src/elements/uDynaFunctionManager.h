#pragma once
// Compilation of every instrument input and the hand-over of received values
// to the instruments. Compiling tokenizes and parses each input, registers
// the instrument with the channel hub as reader or writer of its channels,
// makes the valid lookup tables callable as functions and rebuilds the
// refresh list. At run time the hub calls Calculate for a received number and
// PassString for a received text, under its receive lock.

#include <vector>

class TDWElement;
class TDynaFunctionDefins;

// What input compilation needs of a lookup table. The lookup-table
// instrument (element type number 18) implements it.
class TLookupTableApi
{
public:
    virtual ~TLookupTableApi() = default;
    // Loads, checks and indexes the table file; true when the table is valid.
    virtual bool PrepareLUT() = 0;
    // The one-argument function the table is called through.
    virtual TDynaFunctionDefins *LutFunction() = 0;
};

inline constexpr int LookupTableTypeNumber = 18;
inline constexpr int MaxFunctionNameChars = 20;

class TDynaFunctionManager
{
public:
    // Compiles every input of every sheet; does nothing while the hub is
    // connected. GUI thread.
    static void CompileAndInit();
    // A received number: a compiled input of kind 1 or 4 is evaluated and
    // the instrument receives the result. Under the hub's receive lock.
    static void Calculate(TDWElement *element);
    // A received text: an instrument of kind 2, or of kind 4 whose input is
    // one plain channel, receives the channel's text. Under the receive lock.
    static void PassString(TDWElement *element);
    // Shows or hides every instrument (not the parts) that is hidden in run
    // mode or disabled and not yet so, in steps with event passes between
    // them (SetVisibleInSteps), with the updates of the shown sheets held
    // until each repaints once; a call made in one of those passes stops
    // the one that made it. GUI thread.
    static void SetHiddenElementsVisible(bool visible);
    // Registers the valid lookup tables as functions; clashing names are
    // not registered and their tables are marked as not compiled.
    static void RegisterLookupTables();
    // Offers one valid table for registration (the clash rule).
    static void AddCandidate(TDWElement *table);

    // Registers Calculate, PassString and the instrument operations the hub
    // drives (refresh, streaming, compile-state marks) with the hub, and
    // lets the expression engine read the hub's channel values.
    static void RegisterHubHooks();

    // Working lists of the table registration.
    static std::vector<TDWElement *> LutCandidates;
    static std::vector<TDWElement *> LutClashes;

private:
    static void FinishLookupTables();
    static void CompileElement(TDWElement *e);
};
