/*
 * Declares the ribbon button widget with its public colour sets and layout fields, and the
 * picture, caption and transparent-colour properties whose setters repaint it.
 */
#pragma once
// The button of the ribbon pages: a picture and a caption on a vertical
// gradient whose colours (normal, hover, pressed) derive from one base colour.

#include "core/uTypes.h"

#include <QImage>
#include <QString>
#include <QWidget>

// Fill1 is drawn alone on the top row and the rows below are stepped blends of Fill1 and Fill2;
// Border frames the button.
struct TRibbonColorSet {
    TColor Fill1;
    TColor Fill2;
    TColor Border;
    bool operator==(const TRibbonColorSet &) const = default;
};

class TRibbonButton : public QWidget
{
    Q_OBJECT
public:
    explicit TRibbonButton(QWidget *owner = nullptr);

    // Blend of the ribbon button; the same rule as MixColors.
    static TColor BlendColor(TColor a, TColor b, double x);

    // Written-out defaults, not derived from Custom; SetCustomColor overwrites all three sets.
    TRibbonColorSet NormalColors{0xEEEEEE, 0xE2E2E2, 0xB4B4B4};
    TRibbonColorSet HoverColors{0xFEF1E0, 0xFEEFDA, 0xD0A886};
    TRibbonColorSet PressedColors{0xFDE2BD, 0xFDDCB0, 0xD0A886};
    TColor FocusBorder = 0xD99D00;
    // A copy of the set the mouse state picked; the pressed look of a held Return key is not
    // stored here.
    TRibbonColorSet CurrentColors = NormalColors;

    TColor CustomColor() const { return Custom; }
    void SetCustomColor(TColor c);

    TColor Alpha() const { return AlphaColor; }
    void SetAlpha(TColor c);
    const QImage &Picture() const { return Pic; }
    void SetPicture(const QImage &pic);
    QString Caption() const { return CaptionText; }
    void SetCaption(const QString &s);

    // TextLeft applies only when AlignHorz is set and TextCentreAligned is not; TextTop only when
    // AlignHorz is clear.
    int TextLeft = 30;
    int TextTop = 30;
    // PicLeft is used only with AlignHorz; PicTop in both layouts.
    int PicLeft = 1;
    int PicTop = 1;
    bool AlignHorz = true;
    bool TextCentreAligned = false;

    bool ReturnHeld() const { return ReturnDown; }
    bool MouseInside() const { return Inside; }

    // Takes the focus, then emits clicked().
    void Click();

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void changeEvent(QEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseDoubleClickEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    void focusInEvent(QFocusEvent *) override;
    void focusOutEvent(QFocusEvent *) override;

private:
    void RebuildPictureBitmap();
    void DoEnter();
    void DoLeave();

    TColor Custom = 0xE4E4E4;
    // clDefault makes no pixel colour transparent.
    TColor AlphaColor = clDefault;
    QImage Pic;
    QImage PicBitmap;
    QImage DrawBitmap;
    // Set by any press, cleared on release or disable; a click needs it.
    bool MouseDown = false;
    bool Inside = false;
    QString CaptionText;
    bool ReturnDown = false;
};
