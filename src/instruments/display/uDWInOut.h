#pragma once
// The in/out element passes values on: every value its input produces is
// sent at once, on the receiving thread, as a frame on its output channel;
// a text received on a plain input channel goes out as a text frame. It
// shows its name, its input and its output, and is usually hidden in run
// mode.

#include "elements/uDWControls.h"

#include <QImage>
#include <QPointer>

#include <atomic>
#include <string>

class QLabel;
class TFLSet;
class TEEListing;

class TDWInOut : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWInOut(QWidget *owner);
    // Frees the output part first.
    ~TDWInOut() override;

    static constexpr TColor PanelColor = 0xC0C0C0;

    // Hidden part: its input names the output channel; compiling it makes
    // this element the channel's writer.
    TDWElement *OutputPart = nullptr;

    QLabel *NameLabel = nullptr;
    QLabel *InputLabel = nullptr;
    QLabel *OutputLabel = nullptr;
    QLabel *Icon = nullptr;

    bool ShowDenom = true;

    // Receiving thread, under the hub's receive lock.
    void ReceiveValue(double x) override;
    void ReceiveString(const std::string &s) override;
    // The value reset does nothing here.
    void ResetToInit() override {}
    void NameChanged() override;
    void SourceChanged() override;
    void PanelResize(QWidget *sender) override;
    void ShowCompileState() override;
    TEEListing *GetEditorListing() override;

    // The element and its sheet are shown (kept for the receiving thread,
    // which must not ask the widgets).
    bool ShownInRun() const { return FShown.load(); }

    // Key accessors.
    std::string GetOutSource() const;
    void SetOutSource(const std::string &s);
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b);
    bool GetShowAnim() const { return FShowAnim.load(); }
    void SetShowAnim(bool b) { FShowAnim.store(b); }

    // The built-in picture "forward" (20 x 28).
    static QImage ForwardPicture();

    // Class level.
    static constexpr const char *ClassName = "TDWInOut";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    // The page's size row (its height field follows showDenom); empty while
    // there is no page.
    static QPointer<QWidget> SizeRow;

protected:
    bool event(QEvent *e) override;

private:
    void UpdateShown();
    void AnimateIfWanted(int result);

    std::atomic<bool> FShown{false};
    std::atomic<bool> FShowAnim{false};
    std::atomic<bool> FOutputGiven{false};
};
