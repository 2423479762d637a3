#pragma once
// The terminal and console pages inside the main window: the start-up steps
// that create them in the working area and the traffic monitor and console
// objects, and the wiring of their ribbon controls (switches, indicator
// frames around them, the interface choice, colour fields, font and file
// buttons, clearing) and of the console's project options.

#include "core/uTypes.h"

#include <QWidget>

// A one-pixel outline drawn around a switch of the ribbon; its colour tells
// the switch's state (lime on and connected, yellow on, grey off).
class TIndicatorFrame : public QWidget
{
public:
    // Placed around `around`, beneath it, on the same parent.
    TIndicatorFrame(QWidget *around, const char *name);
    TColor PenColor() const { return FPen; }
    void SetPenColor(TColor c);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TColor FPen = 0xB4B4B4;
};

// Start-up step 15: the terminal page with its character box, and the
// traffic monitor, cleared.
void InitTerminalPage();
// Start-up step 16: the console page and the console, cleared.
void InitConsolePage();
// After the event loop (hub disconnected): the monitor and the console go.
void MonitorPagesDone();
