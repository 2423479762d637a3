#pragma once
// The commands of the main window's controls that carry work of their own:
// the value reset, the receive and send simulations, the help texts and the
// channel list; and the wiring of the ribbon controls to them and to the
// window modes (a start-up step of this unit). The other commands are
// operations of TMainForm, defined in uMainCommands.cpp.
//
// Threads: GUI thread only. The value reset and the receive simulation take
// the hub's receive lock for short work and never wait for a worker that
// waits for the GUI.

#include <QString>

class TMainForm;

namespace MainCommands
{

// "Werte löschen": every channel number to 0 (under the receive lock), every
// instrument of every sheet to its init value, the memory functions back to
// their start (under the receive lock) and the three loss flags cleared.
// Allowed while connected.
void ResetValues();

// The receive simulation: the text, cut to 255 characters, from its first
// "#" on, is processed as a frame received by no interface (no channel
// filter); a "/" right before that "#" stores without evaluating the readers.
// While disconnected one refresh pass follows so the instruments show the
// value at once. Returns the flash result: 1 (green) when the hub answered
// true, 3 (red) otherwise.
[[nodiscard]] int SimulateReceive(const QString &text);

// The send simulation: while connected the text is queued unchanged as
// channel 1. Returns the flash result: 1 (green) when some connected
// interface accepts channel 1, 2 (yellow) otherwise.
[[nodiscard]] int SimulateSend(const QString &text);

// The help buttons of the console, terminal and interface pages: a text
// dialog titled "Hilfe" with the page's help text (resource key).
void ShowHelp(const char *textKey);

// "Kanalliste": ends any property entry being edited and shows the channel
// table in place of the property editor.
void ShowChannelList();

// Commands that cannot act while the hub is connected are disabled then:
// adding and removing interfaces, the connection test, the settings dialog
// and the About box.
// Called whenever the connection status the window shows changes.
void UpdateCommandStates(TMainForm *form);

// Connects the ribbon and mode-bar controls of the main window to their
// commands (start-up).
void Wire(TMainForm *form);

} // namespace MainCommands
