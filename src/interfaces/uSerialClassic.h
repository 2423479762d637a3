#pragma once
// The classic terminal-settings call (tcsetattr) as the serial line's
// fallback where the termios2 call is missing (ENOSYS or ENOTTY: emulators,
// some containers). It knows the standard rates only. Kept apart because
// <termios.h> and the kernel's termios2 header cannot be mixed.

// Sets a raw line on fd: rate, data bits, parity ('N', 'E', 'O', 'M', 'S'),
// stop bits (stopCode 0: one, else two) and flow control. Answers 0 or the
// errno of the failing call; EINVAL for a rate that is not standard.
int ConfigureClassicTermios(int fd, int baud, int dataBits, char parity, int stopCode,
                            bool softFlow, bool hardFlow);

// The speed constant of a standard rate, or 0 when the rate is not one.
unsigned ClassicSpeedOf(int baud);

// The control-mode bits of a frame format (data bits, parity, stop bits,
// hardware flow control), for both calls (the kernel's values, which both
// headers share), and the mask of all such bits. -1 for data bits outside
// 5..8.
long SerialFrameFlags(int dataBits, char parity, int stopCode, bool hardFlow);
unsigned long SerialFrameMask();
