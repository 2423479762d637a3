#pragma once
// Places in the real program's main window, from its fixed layout, for the
// X tests that click and look where a user does: the top panel (main tabs
// 100 pixels wide from x=122, the ribbon below them), the buttons of the
// run page's and of the interface page's ribbon and a field of the first.

#include <QPoint>
#include <QRect>

// The top panel's height (tabs and ribbon), above the working area.
inline constexpr int TopPanel = 121;
// The main tabs.
inline const QPoint RunTab(172, 15);
inline const QPoint EditTab(272, 15);
inline const QPoint ConsoleTab(374, 15);
inline const QPoint InterfaceTab(576, 15);
// The run page's ribbon.
inline const QPoint ConnectButton(68, 63);
inline const QPoint DisconnectButton(68, 97);
inline const QPoint ResetValuesButton(213, 63);
inline const QPoint CompileStateBox(528, 59);
inline const QPoint FullWindowButton(741, 63);
// The field "Ausgang" of the manual commands, whose text Return sends.
inline const QRect SendSimulationField(370, 86, 96, 22);
// The interface page's ribbon: "Verbindungstest".
inline const QPoint TestButton(704, 63);
