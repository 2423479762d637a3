#pragma once
// Showing, hiding or raising many widgets of one window as one step.
//
// Qt looks for the widget under the mouse pointer each time a widget of the
// window that holds the pointer is shown on its own: a round trip to the X
// server for the pointer's place, then a search through the widgets beside
// it. Shown one by one, n instruments of a sheet cost n searches of n
// widgets, seconds for a large sheet. Qt leaves the search out while another
// widget holds the mouse grab, so TPointerSearchHeld lets a widget that is
// never shown hold it (no window of its own: the window system's pointer is
// not grabbed, and no widget is told of it). At its end the widget under the
// pointer is found once and gets its enter event (the one the pointer was
// last over its leave event) as after one show of their parent.
//
// SetVisibleInSteps shows or hides a list of widgets that way, in steps of a
// few dozen milliseconds with an event pass between them (HubProcessEvents:
// input dropped), so the window is painted and a close or a signal ends the
// step, and the rest, at once. The grab is let go for each pass: a message
// box that comes up in one takes the user's clicks.
//
// KeepBack and ShowKeptBackInSteps show the children of a widget after it,
// in steps: a show of the parent leaves the kept back out, and they follow in
// steps. A widget's own show or hide in one of the passes (a picture hidden
// by its value) wins over the steps, and what a stopped step hands back gets
// the show it was kept from.
//
// HideInStepsHandingBack hides the shown widgets of a parent in steps before
// the parent itself hides, and then gives each back the state of a widget
// hidden only with its parent (the reverse of KeepBack), so the parent's
// next show is again one that KeepBack can step through. HandBack gives
// widgets still kept back that state once their parent is hidden again.
//
// SendPendingBounds delivers the move and resize events Qt holds back for a
// widget moved or sized while hidden. Qt delivers them at the widget's show,
// or, for every widget of the window at once, before the next render of any
// of its widgets: a load's hidden sheets have them delivered in steps.
//
// RaiseInOrder raises a list of widgets in order as one step: Qt moves each
// raised widget to the end of its parent's child list, a move of the whole
// list per raise, so raising n instruments one by one costs the square of n
// (over a second for 40,000, with no event pass).
//
// GUI thread only; nothing here is shared with another thread.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// How long a step shows or hides widgets before it lets the event loop pass.
inline constexpr int ShowStepMs = 25;

class TPointerSearchHeld
{
public:
    // Holds Qt's search for the widget under the pointer while the step
    // runs. Nothing is held when a widget already holds the mouse grab (Qt
    // searches nothing then anyway) or without a QApplication.
    TPointerSearchHeld();
    // Lets go and, unless the program is ending, gives the widget under the
    // pointer its enter event.
    ~TPointerSearchHeld();
    TPointerSearchHeld(const TPointerSearchHeld &) = delete;
    TPointerSearchHeld &operator=(const TPointerSearchHeld &) = delete;

    // Around an event pass: the grab is let go, then taken again.
    void Pause();
    void Resume();

private:
    // Never shown; made only when no widget held the grab at the start.
    std::unique_ptr<QWidget> FGrabber;
};

// Finds the widget under the pointer once and, when it lies in a window of
// this program and no mouse button is held, sends that window a mouse move to
// the pointer's place: the widget gets its enter event and the one left its
// leave event, as after a move of the pointer.
void EnterUnderPointer();

// Shows (visible) or hides each of `widgets` in list order, with Qt's search
// for the widget under the pointer held (see TPointerSearchHeld), in steps of
// about ShowStepMs with an event pass between them. A widget gone meanwhile
// is passed over. After each pass the step stops when the program is ending
// (TerminationRequested) or `goesOn`, when given, says no. Answers how many
// widgets of the list were handled: all of them unless it stopped.
[[nodiscard]] std::size_t SetVisibleInSteps(const std::vector<QPointer<QWidget>> &widgets,
                                            bool visible, const std::function<bool()> &goesOn = {});

// Runs `each` for the indexes 0 .. n - 1 in steps of about ShowStepMs with
// an event pass between them (HubProcessEvents: input dropped), so the
// window is painted and a close or a signal is taken meanwhile; stops after
// a pass when the program is ending (TerminationRequested) or `goesOn`, when
// given, says no. Answers how many indexes were run. The steps that free
// many instruments run this way.
[[nodiscard]] std::size_t RunInSteps(std::size_t n, const std::function<void(std::size_t)> &each,
                                     const std::function<bool()> &goesOn = {});

// Sends `w` and every widget in it the move and resize events Qt holds back
// for them (those moved or sized while hidden), as Qt does at a show, and
// marks them sent; what lies in a widget of `notInto` is left out.
void SendPendingBounds(QWidget *w, const std::vector<const QWidget *> &notInto = {});

// The pieces of a step that walk every instrument of a sheet (a list
// taken, the updates held, each told of a mode) are timed from one to the
// next: Pass() lets the event loop pass (HubProcessEvents: input dropped)
// when the pieces since the last one took a step's time, so that two such
// walks never add up without a pass; a small sheet makes none. It answers
// false when the program is ending or `goesOn`, when given, says no.
class TWalkPasses
{
public:
    TWalkPasses() { FSince.start(); }
    [[nodiscard]] bool Pass(const std::function<bool()> &goesOn = {});

private:
    QElapsedTimer FSince;
};

// Marks each of `widgets` (shown ones) hidden without a hide: the flags Qt's
// show of a parent reads (hidden, and never shown or hidden on its own), set
// without telling the widget, so that their parent's show leaves them out.
// A show or hide the widget makes of its own afterwards goes through as for
// any hidden widget and is seen by ShowKeptBackInSteps.
void KeepBack(const std::vector<QPointer<QWidget>> &widgets);

// Shows the widgets kept back as SetVisibleInSteps does, passing over each
// that was shown or hidden on its own since: its own state wins. When it
// stops before the end (with the program not ending), the rest is handed
// back: each still kept gets a show, which, with their parent no longer
// shown then (what `goesOn` should tell), only marks it shown and tells it
// so, and Qt shows it with its parent's next show. Answers how many were
// shown in steps.
[[nodiscard]] std::size_t ShowKeptBackInSteps(const std::vector<QPointer<QWidget>> &widgets,
                                              const std::function<bool()> &goesOn);

// Hides each of `widgets` (shown ones) as SetVisibleInSteps does, then runs
// `hideParent` (the hide of the widget they lie in) and gives each widget
// the steps hid, and still hidden, the state it had before them (hidden
// and shown on its own or not, as it was), which with its parent hidden
// then is that of a widget hidden only with it: the parent's next show
// shows it again. One shown on its own in a pass keeps that state. When the
// steps stop for the program's end, nothing more is done; when `goesOn` stops
// them, `hideParent` still runs and the widgets not reached stay as they
// are. Answers how many widgets were hidden in steps.
[[nodiscard]] std::size_t HideInStepsHandingBack(const std::vector<QPointer<QWidget>> &widgets,
                                                 const std::function<void()> &hideParent,
                                                 const std::function<bool()> &goesOn = {});

// Gives each of `widgets` still kept back (see KeepBack: neither shown nor
// hidden on its own since) the state of a widget hidden only with its
// parent, when that parent is not shown: its next show shows it at once.
// Under a parent shown, each still kept is shown instead.
void HandBack(const std::vector<QPointer<QWidget>> &widgets);

// Leaves the children of `parent` as raising each of `widgets` in turn, then
// `top`, leaves them: the other children below in their order, the widgets in
// list order above them, `top` above all. The widgets that already stand in
// list order above every other child are left where they are (no move, no
// repaint), so a parent already in that order costs one pass over its
// children. Shown widgets of another parent are judged the same way within
// their own parent: raised there only from the first one out of order on,
// one pass over its children. A hidden widget of another parent (an
// instrument's hidden embedded part) is left where it is.
void RaiseInOrder(QWidget *parent, const std::vector<QWidget *> &widgets, QWidget *top);
