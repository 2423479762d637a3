#include "interfaces/uSerialDiscovery.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace
{

// A fake sysfs tty class folder with a fake /dev beside it:
//   tty/<name>/device -> ../../devices/<name> (symlink, as in sysfs)
//   devices/<name>/driver -> ../../drivers/<driver>
struct FakeSysfs {
    QTemporaryDir dir;
    std::string Tty() const { return dir.path().toStdString() + "/tty/"; }
    std::string Dev() const { return dir.path().toStdString() + "/dev/"; }
    FakeSysfs()
    {
        QDir d(dir.path());
        d.mkpath("tty");
        d.mkpath("dev");
        d.mkpath("devices");
        d.mkpath("drivers");
    }
    void AddLinked(const QString &name, const QString &driver, bool devNode = true)
    {
        QDir d(dir.path());
        d.mkpath("tty/" + name);
        d.mkpath("devices/" + name);
        d.mkpath("drivers/" + driver);
        QFile::link("../../devices/" + name, dir.path() + "/tty/" + name + "/device");
        QFile::link("../../drivers/" + driver, dir.path() + "/devices/" + name + "/driver");
        if (devNode) {
            QFile f(dir.path() + "/dev/" + name);
            f.open(QIODevice::WriteOnly);
        }
    }
    // A tty without a device (virtual consoles, ptys).
    void AddVirtual(const QString &name) { QDir(dir.path()).mkpath("tty/" + name); }
    // A device folder that is a plain directory rather than a link.
    void AddPlainDevice(const QString &name, const QString &driver)
    {
        QDir d(dir.path());
        d.mkpath("tty/" + name + "/device");
        d.mkpath("drivers/" + driver);
        QFile::link("../../../drivers/" + driver, dir.path() + "/tty/" + name + "/device/driver");
    }
};

} // namespace

TEST(SerialDiscovery, ScanKeepsRealPortsOnly)
{
    FakeSysfs fs;
    fs.AddVirtual("tty0");
    fs.AddVirtual("ptmx");
    fs.AddLinked("ttyUSB0", "ftdi_sio", false); // listed without being opened
    fs.AddLinked("ttyS0", "serial8250");        // real UART: type 4
    fs.AddLinked("ttyS1", "serial8250");        // placeholder: type 0
    fs.AddLinked("ttyS2", "serial8250", false); // device node cannot be opened
    fs.AddLinked("ttyS3", "serial8250");        // the type request fails: kept
    fs.AddPlainDevice("ttyAMA0", "uart-pl011");

    std::vector<std::string> asked;
    auto query = [&](int, int &type) {
        // The fake device nodes are files: tell them apart by call order.
        asked.push_back("x");
        const std::size_t n = asked.size();
        if (n == 3)
            return false; // ttyS3
        type = n == 1 ? 4 : 0;
        return true;
    };
    const std::string names = GetSerialPortNames(fs.Tty(), fs.Dev(), query);
    EXPECT_EQ(names, "/dev/ttyAMA0,/dev/ttyS0,/dev/ttyS3,/dev/ttyUSB0");
    EXPECT_EQ(asked.size(), 3u); // ttyS0, ttyS1, ttyS3
}

TEST(SerialDiscovery, MissingFolderGivesNothing)
{
    FakeSysfs fs;
    EXPECT_EQ(GetSerialPortNames(fs.Tty() + "nope/", fs.Dev(), QuerySerialPortType), "");
    EXPECT_EQ(GetSerialPortNames(fs.Tty(), fs.Dev(), QuerySerialPortType), "");
}

TEST(SerialDiscovery, SplitPortNames)
{
    EXPECT_EQ(SplitSerialPortNames(""), std::vector<std::string>{"-"});
    EXPECT_EQ(SplitSerialPortNames("/dev/ttyS0,/dev/ttyUSB0"),
              (std::vector<std::string>{"/dev/ttyS0", "/dev/ttyUSB0"}));
    std::string many;
    for (int i = 0; i < 150; ++i)
        many += "/dev/tty" + std::to_string(i) + ",";
    const auto list = SplitSerialPortNames(many);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.front(), "/dev/tty0");
    EXPECT_EQ(list.back(), "/dev/tty99");
}

TEST(SerialDiscovery, ComboNames)
{
    const auto names = SerialPortComboNames();
    ASSERT_EQ(names.size(), 15u);
    EXPECT_EQ(names[0], "/dev/ttyUSB0");
    EXPECT_EQ(names[4], "/dev/ttyUSB4");
    EXPECT_EQ(names[5], "/dev/ttyS0");
    EXPECT_EQ(names[14], "/dev/ttyACM4");
}
