#pragma once
// The text sender: an edit box with a send button beside it. In run mode the
// typed text goes out unchanged as a text command on the output channel, by
// the button or the Enter key, and stays in the box. It also owns the send
// picture that the numeric output shows on its button. GUI thread only.

#include "instruments/control/uControlBase.h"

#include <QImage>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class TFLSet;
class TEEListing;

// The built-in picture "ausgang4": a grey ($707070) double chevron pointing
// right on $DDDDDD, 120 x 120.
QImage SendPicture();
// The button shows the send picture scaled to a square of its width minus 4,
// with $DDDDDD transparent.
void ApplySendGlyph(QPushButton *button);

class TDWStringSend : public TDWControl
{
    Q_OBJECT
public:
    explicit TDWStringSend(QWidget *owner);

    static constexpr TColor EditFrameColor = 0x707070;

    QWidget *EditFrame = nullptr;
    QLineEdit *EditBox = nullptr;
    QPushButton *SendButton = nullptr;
    QLabel *NameLabel = nullptr;
    bool ShowSource = false;
    bool ShowName = false;
    int LabelHeight = 0;

    // Sends "S" and the text of the box (button click and Enter).
    void SendClick();

    void PanelResize(QWidget *sender) override;
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    TEEListing *GetEditorListing() override;

    // Key accessors.
    bool GetShowName() const { return ShowName; }
    void SetShowName(bool b) { SetNameFlag(ShowName, b); }
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b) { SetNameFlag(ShowSource, b); }
    std::string GetEdittext() const;
    void SetEdittext(const std::string &s);
    TColor GetEditBackColor() const { return FEditBackColor; }
    void SetEditBackColor(TColor c);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);

    // Class level.
    static constexpr const char *ClassName = "TDWStringSend";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    TDWFont FFont;
    TColor FEditBackColor = clDefault;
};
