#pragma once
// The About box: program version and build date, the libraries the program
// is built on, a short note, and a small running-cheetah animation.

#include <QImage>
#include <QWidget>
#include <array>

class QLabel;
class QPlainTextEdit;
class QTimer;
class TEmbeddedModalFormItem;
class TEmbeddedModalFormManager;

// Constants of the program, not translated.
inline constexpr const char *AboutVersion = "V1.6";
inline constexpr const char *AboutPlatform = " (ARMV6Linux)";
inline constexpr const char *AboutDate = "12.02.2020";

// The animation: eight frames drawn in turn into the background picture,
// every 50 ms, for the whole run.
class TRunningCheetah : public QWidget
{
    Q_OBJECT
public:
    explicit TRunningCheetah(QWidget *owner = nullptr);

    bool Animated = true;
    QTimer *Timer = nullptr;
    int FrameIndex = 0;
    QImage Background;            // "Background", keeps the last frame drawn into it
    std::array<QImage, 8> Frames; // "RunCheetah1" to "RunCheetah8"

    // Next frame (0 after 7) and a repaint.
    void Tick();

protected:
    void paintEvent(QPaintEvent *) override;
};

class TFormAbout : public QWidget
{
    Q_OBJECT
public:
    explicit TFormAbout(QWidget *parent = nullptr);

    QLabel *Label1 = nullptr;
    QPlainTextEdit *MemoVersion = nullptr;
    QPlainTextEdit *MemoLibs = nullptr;
    QPlainTextEdit *MemoInfo = nullptr;
    TRunningCheetah *RunningCheetah1 = nullptr;

    // Fills the text areas from the current resource texts (at start and
    // after every language change).
    void FillTexts();
    // The form's own caption and label.
    void ApplyFormTexts();
    // The library note's font: a little smaller than the other texts.
    void UseLibraryFont();
    // The library note and the text below it take the height their texts
    // need at the current width (after filling, a font change or a resize).
    void FitTexts();

protected:
    void resizeEvent(QResizeEvent *) override;
};

// The About dialog item: OK only ("OK"), title "Über Dashwerk" with title bar.
TEmbeddedModalFormItem *CreateAboutItem(TEmbeddedModalFormManager *manager, TFormAbout *form);

extern TFormAbout *FormAbout;
