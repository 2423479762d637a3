// The remote label: the texts of its one input channel, the init text and
// the layout of its label.

#include "instrument_test_support.h"

#include "elements/uDynaFunctionManager.h"
#include "instruments/display/uDWRemoteLabel.h"

#include <QLabel>

namespace
{

// Fixture that builds one TDWRemoteLabel before each test.
class RemoteLabel : public InstrumentFixture
{
protected:
    TDWRemoteLabel *L = nullptr;
    void SetUp() override
    {
        InstrumentFixture::SetUp();
        L = Make<TDWRemoteLabel>("TDWRemoteLabel");
        ASSERT_NE(L, nullptr);
    }
    // Reads the text on screen, which can differ from the stored text that GetStringValue returns.
    std::string Shown() const { return L->TextLabel->text().toStdString(); }
};

} // namespace

TEST_F(RemoteLabel, ShowsTheTextsOfItsChannelAfterTheRefresh)
{
    // "leer" is also the default initVal in the written section.
    EXPECT_EQ(Shown(), "leer");
    EXPECT_EQ(L->TypeNumber, 5);
    EXPECT_EQ(L->InputKind, ikChannelText);
    EXPECT_EQ(L->size(), QSize(200, 40));
    L->SetSource("#5");
    // CompileAndInit must run after SetSource and before any frames arrive; CompiledOk reports
    // whether the source was accepted.
    TDynaFunctionManager::CompileAndInit();
    ASSERT_TRUE(L->CompiledOk);

    // A received text changes the display only when RefreshPending runs, not when the frame
    // arrives.
    EXPECT_TRUE(Frame("#5SEins;"));
    EXPECT_EQ(Shown(), "leer");
    TDWElement::RefreshPending();
    EXPECT_EQ(Shown(), "Eins");
    Frame("#5SZwei;");
    TDWElement::RefreshPending();
    EXPECT_EQ(Shown(), "Zwei");
    // Numbers are not fed to it; a text sent with "/" is stored, not shown.
    Frame("#5F3;");
    Frame("#5SDrei;", false);
    TDWElement::RefreshPending();
    EXPECT_EQ(Shown(), "Zwei");
}

TEST_F(RemoteLabel, InputMustBeOneChannel)
{
    // "#5+1" is an expression, not a single channel, so compiling fails and the label keeps "leer"
    // even after a text for channel 5.
    L->SetSource("#5+1");
    TDynaFunctionManager::CompileAndInit();
    EXPECT_FALSE(L->CompiledOk);
    Frame("#5SEins;");
    TDWElement::RefreshPending();
    EXPECT_EQ(Shown(), "leer");
}

TEST_F(RemoteLabel, InitTextShowsAtOnceAndAfterTheReset)
{
    L->SetSource("#5");
    TDynaFunctionManager::CompileAndInit();
    // SetInitVal changes only the display; ResetToInit then also makes it the stored text.
    L->SetInitVal("bereit");
    EXPECT_EQ(Shown(), "bereit");
    EXPECT_EQ(L->GetStringValue(), "leer") << "the stored text is not changed";
    Frame("#5SEins;");
    TDWElement::RefreshPending();
    EXPECT_EQ(Shown(), "Eins");
    L->ResetToInit();
    EXPECT_EQ(Shown(), "bereit");
    EXPECT_EQ(L->GetStringValue(), "bereit");
}

TEST_F(RemoteLabel, LabelFollowsTheNextResizeOnly)
{
    // Changing the height away and back triggers a resize at 200 x 40, which places the label
    // inside the 6-pixel frame: 200 - 12 by 40 - 12.
    L->SetHeight(41);
    L->SetHeight(40);
    EXPECT_EQ(L->TextLabel->geometry(), QRect(6, 6, 188, 28));
    L->SetFrameWidth(20);
    EXPECT_EQ(L->TextLabel->geometry(), QRect(6, 6, 188, 28)) << "the frame width alone";
    // Only the next resize uses the new frame width of 20: 200 - 40 = 160 wide and 40 - 40 = 0
    // high.
    L->SetWidth(201);
    L->SetWidth(200);
    EXPECT_EQ(L->TextLabel->geometry(), QRect(20, 20, 160, 0));
}
