// The interface page in the main window and the commands of its ribbon:
// adding an interface of each kind (refused while the hub is connected),
// deleting the highlighted one and the connection test. The page and its
// serial device list are start-up steps of their own.

#include "shell/uInterfaceCommands.h"

#include "core/uTerminal.h"
#include "elements/uRibbonButton.h"
#include "interfaces/page/uInterfaceSheet.h"
#include "interfaces/page/uPortBox.h"
#include "interfaces/uComPort.h"
#include "interfaces/uTCPConnectionPort.h"
#include "interfaces/uTCPServerPort.h"
#include "interfaces/uUDPPort.h"
#include "interfaces/uURLPort.h"
#include "shell/uMainForm.h"
#include "shell/uStartup.h"

namespace
{

void Wire(TRibbonButton *button, void (*command)())
{
    if (button)
        QObject::connect(button, &TRibbonButton::clicked, MainForm, command);
}

template <int Kind> void AddCommand()
{
    (void)AddInterface(Kind);
}

// The interface page, hidden, filling the working area; the ribbon's
// commands.
void InitInterfaceSheet()
{
    auto *sheet = new TInterfaceSheet(MainForm->Panel1);
    sheet->setGeometry(0, 0, MainForm->Panel1->width(), MainForm->Panel1->height());
    MainForm->Anchor(sheet, TMainForm::akLeft | TMainForm::akTop | TMainForm::akRight |
                                TMainForm::akBottom);
    sheet->setFont(MainForm->font());
    sheet->hide();
    MainForm->InterfaceSheet = sheet;
    PageHooks.InterfacePageShown = [] {
        if (InterfaceSheet)
            InterfaceSheet->PageShown();
    };
    Wire(MainForm->BitBtnEntf, [] { TPortBox::DeleteSelected(); });
    Wire(MainForm->BitBtnCom, &AddCommand<pkCom>);
    Wire(MainForm->BitBtnUDP, &AddCommand<pkUDP>);
    Wire(MainForm->BitBtnTCPServ, &AddCommand<pkTCPServer>);
    Wire(MainForm->BitBtnTCPConn, &AddCommand<pkTCPConn>);
    Wire(MainForm->BitBtnURL, &AddCommand<pkURL>);
    Wire(MainForm->ButtonTest, [] { TDWPort::TestConnections(); });
}

void FillSerialDeviceList()
{
    if (InterfaceSheet)
        InterfaceSheet->FillSerialPortCombo();
}

const bool StepsRegistered = [] {
    AddStartupStep(TStartupPhase::GlobalInit, {14, "interface page", InitInterfaceSheet});
    AddStartupStep(TStartupPhase::GlobalInit, {34, "serial device list", FillSerialDeviceList});
    return true;
}();

} // namespace

TDWPort *AddInterface(int kind)
{
    if (Terminal.Connected.load() || Terminal.Busy())
        return nullptr;
    switch (kind) {
    case pkCom:
        return TComPort::PortCreate();
    case pkUDP:
        return TUDPPort::PortCreate();
    case pkURL:
        return TURLPort::PortCreate();
    case pkTCPServer:
        return TTCPServer::PortCreate();
    case pkTCPConn:
        return TTCPConnection::PortCreate();
    default:
        return nullptr;
    }
}
