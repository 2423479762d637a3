#pragma once
// A project file through the program's own loader and saver: the text is
// written into a temporary folder, the current project is cleared as a new
// project clears it (no interfaces, the first sheet empty and taken by the
// first DWSHEET), the file is loaded and saved again under another name,
// and the saved text comes back for the test to compare. The saver gets the
// interfaces, then each sheet with its instruments, in the order the main
// window's project commands hand them over. GUI thread only.

#include "test_files.h"

#include "elements/uDWControls.h"
#include "elements/uSheet.h"
#include "files/uFileLoad.h"
#include "files/uPaths.h"
#include "interfaces/uDWPort.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline void UseProjectCollectors()
{
    TFileLoad::SetCollector("interfaces", [](std::vector<TProjectItem> &items) {
        for (TDWPort *p : TDWPort::PortList)
            items.push_back({p->FileSet, p, true, true});
    });
    TFileLoad::SetCollector("sheets", [](std::vector<TProjectItem> &items) {
        for (TSheet *s : SheetList) {
            items.push_back({SheetFileSet, s, false, true});
            for (TDWElement *e : s->Elements)
                items.push_back({e->FileSet, e, true, !e->Embedded});
        }
    });
}

// The current project as the saver would write it.
inline std::string CurrentProjectText()
{
    UseProjectCollectors();
    return TFileLoad::ProjectText();
}

// Loads `text` as a project file and returns what saving it again writes.
inline std::string LoadAndSaveAgain(const std::string &text)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString loaded = dir.filePath(QStringLiteral("projekt.dash"));
    const QString saved = dir.filePath(QStringLiteral("wieder.dash"));
    WriteFile(loaded, text);
    UseProjectCollectors();

    TDWPort::FreeAll();
    while (SheetList.size() > 1)
        delete SheetList.back();
    if (!SheetList.empty()) {
        SheetList.front()->ClearElements();
        CurrentSheet = SheetList.front();
    }
    SheetReuseFirst = true;

    ProjectFileName = loaded.toStdString();
    EXPECT_TRUE(TFileLoad::LoadProject());
    ProjectFileName = saved.toStdString();
    EXPECT_TRUE(TFileLoad::SaveProject()) << TFileLoad::LastSaveError;
    ProjectFileName.clear();
    return ReadFile(saved);
}
