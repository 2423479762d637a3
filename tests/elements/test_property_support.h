#pragma once
// Shared pieces of the property editor and entry tests: an object with one
// property of every value type, scripted dialogs, and a fixture with a main
// window of the program's start size, the editor's panel in it and one sheet.

#include "core/uNumText.h"
#include "elements/uDialogSeam.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPropertyEditor.h"
#include "elements/uPropertyEntries.h"
#include "elements/uRibbonButton.h"
#include "test_element_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <array>
#include <string>
#include <vector>

// An edited object: plain fields, and indexed items 1..4 picked by EEIndex.
class TProbe : public TFileObject
{
public:
    std::string Text = "abc";
    int Int = 7;
    int Int2 = 8;
    double Real = 2.5;
    double Real2 = 3.5;
    TColor Color = 0x0000FF;
    TDWFont Font{"Sans", 10, clDefault, 0};
    bool Flag = false;
    bool Disabled = false;
    std::string File;
    int Choice = 1;
    std::array<std::string, 5> Items{"", "one", "two", "three", "four"};
    std::array<TColor, 5> ItemColors{0, 0x11, 0x22, 0x33, 0x44};
    int IntMax = 1000000; // the int setter clamps to this
    int Stores = 0;       // setter calls of any kind

    // The item EEIndex picks (0 when out of range).
    std::string &Item() { return Items[ItemIndex()]; }
    static std::size_t ItemIndex()
    {
        return (EEIndex >= 1 && EEIndex <= 4) ? static_cast<std::size_t>(EEIndex) : 0;
    }
};

inline TProbe *P(TFileObject *o)
{
    return ObjAs<TProbe>(o);
}

// Accessors of TProbe that count every store.
template <class T> TGetter<T> Get(T TProbe::*field)
{
    return [field](TFileObject *o) { return P(o)->*field; };
}
template <class T> TSetter<T> Set(T TProbe::*field)
{
    return [field](TFileObject *o, const T &v) {
        P(o)->*field = v;
        ++P(o)->Stores;
    };
}

// Dialogs that answer as the test says and remember what they were asked.
class TScriptedDialogs : public TDialogSeam
{
public:
    bool Confirm = true;
    TColor NextColor = 0;
    TDWFont NextFont;
    std::string NextFile;
    int ColorCalls = 0;
    int FontCalls = 0;
    int FileCalls = 0;
    TColorDialogData AskedColor;
    TFontDialogData AskedFont;
    TFileDialogData AskedFile;
    std::vector<QString> Messages;

    bool ExecuteColor(QWidget *, TColorDialogData &d) override
    {
        ++ColorCalls;
        AskedColor = d;
        if (!Confirm)
            return false;
        d.Color = NextColor;
        return true;
    }
    bool ExecuteFont(QWidget *, TFontDialogData &d) override
    {
        ++FontCalls;
        AskedFont = d;
        if (!Confirm)
            return false;
        d.Font = NextFont;
        return true;
    }
    bool ExecuteFile(QWidget *, TFileDialogData &d) override
    {
        ++FileCalls;
        AskedFile = d;
        if (!Confirm)
            return false;
        d.FileName = NextFile;
        return true;
    }
    void ShowMessage(QWidget *, const QString &text) override { Messages.push_back(text); }
};

// A main window of 954 x 524 (the program's start size) with one sheet, the
// editor's panel and a field outside the panel to move the focus to.
class PropertyFixture : public SheetFixture
{
protected:
    void SetUp() override
    {
        SheetFixture::SetUp();
        SavedSheetHooks = SheetHooks;
        Host->resize(954, 524);
        Outside = new QLineEdit(Host.get());
        Outside->setGeometry(10, 10, 100, 20);
        Outside->show();
        Panel = new TPropertyPanel(Host.get());
        TPropertyEditor::EEInit();
        SetDialogSeam(&Dlg);
        Host->show();
        QApplication::setActiveWindow(Host.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Host.get()));
    }

    void TearDown() override
    {
        SetDialogSeam(nullptr);
        TPropertyEditor::EEInit();
        TPropertyEditor::AttachPanel(nullptr, nullptr);
        TPropertyEditor::PanelResizeRule = nullptr;
        ProjectPathHooks = {};
        SheetHooks = SavedSheetHooks;
        SetSystemDecimalSeparator('.');
        SheetFixture::TearDown();
    }

    // Types `text` into a field that has the focus; Return ends the edit.
    static void Type(QLineEdit *field, const QString &text, bool pressReturn = true)
    {
        field->setFocus(Qt::MouseFocusReason);
        field->clear();
        QTest::keyClicks(field, text);
        if (pressReturn)
            QTest::keyClick(field, Qt::Key_Return);
    }

    // Moves the focus out of the panel.
    void Leave() { Outside->setFocus(Qt::TabFocusReason); }

    TScriptedDialogs Dlg;
    TPropertyPanel *Panel = nullptr;
    QLineEdit *Outside = nullptr;
    TSheetHooks SavedSheetHooks;
};
