#pragma once
// The picture: shows one of up to ten picture files, chosen by its input
// value (1 picture 1, values in between rounded up, at most picQty); 0 and
// below hide it in run mode. Five view modes fit the picture into the
// instrument; fixWidth, fixHeight and orig make the instrument's size follow
// the picture.
//
// Threads: ReceiveValue (the base's) runs on the receiving thread; loading,
// sizing and drawing on the GUI thread.

#include "elements/uDWControls.h"
#include "files/uFileSet.h"
#include "instruments/uPictureSlot.h"

#include <QPointer>

#include <array>
#include <string>

class QLabel;
class TEEListing;

class TDWPicture : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWPicture(QWidget *owner);

    static constexpr int MaxPictures = 10;
    enum TViewMode : int { vmFit = 0, vmStretch = 1, vmFixWidth = 2, vmFixHeight = 3, vmOrig = 4 };

    // The panel the pictures are drawn on, inside the frame.
    QWidget *PicturePanel = nullptr;
    QLabel *NameLabel = nullptr;

    int ViewMode = vmFixWidth;
    int PicQty = 1;
    // Pictures 1 .. 10 at index 0 .. 9.
    std::array<TPictureSlot, MaxPictures> Pictures;
    // Size of the picture control of each picture (what fit draws into).
    std::array<QSize, MaxPictures> ImageSizes;
    int CurrentPicture = 1;
    bool ShowDenom = false;
    bool ShowSource = false;

    // The number of the picture a value selects: 0 .. picQty.
    int PictureFor(double v) const;
    // Where the current picture is drawn inside PicturePanel (empty when
    // it has no picture).
    QRect DrawnRect() const;

    void Refresh() override;
    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    void PanelResize(QWidget *sender) override;
    void SetInitValue(double v) override;
    TEEListing *GetEditorListing() override;

    void ResizePicture(int i);
    void SelectPicture(int k);
    void AdjustSize();
    void UpdateSizeEntry() const;

    // Key accessors. The picture file accessors read EEIndex (1 .. 10).
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b) { SetNameFlag(ShowDenom, b); }
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b) { SetNameFlag(ShowSource, b); }
    int GetViewMode() const;
    void SetViewMode(int m);
    // Also shows exactly the file rows and enables exactly the file keys of
    // the first picQty pictures.
    int GetPicQty() const;
    void SetPicQty(int n);
    std::string GetPicFile() const;
    void SetPicFile(const std::string &name);
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);

    // Class level.
    static constexpr const char *ClassName = "TDWPicture";
    static TFLSet *InitFileSet();
    static void InitEditorListing();
    static void Register();
    static TFLSet *ClassFileSet;
    static TFLFamily FileKeys;
    static std::array<QPointer<QWidget>, MaxPictures> FileRows;
    static QPointer<QWidget> SizeRow;

private:
    // Marks the file row of picture i (1 .. 10) when its file did not load
    // and the page shows this instrument.
    void ShowFileStatus(int i) const;

    TDWFont FFont;
};
