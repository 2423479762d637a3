#pragma once
// Process-wide limits and settings the program sets for itself before
// anything else runs (the program block calls it first, on the main thread,
// before any other thread exists).
//
// - The soft limit of open files is raised to the hard limit: every
//   connection of an interface, every client of a TCP server and every file
//   is a descriptor, and the usual soft limit of 1024 is soon reached. A
//   TCP server bounds its clients in any case.
// - SIGXFSZ is ignored: a write beyond a file-size limit (ulimit -f, a
//   quota) then fails with EFBIG like any other failed write, and the
//   recording that made it stops with a message instead of the program
//   ending.
// - SIGPIPE is ignored: a write to a pipe or socket whose reader is gone
//   (the error output of a program whose reader ended, say) fails with
//   EPIPE like any other failed write.
// - The main thread gets a stack of 1 GiB (256 MiB on 32-bit systems), as
//   far as the hard limit allows: Qt paints the widgets that lie in the area
//   it paints by recursing once per widget, some 300 bytes each, so the
//   usual 8 MiB overflowed at about 30,000 instruments in view. 1 GiB holds
//   more instruments than the memory of the machine does. Linux places the
//   program's other mappings at start-up, leaving room for the stack limit
//   of that moment (at least 128 MiB): for a larger stack the program
//   starts itself again, the process staying the same, with the same id.
//   It execs the file it runs from through a descriptor of /proc/self/exe
//   (that file even when its name was deleted or given to another file),
//   with the same arguments and environment; started through the dynamic
//   loader ("ld.so [options] dashwerk ..."), it is the loader that runs
//   again, with its options from /proc/self/cmdline, and only while the
//   program's name still leads to a file of the program's build ID. Where
//   the exec by descriptor is refused (an emulator such as qemu-user), the
//   name /proc/self/exe shows is taken while it leads to the same file.
//   The new start finds the raised limit and goes on; where none can be
//   made, the program goes on with the stack it has. Only the
//   stack reserve grows; memory is used as deep as the recursion goes.
//   Threads keep stacks of 8 MiB (their default would follow the new limit).

// - The allocator keeps no fast bins (glibc's M_MXFAST set to 0): small
//   blocks freed go back at once, merged with their neighbours, instead of
//   waiting in those bins until the next free of a large block merges all
//   of them in one go. Freeing the instruments of a large sheet in steps,
//   tens of thousands of small blocks wait so, and one such free took
//   0.1-0.3 s by itself, a stretch with no event pass. Small blocks still
//   come from each thread's own cache first.

// `argv` as main received it (for the new start).
void ApplyProcessLimits(char *argv[]);

// The allocator setting above on its own (ApplyProcessLimits makes it):
// for a program block that sets no other limit, such as a benchmark's.
void KeepNoFastBins();
