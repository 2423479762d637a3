#pragma once
// The texts of the whole program for the catalogue tests: the program started
// with every page built, one instrument of every class and one interface of
// every kind, and the resource texts the sources name in their calls.

#include "main_form_fixture.h"
#include "test_wait.h"

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uLangText.h"
#include "elements/uRibbonButton.h"
#include "elements/uTabBar.h"
#include "files/uGlobalSettings.h"
#include "files/uPoFile.h"
#include "interfaces/uDWPort.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

// A started program: GlobalInit and SecondInit with a settings file of its
// own in a temporary folder, its default interfaces disabled.
class StartedProgram : public StartedWithSettingsDir
{
protected:
    bool KeepInterfaces() const override { return false; }

    // One instrument of every registered class on the current sheet, one
    // interface of every kind, each connection status shown once.
    static void BuildEverything()
    {
        for (const char *name : ElementClassOrder)
            if (TDWElementClass *cls = FindElementClass(name); cls && cls->Construct)
                ElemCreate(*cls);
        for (auto *b : {MainForm->BitBtnCom, MainForm->BitBtnUDP, MainForm->BitBtnTCPServ,
                        MainForm->BitBtnTCPConn, MainForm->BitBtnURL})
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
        for (TDWPort *p : TDWPort::PortList)
            p->SetDisabled(true);
        ClickTab(tabInterface);
        for (int status : {1, 2, 0})
            Terminal.SetStatus(status);
        ClickTab(tabEdit);
    }
};

// A resource text that a source file names in a call, with the German text
// the call gives (none for a plain lookup).
struct TSourceText {
    std::string German;
    bool HasGerman = false;
    std::string Where; // file:line of the first call
};

// Every resource text named by a string literal as the first argument of
// RegisterLangText, DWText, LangText or EditorText in the program's sources;
// the German text is the second argument when that is one or more adjacent
// string literals.
std::map<std::string, TSourceText> SourceTexts();

// Every string literal of the sources that has the form of a text key
// ("unit.name", lower case), wherever it stands.
std::set<std::string> SourceKeyLiterals();

// The three catalogues of the source tree, by language code.
inline const char *const CatalogueLanguages[] = {"de", "en", "zh"};
QString SourceCataloguePath(const char *lang);
