#pragma once
// The commands of the interface page's ribbon; the page itself and its
// serial device list are start-up steps of this unit (14 and 34).

class TDWPort;

// Adds an interface of the kind (TPortKind: 1 serial ... 5 TCP client),
// unless the hub is connected or a connect runs. Answers the new interface,
// or nullptr when refused.
TDWPort *AddInterface(int kind);
