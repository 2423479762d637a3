#pragma once
// Where the program's own file is, also when it was started through the
// dynamic loader ("ld.so [options] dashwerk ..."), as a program shipped with
// its own libraries often is. The process's file (/proc/self/exe, which Qt
// takes for the program's folder) is then the loader; the program is the
// name the loader was given, which it leaves as argv[0].
//
// Threads: any thread; nothing changes after the start (the folder is found
// at the first call, which the settings' load makes on the main thread at
// the start, before the working folder could change).

#include <string>

// The kernel started the dynamic loader itself (with the program's name
// among its arguments) rather than the program.
[[nodiscard]] bool StartedThroughLoader();

// The folder of the program's own file, without a trailing '/' (symbolic
// links resolved), as QCoreApplication::applicationDirPath gives it for a
// program started as usual. Needs the application object.
[[nodiscard]] std::string ProgramFolder();
