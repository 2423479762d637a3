// Serial device discovery: the serial devices present on the running
// system (from the tty class of sysfs) and the fixed list of likely device
// names offered in the port combo.
#pragma once

#include <functional>
#include <string>
#include <vector>

// Asks an open serial8250 device for its port type. Returns false when the
// request itself failed; type receives the port type (0 = unknown port).
using TSerialTypeQuery = std::function<bool(int fd, int &type)>;

// The default query: the TIOCGSERIAL request.
bool QuerySerialPortType(int fd, int &type);

// Device paths of the serial devices present, joined with ",".
std::string GetSerialPortNames();

// The same scan over another tty class folder and device folder (both end
// with "/"), with an injectable type query; used by the tests.
std::string GetSerialPortNames(const std::string &sysTtyDir, const std::string &devDir,
                               const TSerialTypeQuery &query);

// Splits the comma text of GetSerialPortNames into at most 100 entries;
// an empty text gives the single entry "-".
std::vector<std::string> SplitSerialPortNames(const std::string &names);

// The fifteen fixed names of the port combo: /dev/ttyUSB0..4, /dev/ttyS0..4,
// /dev/ttyACM0..4.
std::vector<std::string> SerialPortComboNames();
