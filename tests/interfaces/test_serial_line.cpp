#include "interfaces/uSerialLine.h"

#include <gtest/gtest.h>

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace
{

// A pseudo-terminal pair: the test holds the master side, the line under
// test opens the slave device by name.
struct PtyPair {
    int master = -1;
    std::string slaveName;
    PtyPair()
    {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
            char name[128] = {};
            if (ptsname_r(master, name, sizeof(name)) == 0)
                slaveName = name;
        }
    }
    ~PtyPair() { CloseMaster(); }
    void CloseMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void Write(const std::string &s) const
    {
        ASSERT_EQ(::write(master, s.data(), s.size()), static_cast<ssize_t>(s.size()));
    }
    std::string Read(std::size_t want) const
    {
        std::string got;
        char buf[512];
        for (int i = 0; i < 100 && got.size() < want; ++i) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const ssize_t n = ::read(master, buf, sizeof(buf));
                if (n <= 0)
                    break;
                got.append(buf, static_cast<std::size_t>(n));
            }
        }
        return got;
    }
};

std::string ReadLine(TSerialLine &line, std::size_t want)
{
    std::string got;
    for (int i = 0; i < 1000 && got.size() < want; ++i) {
        std::uint8_t b = 0;
        if (line.RecvByte(b, 10))
            got += static_cast<char>(b);
        else if (line.LastError() != SerialErrTimeout)
            break;
    }
    return got;
}

} // namespace

TEST(SerialLine, ConfigureSetsRateAndFrameFormat)
{
    struct Case {
        int baud, bits;
        char parity;
        int stop;
        tcflag_t parityFlags;
        bool twoStop;
    };
    const Case cases[] = {
        {300, 8, 'N', 0, 0, false},
        {115200, 8, 'E', 0, PARENB, false},
        {250000, 7, 'O', 2, PARENB | PARODD, true}, // no fixed constant for this rate
        {921600, 8, 'M', 0, PARENB | PARODD | CMSPAR, false},
        {9600, 7, 'S', 2, PARENB | CMSPAR, true},
    };
    PtyPair pty;
    ASSERT_FALSE(pty.slaveName.empty());
    TSerialLine line;
    ASSERT_TRUE(line.Open(pty.slaveName));
    // The settings are read back through termios2. A system without that
    // call (an emulator running a 32-bit ARM build) cannot show them: the
    // line itself falls back to the classic call there.
    {
        termios2 probe{};
        if (::ioctl(line.Handle(), TCGETS2, &probe) != 0 && (errno == ENOSYS || errno == ENOTTY))
            GTEST_SKIP() << "no TCGETS2 on this system (errno " << errno
                         << "): the settings cannot be read back";
    }
    // Also as where the termios2 call is missing: the classic call sets the
    // standard rates and refuses the others.
    for (const bool classic : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::to_string(c.baud) + (classic ? " classic" : ""));
            TSerialLine::ClassicOnly = classic;
            const bool ok = line.Configure(c.baud, c.bits, c.parity, c.stop, false, false);
            TSerialLine::ClassicOnly = false;
            if (classic && c.baud == 250000) {
                EXPECT_FALSE(ok);
                EXPECT_EQ(line.LastError(), EINVAL);
                continue;
            }
            ASSERT_TRUE(ok) << line.LastError();
            termios2 t{};
            ASSERT_EQ(::ioctl(line.Handle(), TCGETS2, &t), 0);
            EXPECT_EQ(t.c_ospeed, static_cast<speed_t>(c.baud));
            // A pseudo-terminal always reports 8 data bits without parity
            // enable; the odd and stick parity bits it keeps.
            EXPECT_EQ(t.c_cflag & (PARODD | CMSPAR), c.parityFlags & ~PARENB);
            EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStop);
            EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
            EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
            EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
        }
    EXPECT_FALSE(line.Configure(9600, 9, 'N', 0, false, false));
    EXPECT_EQ(line.LastError(), EINVAL);
}

TEST(SerialLine, BytesBothWaysWithTimeout)
{
    PtyPair pty;
    TSerialLine line;
    ASSERT_TRUE(line.Open(pty.slaveName));
    ASSERT_TRUE(line.Configure(115200, 8, 'N', 0, false, false));

    std::uint8_t b = 0;
    EXPECT_FALSE(line.RecvByte(b, 10));
    EXPECT_EQ(line.LastError(), SerialErrTimeout);

    // Raw mode: carriage return, line feed and bytes above 127 pass unchanged.
    const std::string in = std::string("#5F1;\r\n\t") + '\xC3' + '\xA4';
    pty.Write(in);
    EXPECT_EQ(ReadLine(line, in.size()), in);

    ASSERT_TRUE(line.SendText("#7SHallo;\n"));
    ASSERT_TRUE(line.SendByte('!'));
    EXPECT_EQ(pty.Read(11), "#7SHallo;\n!");
}

TEST(SerialLine, HangUpOfTheOtherSideIsALostLine)
{
    PtyPair pty;
    TSerialLine line;
    ASSERT_TRUE(line.Open(pty.slaveName));
    ASSERT_TRUE(line.Configure(115200, 8, 'N', 0, false, false));
    pty.Write("#1F");
    EXPECT_EQ(ReadLine(line, 3), "#1F");
    pty.CloseMaster();
    std::uint8_t b = 0;
    bool got = true;
    for (int i = 0; i < 100 && got; ++i)
        got = line.RecvByte(b, 100);
    EXPECT_FALSE(got);
    EXPECT_EQ(line.LastError(), SerialErrLost);
}

TEST(SerialLine, ReadOfWhatArrivedAfterSingleBytes)
{
    PtyPair pty;
    TSerialLine line;
    ASSERT_TRUE(line.Open(pty.slaveName));
    ASSERT_TRUE(line.Configure(115200, 8, 'N', 0, false, false));
    char buf[64];
    EXPECT_EQ(line.Recv(buf, sizeof(buf), 0), 0); // nothing there: no wait
    EXPECT_EQ(line.LastError(), SerialErrTimeout);

    // The bytes read ahead by a single-byte read come first, then the rest.
    pty.Write("#1F2;");
    std::uint8_t b = 0;
    ASSERT_TRUE(line.RecvByte(b, 5000));
    EXPECT_EQ(b, '#');
    std::string got;
    for (int i = 0; i < 100 && got.size() < 4; ++i) {
        const int n = line.Recv(buf, 2, 50);
        got.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, "1F2;");

    pty.CloseMaster();
    int n = 0;
    for (int i = 0; i < 100; ++i) {
        n = line.Recv(buf, sizeof(buf), 100);
        if (n == 0 && line.LastError() != SerialErrTimeout)
            break;
    }
    EXPECT_EQ(n, 0);
    EXPECT_EQ(line.LastError(), SerialErrLost);
}

TEST(SerialLine, OpenAndConfigureErrors)
{
    TSerialLine line;
    EXPECT_FALSE(line.Open("COM5-does-not-exist"));
    EXPECT_EQ(line.LastError(), ENOENT);
    EXPECT_FALSE(line.IsOpen());
    EXPECT_FALSE(line.Configure(115200, 8, 'N', 0, false, false));

    // A file that is not a terminal opens but cannot be configured.
    ASSERT_TRUE(line.Open("/dev/null"));
    EXPECT_FALSE(line.Configure(115200, 8, 'N', 0, false, false));
    EXPECT_EQ(line.LastError(), ENOTTY);
}
