#pragma once
// The small progress window shown inside the main window while a project is
// saved or loaded. While it shows its progress, pending events run without
// the user's input (PassEventsWithoutInput), so timers and repaints go on
// but no command can start; a close request ends the program.

#include "files/uFileLoad.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

class QLabel;
class TEmbeddedModalFormItem;

class TFormLoadSave : public QWidget, public TProjectProgress
{
    Q_OBJECT
public:
    explicit TFormLoadSave(QWidget *parent = nullptr);
    ~TFormLoadSave() override;

    QWidget *PanelProgressBar = nullptr;
    QWidget *ProgbarBckgnd = nullptr;
    QLabel *ImageProgDisabled = nullptr;
    QLabel *ImageProgEnabled = nullptr;
    QLabel *ImageProgress = nullptr;

    int Position = 0;
    int StepCount = 1;
    int StepIndex = 1;
    // How long the full bar stays visible at the end, in milliseconds.
    static int PauseMs;

    // Its dialog item: title "Datei...", no buttons, title bar shown.
    std::unique_ptr<TEmbeddedModalFormItem> Item;

    // TProjectProgress: the title of the run and the dialog shown; percent
    // and steps; the full bar for PauseMs, then closed; closed at once.
    void Begin(bool saving) override;
    void SetPercent(int p) override;
    void SetStepCount(int n) override;
    void Step() override;
    void Finish() override;
    void Abort() override;

    // Position := p clamped to 0..100; the progress picture takes that share
    // of the panel's width less 4 pixels.
    void SetBarPosition(int p);

    // Creates FormLoadSave with its dialog item on the main window's dialog
    // manager and makes it the progress of project loading and saving.
    static void Init();

protected:
    void resizeEvent(QResizeEvent *) override;

private:
    void CloseItem();
    // One pass of the event loop without user input (a close request is
    // taken).
    void ProcessPending();
    QElapsedTimer FSincePass; // from the last pass
};

extern QPointer<TFormLoadSave> FormLoadSave;
