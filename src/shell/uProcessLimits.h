#pragma once
// Process-wide limits the program sets for itself before anything else
// runs (the program block calls it first, on the main thread, before any
// other thread exists).
//
// - The soft limit of open files is raised to the hard limit: every
//   connection of an interface, every client of a TCP server and every file
//   is a descriptor, and the usual soft limit of 1024 is soon reached. A
//   TCP server bounds its clients in any case.
// - SIGXFSZ is ignored: a write beyond a file-size limit (ulimit -f, a
//   quota) then fails with EFBIG like any other failed write, and the
//   recording that made it stops with a message instead of the program
//   ending.
// - The main thread may grow its stack to 64 MiB (when the hard limit
//   allows; the usual soft limit is 8 MiB): Qt paints widgets that lie on
//   one another by recursing once per widget, so a sheet with tens of
//   thousands of instruments on one spot would overflow 8 MiB when drawn.
//   Linux checks this limit whenever the main stack grows, and leaves at
//   least 128 MiB below the stack free for it; the default stack of new
//   threads was fixed when the process started and stays as it was.

void ApplyProcessLimits();
