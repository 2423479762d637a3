#pragma once
// Where the program's own file is, also when it was started through the
// dynamic loader ("ld.so [options] dashwerk ..."), as a program shipped with
// its own libraries often is. The process's file (/proc/self/exe, which Qt
// takes for the program's folder) is then the loader; the program is the
// name the loader was given, found in the loader's command line.
//
// Threads: ReadLoaderCommand on any thread. NoteProgramFile is called once
// by the main thread at the start, before any other thread exists (the
// program block's first call, ApplyProcessLimits); ProgramFolder only reads
// what it noted, from any thread.

#include <string>
#include <vector>

// The kernel started the dynamic loader itself (with the program's name
// among its arguments) rather than the program.
[[nodiscard]] bool StartedThroughLoader();

// The whole command line of a start through the loader, as
// /proc/self/cmdline holds it: the loader's path, its options (such as
// --library-path), the program's name, the program's arguments.
struct TLoaderCommand {
    std::vector<std::string> Args;
    std::size_t Program = 0; // the index of the program's name in Args
};

// Reads the loader's command line; `argv` as main received it (the loader
// hands the program its own arguments, argv[0] the program's name or what
// --argv0 gave). False when the program was not started through the loader,
// or when the line cannot be read or does not end in the program's own
// arguments.
[[nodiscard]] bool ReadLoaderCommand(char *argv[], TLoaderCommand &command);

// Notes the program's file `name` (as the loader was given it, relative to
// the working folder of the start) for ProgramFolder. When the file itself
// is gone (removed during the start), its folder is that of the name; when
// the name has no folder or that cannot be reached either, nothing is
// noted.
void NoteProgramFile(const std::string &name);

// The folder of the program's own file, without a trailing '/' (symbolic
// links resolved): the noted file's, else what
// QCoreApplication::applicationDirPath gives (needs the application object
// then). Empty when it cannot be known: started through the loader with no
// file noted (the process's file is then the loader, whose folder is never
// the program's).
[[nodiscard]] std::string ProgramFolder();
