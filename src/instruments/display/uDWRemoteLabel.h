#pragma once
// The remote label: shows the text a device sends on one channel ("#5SEins;"
// makes a label with input #5 show "Eins"). Its input is one channel, fed as
// text only.

#include "elements/uDWControls.h"

#include <string>

class QLabel;
class TFLSet;
class TEEListing;

class TDWRemoteLabel : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWRemoteLabel(QWidget *owner);

    QLabel *TextLabel = nullptr;
    // Shown after creation and after every reset, until a text arrives.
    std::string InitVal = "leer";

    void Refresh() override;
    void ResetToInit() override;
    TEEListing *GetEditorListing() override;

    // Key accessors.
    std::string GetInitVal() const { return InitVal; }
    void SetInitVal(const std::string &s);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);

    // Class level.
    static constexpr const char *ClassName = "TDWRemoteLabel";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;

protected:
    // Lays the label out; a change of the frame width alone does not move it
    // (the base setter calls the empty PanelResize), the next resize does.
    void resizeEvent(QResizeEvent *e) override;

private:
    void LayoutLabel();
    TDWFont FFont;
};
