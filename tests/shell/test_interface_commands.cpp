// The interface page in the main window after start-up and the commands of
// its ribbon: adding each kind of interface, refused while connected, and
// what a saved project holds afterwards.

#include "main_form_fixture.h"
#include "test_wait.h"

#include "core/uTerminal.h"
#include "elements/uRibbonButton.h"
#include "elements/uTabBar.h"
#include "files/uFileLoad.h"
#include "files/uGlobalSettings.h"
#include "interfaces/page/uInterfaceSheet.h"
#include "interfaces/page/uPortBox.h"
#include "interfaces/uDWPort.h"
#include "shell/uInterfaceCommands.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

#include <QApplication>
#include <QComboBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

class InterfaceCommands : public StartedWithSettingsDir
{
protected:
    static void Click(TRibbonButton *b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5)); }
    void ClickAllAdds()
    {
        for (TRibbonButton *b : {MainForm->BitBtnUDP, MainForm->BitBtnURL, MainForm->BitBtnTCPServ,
                                 MainForm->BitBtnTCPConn, MainForm->BitBtnCom})
            Click(b);
    }
};

} // namespace

TEST_F(InterfaceCommands, ThePageStartsWithTheDefaultSerialInterface)
{
    ASSERT_NE(InterfaceSheet, nullptr);
    EXPECT_EQ(MainForm->InterfaceSheet.data(), InterfaceSheet);
    EXPECT_FALSE(InterfaceSheet->isVisible());
    ASSERT_EQ(TPortBox::PortBoxList.size(), 1u);
    EXPECT_EQ(TPortBox::PortBoxList[0]->Kind, pkCom);
    EXPECT_EQ(InterfaceSheet->ComboBoxPort->count(), 15); // the device names, step 34

    MainTabBar->SetTabIndex(tabInterface);
    EXPECT_TRUE(InterfaceSheet->isVisible());
    EXPECT_GE(InterfaceSheet->StringGridPorts->rowCount(), 1);
}

TEST_F(InterfaceCommands, AddingEachKindSavesItsSectionAndNothingIsAddedWhileConnected)
{
    ClickAllAdds();
    ASSERT_EQ(TDWPort::PortList.size(), 6u);
    ASSERT_EQ(TPortBox::PortBoxList.size(), 6u);
    EXPECT_EQ(TPortBox::PortBoxList[5]->y(), 1 + 5 * 56);

    std::vector<std::string> sections;
    const std::string text = TFileLoad::ProjectText();
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        if (line == "DWCOMPORT" || line == "DWUDPPORT" || line == "DWURLPORT" ||
            line == "DWTCPSERVER" || line == "DWTCPCONNECTION")
            sections.push_back(line);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    EXPECT_EQ(sections, (std::vector<std::string>{"DWCOMPORT", "DWUDPPORT", "DWURLPORT",
                                                  "DWTCPSERVER", "DWTCPCONNECTION", "DWCOMPORT"}));

    // With every interface disabled the hub connects without any.
    for (TDWPort *p : TDWPort::PortList)
        p->SetDisabled(true);
    Terminal.Connect();
    ASSERT_TRUE(Terminal.Connected.load());
    ClickAllAdds();
    EXPECT_EQ(AddInterface(pkURL), nullptr);
    TPortBox::PortBoxList[0]->Select();
    Click(MainForm->BitBtnEntf);
    EXPECT_EQ(TDWPort::PortList.size(), 6u);
    Terminal.Disconnect();

    // Disconnected, "Entfernen" deletes the highlighted interface.
    TPortBox::PortBoxList[1]->Select();
    Click(MainForm->BitBtnEntf);
    ASSERT_EQ(TDWPort::PortList.size(), 5u);
    EXPECT_EQ(TPortBox::PortBoxList[1]->Kind, pkURL);
}
