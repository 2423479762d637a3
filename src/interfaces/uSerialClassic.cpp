/*
 * Sets up a serial line with tcgetattr and tcsetattr for rates that have a fixed speed constant.
 * It also builds the control-mode frame bits that the termios2 path in the serial line reuses.
 * ConfigureClassicTermios reads the current settings and makes them raw. It then clears the frame
 * bits with SerialFrameMask, sets new ones from SerialFrameFlags, and sets both speeds from
 * ClassicSpeedOf.
 */
#include "interfaces/uSerialClassic.h"

#include <cerrno>
#include <termios.h>

unsigned ClassicSpeedOf(int baud)
{
    static const struct {
        int Rate;
        speed_t Speed;
    } rates[] = {{50, B50},           {75, B75},           {110, B110},         {134, B134},
                 {150, B150},         {200, B200},         {300, B300},         {600, B600},
                 {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
                 {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
                 {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
                 {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
                 {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
                 {3500000, B3500000}, {4000000, B4000000}};
    // A linear search: 115200 gives B115200, while 250000 matches no row and falls through to 0.
    for (const auto &r : rates)
        if (r.Rate == baud)
            return r.Speed;
    return 0;
}

unsigned long SerialFrameMask()
{
    // Covers every bit SerialFrameFlags can set, so clearing this mask first leaves no bit of an
    // earlier frame format behind.
    return CSIZE | CSTOPB | PARENB | PARODD | CMSPAR | CRTSCTS;
}

long SerialFrameFlags(int dataBits, char parity, int stopCode, bool hardFlow)
{
    long c = 0;
    switch (dataBits) {
    case 5:
        c |= CS5;
        break;
    case 6:
        c |= CS6;
        break;
    case 7:
        c |= CS7;
        break;
    case 8:
        c |= CS8;
        break;
    default:
        return -1;
    }
    switch (parity) {
    case 'E':
        c |= PARENB;
        break;
    case 'O':
        c |= PARENB | PARODD;
        break;
    case 'M':
        c |= PARENB | CMSPAR | PARODD;
        break;
    case 'S':
        c |= PARENB | CMSPAR;
        break;
    default:
        break; // 'N' and anything unknown: no parity
    }
    // Any nonzero code means two stop bits, so 1 and 2 give the same result.
    if (stopCode != 0)
        c |= CSTOPB;
    if (hardFlow)
        c |= CRTSCTS;
    return c;
}

int ConfigureClassicTermios(int fd, int baud, int dataBits, char parity, int stopCode,
                            bool softFlow, bool hardFlow)
{
    const speed_t speed = ClassicSpeedOf(baud);
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return errno;
    // The rate is checked only after tcgetattr, so a descriptor that is not a terminal reports
    // that call's errno, not EINVAL.
    if (speed == 0)
        return EINVAL;
    ::cfmakeraw(&t);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    // With VMIN and VTIME both 0, a read returns at once with whatever has arrived, possibly
    // nothing.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    const long frame = SerialFrameFlags(dataBits, parity, stopCode, hardFlow);
    if (frame < 0)
        return EINVAL;
    // Example: 7, 'O', 1, false keeps the other control bits and adds CS7 | PARENB | PARODD |
    // CSTOPB, plus CLOCAL and CREAD below.
    tcflag_t c = t.c_cflag & ~static_cast<tcflag_t>(SerialFrameMask());
    c |= static_cast<tcflag_t>(CLOCAL | CREAD) | static_cast<tcflag_t>(frame);
    if (softFlow)
        t.c_iflag |= IXON | IXOFF;
    t.c_cflag = c;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)
        return errno;
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return errno;
    return 0;
}
