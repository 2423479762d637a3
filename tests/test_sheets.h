#pragma once
// The sheets of a test: a host widget with one fresh first sheet, and the
// clean-up that frees every sheet (with its instruments), forgets the current
// one and the host, and empties the hub's reader and writer lists.

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uSheet.h"

#include <QWidget>

#include <memory>

// A shown host of 800 x 621 with a new first sheet on it.
inline std::unique_ptr<QWidget> NewSheetHost()
{
    auto host = std::make_unique<QWidget>();
    host->resize(800, 621);
    TSheet::CreateFirstSheet(host.get());
    host->show();
    return host;
}

// Frees every sheet, then the host (and whatever else it holds).
inline void FreeSheets(std::unique_ptr<QWidget> &host)
{
    while (!SheetList.empty())
        delete SheetList.back();
    CurrentSheet = nullptr;
    SheetReuseFirst = false;
    host.reset();
    SheetHost = nullptr;
}

// FreeSheets, and the hub and the instrument base forget what the sheets
// left behind.
inline void FreeSheetsAndReaders(std::unique_ptr<QWidget> &host)
{
    FreeSheets(host);
    Terminal.ClearReaders();
    Terminal.ClearWriters();
    TDWElement::CompileStateShown = false;
}
