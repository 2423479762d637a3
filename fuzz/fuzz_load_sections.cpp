// libFuzzer target: loads arbitrary bytes as a project file through a section
// of every entry kind, then writes the loaded objects and loads that text
// again, which must give the same text.
//
// Built with clang only (see fuzz/CMakeLists.txt).

#include "files/uFileSet.h"
#include "uProbe.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Probes().clear();
    LoadSectionsFromText(std::string_view(reinterpret_cast<const char *>(data), size),
                         {ProbeSet()});
    std::string written;
    for (const auto &p : Probes())
        written += SectionText(*ProbeSet(), p.get());
    Probes().clear();
    LoadSectionsFromText(written, {ProbeSet()});
    std::string again;
    for (const auto &p : Probes())
        again += SectionText(*ProbeSet(), p.get());
    if (again != written)
        std::abort();
    return 0;
}
