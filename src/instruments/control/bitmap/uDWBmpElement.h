#pragma once
// Base of the bitmap instruments (slider, button, switch): an instrument
// drawn from pictures the user picks, each with a built-in stand-in.
//
// - Picture slots: picture i (0-based) keeps its file name, the picture
//   read from it (resolved against the project directory) and its built-in
//   default; a file that cannot be read leaves the default shown, and the
//   picture's row on the property page says so.
// - Size: the instrument always measures picture 0 plus twice the frame
//   width; a size set from elsewhere (the size setter, a resize in edit
//   mode) is set back at once by PanelResize.
// - Overlay: a transparent label over the inner area takes every pointer
//   event and shows the caption (name and output, ArrowCaption), fitted
//   into the inner area and drawn on a plate (TBmpCaption).
// - Marked pictures: picture k may be shown beside picture 0 when the
//   instrument has no picture-0 file of its own or has a file for k.
//
// Threads: GUI thread only; sending goes through TDWControl's send path.

#include "instruments/control/uControlBase.h"
#include "instruments/uPictureSlot.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <array>
#include <initializer_list>
#include <string>

class QMouseEvent;
class TFLSet;

// A picture control: draws its picture unscaled from the top-left corner;
// pointer events pass through it.
class TBmpImage : public QWidget
{
public:
    explicit TBmpImage(QWidget *parent);
    const QImage &Picture() const { return FPicture; }
    void SetPicture(const QImage &img);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage FPicture;
};

// The caption over the pictures (the overlay): placed by its alignment and
// fitted into its area: the font shrinks down to MinPoints until the text
// fits on one line, beyond that the text wraps. It is drawn on a plate in a
// colour against the text's, so that it reads over any picture.
class TBmpCaption : public QLabel
{
public:
    static constexpr double MinPoints = 6.0;
    // Distance of the text from the caption's edges (room for the plate).
    static constexpr int Inset = 2;

    explicit TBmpCaption(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    // The text as last fitted: the font it is drawn in, its drawing flags
    // and the area it takes (empty without text), for the text, size, font
    // and alignment it was fitted to.
    struct TFit {
        bool Valid = false;
        QString Text;
        QSize Size;
        QFont Base;
        Qt::Alignment Alignment;
        QFont Font;
        int Flags = 0;
        QRect Area;
    };
    const TFit &Fit() const;
    QFont FittedFont() const;
    int DrawFlags(const QFont &font) const;

    mutable TFit FFit;
};

class TDWBmpElement : public TDWControl
{
    Q_OBJECT
public:
    static constexpr TColor BackgroundFill = 0x707070;
    static constexpr int MaxPictures = 4;

    struct TPicture {
        TPictureSlot Slot;
        TBmpImage *Image = nullptr;
    };
    // The page rows a class keeps (empty while there is no page).
    struct TPageRows {
        std::array<QPointer<QWidget>, MaxPictures> Files;
        QPointer<QWidget> Size;
    };

    TBmpCaption *Overlay = nullptr;
    bool ShowDenom = false;
    bool ShowSource = false;
    bool Hovering = false;

    int PictureCount() const { return FCount; }
    TPicture &Pic(int i) { return FPictures[static_cast<std::size_t>(i)]; }
    const TPicture &Pic(int i) const { return FPictures[static_cast<std::size_t>(i)]; }
    // The picture i shows: from its file, else the built-in one.
    const QImage &Shown(int i) const { return Pic(i).Slot.Shown(); }
    // Picture k may be shown: no picture-0 file, or a file for k.
    bool MayShow(int k) const;

    std::string GetFileImage(int i) const;
    // Stores the file name of picture i and loads it (the built-in picture
    // for an empty name or a file that cannot be read), lays the instrument
    // out anew and shows the load status on the page.
    void SetFileImage(int i, const std::string &name);

    void NameChanged() override;
    void SourceChanged() override { NameChanged(); }
    void PanelResize(QWidget *sender) override;

    // Key accessors.
    bool GetShowDenom() const { return ShowDenom; }
    void SetShowDenom(bool b) { SetNameFlag(ShowDenom, b); }
    bool GetShowSource() const { return ShowSource; }
    void SetShowSource(bool b) { SetNameFlag(ShowSource, b); }
    TDWFont GetFont() const { return FFont; }
    void SetFont(const TDWFont &f);

protected:
    // `builtIns`: the names of the built-in pictures, in picture order. The
    // picture controls are created in that order, the overlay over them.
    TDWBmpElement(QWidget *owner, std::initializer_list<const char *> builtIns,
                  Qt::Alignment captionAlignment);

    // The class's page rows.
    virtual TPageRows &PageRows() const = 0;
    // Places and sizes the picture controls once the instrument has its size.
    virtual void LayoutPictures() = 0;
    // Shows and hides the picture controls by the instrument's state.
    virtual void UpdateImages() = 0;

    // Pointer events of the overlay. A click is a left press and a left
    // release on the overlay; it comes before the release.
    virtual void OverlayPress(const QMouseEvent &) {}
    virtual void OverlayMove(const QMouseEvent &) {}
    virtual void OverlayRelease(const QMouseEvent &) {}
    virtual void OverlayClick() {}

    // The inner area (inside the frame) for every picture control.
    void FillInnerArea();
    // The last steps of a class constructor: background, caption, layout,
    // resize handler, edit handle.
    void FinishCreate();

    bool eventFilter(QObject *watched, QEvent *e) override;

    // ---- keys and rows the three classes share ---------------------------------
    // "disabled", "denom", "source", "showDenom", "showSource", "position".
    template <class C> static TFLSet *CreateBmpSection(std::string_view tag);
    // One string key per picture file, in picture order.
    static void KeysPictureFiles(std::initializer_list<const char *> keys);
    // "font", "frameColor", "framewidth", "showAnim".
    template <class C> static void KeysBmpTail();

    // Title, name, output, position and the size (not editable).
    static void AddHeadRows(const QString &title, TPageRows &rows);
    // The sub-title and one picture-file row per caption, then a line.
    static void AddPictureRows(std::initializer_list<QString> captions, TPageRows &rows);
    // Animation, font and frame, and the description.
    static void AddTailRows(int descrHeight, const QString &descr);

private:
    // Marks the row of picture i when the page shows this instrument.
    void ShowFileStatus(int i) const;

    std::array<TPicture, MaxPictures> FPictures;
    int FCount = 0;
    TDWFont FFont;
    bool FClickArmed = false;
};

// ---- templates ---------------------------------------------------------------------------

#include "files/uFileSet.h"
#include "instruments/uInstrumentHelpers.h"

template <class C> TFLSet *TDWBmpElement::CreateBmpSection(std::string_view tag)
{
    TFLSet *set = CreateClassSection<C>(tag);
    KeysShowDenomSource<C>();
    KeyPosition<C>();
    return set;
}

template <class C> void TDWBmpElement::KeysBmpTail()
{
    KeysFontAndFrame<C>(false);
    TFLEBool::Create("showAnim", GetterOf<C>(&TDWAnimElement::GetShowAnim),
                     SetterOf<C>(&TDWAnimElement::SetShowAnim));
}
