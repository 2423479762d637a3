/*
 * Finds the serial devices present by scanning the tty class folder of sysfs, and offers a fixed
 * list of likely names for the port combo. An entry counts only when it has a bound driver. An
 * entry whose device link leads to the serial8250 driver is also opened and asked for its port
 * type through the injected query. The kept names come back sorted and joined with commas, and
 * SplitSerialPortNames turns that text back into a list.
 */
#include "interfaces/uSerialDiscovery.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Fails when the ioctl fails, for instance on a descriptor that is not a serial port; type is left
// unchanged then.
bool QuerySerialPortType(int fd, int &type)
{
    serial_struct ss{};
    if (::ioctl(fd, TIOCGSERIAL, &ss) != 0)
        return false;
    type = ss.type;
    return true;
}

std::string GetSerialPortNames()
{
    return GetSerialPortNames("/sys/class/tty/", "/dev/", QuerySerialPortType);
}

namespace
{

bool DirectoryExists(const std::string &path)
{
    struct stat st {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSymlink(const std::string &path)
{
    struct stat st {
    };
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Returns the last part of a link's target: a target of ../../bus/drivers/serial8250/ loses its
// trailing slash and gives serial8250. A link that cannot be read gives an empty text.
std::string LinkBaseName(const std::string &path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof(buf) - 1);
    if (n <= 0)
        return {};
    std::string target(buf, static_cast<std::size_t>(n));
    while (!target.empty() && target.back() == '/')
        target.pop_back();
    const auto slash = target.rfind('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// A serial8250 entry stays unless its device reports the unknown port type
// (a placeholder port without hardware behind it).
bool Serial8250Present(const std::string &devPath, const TSerialTypeQuery &query)
{
    // O_NONBLOCK keeps open from waiting on the line. A device that cannot be opened at all is
    // dropped.
    const int fd = ::open(devPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool keep = true;
    int type = -1;
    // A query that fails keeps the entry; only a successful answer of type 0 drops it.
    if (query && query(fd, type) && type == 0)
        keep = false;
    ::close(fd);
    return keep;
}

} // namespace

std::string GetSerialPortNames(const std::string &sysTtyDir, const std::string &devDir,
                               const TSerialTypeQuery &query)
{
    std::vector<std::string> entries;
    std::error_code ec;
    // A folder that cannot be read, or an error partway through, ends the listing without an
    // error, so the result may be empty.
    for (fs::directory_iterator it(sysTtyDir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path().filename().string());
    // Sorting makes the result independent of directory order, e.g. ttyS0, ttyS1, ttyUSB0.
    std::sort(entries.begin(), entries.end());

    std::vector<std::string> kept;
    for (const auto &e : entries) {
        const std::string base = sysTtyDir + e;
        // Entries with no bound driver are skipped.
        if (!DirectoryExists(base + "/device/driver"))
            continue;
        // Only an entry whose device is a symbolic link is checked for serial8250; any other entry
        // passes once it has a driver.
        if (IsSymlink(base + "/device")) {
            const std::string driver = LinkBaseName(base + "/device/driver");
            if (driver == "serial8250" && !Serial8250Present(devDir + e, query))
                continue;
        }
        kept.push_back(e);
    }

    std::string out;
    for (const auto &e : kept) {
        if (!out.empty())
            out += ',';
        // Each name gets the /dev/ prefix: kept entries ttyS0 and ttyUSB0 give
        // "/dev/ttyS0,/dev/ttyUSB0".
        out += "/dev/" + e;
    }
    return out;
}

std::vector<std::string> SplitSerialPortNames(const std::string &names)
{
    std::vector<std::string> list;
    if (names.empty()) {
        list.emplace_back("-");
        return list;
    }
    std::size_t start = 0;
    // Stops after 100 entries and drops the rest. "a,,b" gives a, an empty entry and b; "a," gives
    // a and an empty entry.
    while (list.size() < 100) {
        const auto comma = names.find(',', start);
        if (comma == std::string::npos) {
            list.push_back(names.substr(start));
            break;
        }
        list.push_back(names.substr(start, comma - start));
        start = comma + 1;
    }
    return list;
}

std::vector<std::string> SerialPortComboNames()
{
    std::vector<std::string> list;
    for (const char *stem : {"/dev/ttyUSB", "/dev/ttyS", "/dev/ttyACM"})
        for (char d = '0'; d <= '4'; ++d)
            list.push_back(std::string(stem) + d);
    return list;
}
