#pragma once
// The instrument base: every instrument on a sheet is a TDWElement. It holds
// the name, the input text with its compile results, the received number and
// text behind a per-instrument spin lock, the refresh flags, and the virtual
// operations every instrument class fulfils. The class registry with its
// class-wide operations (refresh list, streaming, compile-state view,
// ElemCreate, Duplicate) lives here as well.

#include "core/uLists.h"
#include "core/uTypes.h"
#include "expression/uTokens.h"
#include "files/uFileObject.h"

#include <QPointer>
#include <QWidget>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TSheet;
class TFLSet;
class TEEListing;
class TDWElement;

// ---------------------------------------------------------------------------
// Rectangle shape that fills its element: the brush is the element's
// background, the pen its frame (drawn inside the rectangle, mitred corners).
class TFrameShape : public QWidget
{
public:
    explicit TFrameShape(QWidget *parent);

    TColor BrushColor() const { return FBrushColor; }
    void SetBrushColor(TColor c);
    TColor PenColor() const { return FPenColor; }
    void SetPenColor(TColor c);
    int PenWidth() const { return FPenWidth; }
    void SetPenWidth(int w);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    TColor FBrushColor = clWhite;
    TColor FPenColor = clSilver;
    int FPenWidth = 1;
};

// ---------------------------------------------------------------------------
// Services of edit mode that every instrument uses. Edit mode registers them
// at start; until then an element has no handle and the calls do nothing.
struct TEditModeHooks {
    // Creates the handle of a new element on the current sheet's edit panel.
    std::function<QWidget *(TDWElement *)> CreateEditComp;
    // The handle takes its element's bounds and a fresh picture of it.
    std::function<void(QWidget *handle)> UpdateBounds;
    // Places the selection frames around the selected handles again.
    std::function<void()> UpdateSelectionFrames;
    // Edit mode is switched on.
    std::function<bool()> EditModeActive;
};
extern TEditModeHooks EditModeHooks;

// Compile-state frame colours ($BBGGRR).
inline constexpr TColor clCompiledOk = 0x85C47D;
inline constexpr TColor clCompileError = 0x2222BD;
inline constexpr TColor clCompileNone = 0xC0C0C0;

// Qt event type of the deferred instrument event (message 1126).
inline constexpr int EvAsyncEventType = 1000 + 102; // QEvent::User + 102

// Input kinds.
enum TInputKind : int {
    ikNone = 0,
    ikExpression = 1,
    ikChannelText = 2,
    ikOutputChannel = 3,
    ikExpressionText = 4
};

// ---------------------------------------------------------------------------
class TDWElement : public QWidget, public TFileObject
{
    Q_OBJECT
public:
    // The owner becomes the parent; a sheet as owner puts the element on the
    // sheet's surface. The element joins the current sheet's element list.
    // It is not shown: ElemCreate shows it once its class has built its
    // parts (a part made by its owning instrument stays hidden).
    explicit TDWElement(QWidget *owner);
    // Removes the element from its sheet's list and frees its edit handle.
    ~TDWElement() override;
    TDWElement(const TDWElement &) = delete;
    TDWElement &operator=(const TDWElement &) = delete;

    // Fields, in the order of the class layout.
    int TypeNumber = 0;
    TFLSet *FileSet = nullptr;
    std::string Denom;    // at most 32 characters
    std::string Source;   // at most 255 characters
    std::string TypeName; // e.g. "DWNumericDisp"
    TFrameShape *FrameShape = nullptr;
    int FrameWidth = 6;
    TColor FrameColor = clSilver;
    QPointer<QWidget> EditComp;
    int InputKind = ikNone;
    bool Disabled = false;
    bool WantsRefresh = false;
    bool Embedded = false;
    bool RegisterChannels = true;
    bool HiddenInRun = false;
    bool Streams = false;
    double InitValue = 0;
    bool CompiledOk = false;
    bool SourceEmpty = false;
    int OutputChannel = 0;
    bool ComplexInput = false;
    TIntList InputChannels; // channels the input reads, in source order
    TTokenList Tokens;      // the input's tokens
    TProgram Program;       // postfix program, references into Tokens
    std::atomic<bool> NumberReceived{false};
    std::atomic<bool> NeedsRefresh{false};
    // Receiving thread, after a row was put into an element's own queue:
    // sets NeedsRefresh again. ReceiveValue/ReceiveString set it before the
    // row is queued, so a refresh running in between finds the queue empty
    // and clears the flag; without this the row would wait for the next
    // value to arrive.
    void RowQueued() { NeedsRefresh.store(true); }

    // The sheet whose element list holds this element (the sheet that was
    // current when it was created), or none.
    TSheet *Sheet() const { return FSheet; }

    // Virtual operations.
    virtual void ReceiveValue(double v);
    virtual void ReceiveString(const std::string &s);
    // Clears the pending flag; classes that draw call this first and then
    // read the value, so the last value of a burst is always drawn.
    virtual void Refresh();
    virtual void ResetToInit();
    virtual void BeforeCompile() {}
    virtual void StreamStart() {}
    virtual void StreamStop() {}
    virtual void NameChanged() {}
    virtual void SourceChanged() {}
    virtual void PanelResize(QWidget * /*sender*/) {}
    // A new instance of this element's class on the current sheet at (0, 0)
    // with every key of the class's file section copied; none when the class
    // is not registered.
    virtual TDWElement *Duplicate();
    virtual TEEListing *GetEditorListing() { return nullptr; }
    // Takes the texts of the language in force; only instruments that show
    // such texts (ShowsLangTexts) are asked.
    virtual void LangUpdate() {}
    [[nodiscard]] virtual bool ShowsLangTexts() const { return false; }
    virtual void HandleAsyncEvent(int /*param*/) {}
    virtual void ShowCompileState();
    virtual void HideCompileState();
    virtual TColor GetBckGndColor() const;
    virtual void SetBckGndColor(TColor c);
    virtual TColor GetFrameColor() const;
    virtual void SetFrameColor(TColor c);
    virtual void SetInitValue(double v);

    // Value and text under the element's spin lock; any thread.
    double GetValue() const;
    void SetValue(double v);
    std::string GetStringValue() const;
    void SetStringValue(const std::string &s);

    // The edit handle takes the element's bounds and a fresh picture.
    void SyncEditComp();
    // Hands `param` to HandleAsyncEvent on the GUI thread; any thread, never
    // waits. Pending events of a deleted element are dropped.
    void PostAsyncEvent(int param);

    // Key accessors shared by the file sections and property pages.
    bool GetDisabled() const { return Disabled; }
    void SetDisabled(bool b) { Disabled = b; }
    std::string GetDenom() const { return Denom; }
    void SetDenom(const std::string &s);
    std::string GetSource() const { return Source; }
    void SetSource(const std::string &s);
    int GetLeft() const { return x(); }
    void SetLeft(int v);
    int GetTop() const { return y(); }
    void SetTop(int v);
    int GetWidth() const { return width(); }
    void SetWidth(int v);
    int GetHeight() const { return height(); }
    void SetHeight(int v);
    int GetFrameWidth() const { return FrameWidth; }
    void SetFrameWidth(int w);
    double GetInitValue() const { return InitValue; }
    bool GetHiddenInRun() const { return HiddenInRun; }
    void SetHiddenInRun(bool b) { HiddenInRun = b; }

    // Takes the element off every channel's reader and writer list. While
    // the hub runs, the caller holds Terminal.ReceiveLock.
    void UnregisterFromHub();

    // Creates the element's edit handle (class constructors call this).
    void CreateEditComp();
    // From now on a resize of the element calls PanelResize (class
    // constructors call this once their child controls exist).
    void InstallResizeHandler() { FResizeHandler = true; }

    // ---- class-wide operations -------------------------------------------
    static void InitEditorListings();
    static void InitFileSets();
    static void CreateRefreshList();
    static void BuildRefreshList();
    static void RefreshPending();
    static void StreamStartAll();
    static void StreamStopAll();
    // Shows the compile state when CompileStateShows says so, with the
    // instruments hidden in run mode.
    static void ShowCompileStateAll();
    // What becomes of the instruments hidden in run mode when the compile
    // state goes: hidden with it, or left shown for the edit page that
    // shows them anyway (no hide and show again).
    enum class THiddenInRun { Hide, StayShown };
    static void HideCompileStateAll(THiddenInRun hidden = THiddenInRun::Hide);
    // The option is on, no interface is connected and edit mode is off.
    [[nodiscard]] static bool CompileStateShows();
    static const std::vector<TDWElement *> &RefreshList();
    // Takes `going` (elements about to be deleted) off the refresh list in
    // one pass, so their deletion need not search it.
    static void LeaveRefreshList(const std::vector<TDWElement *> &going);

    static bool CompileStateOption; // project key, on by default
    static bool CompileStateShown;

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    // The setter of a flag that decides what the name line shows: stores
    // it, writes the line anew and refreshes the edit handle.
    void SetNameFlag(bool &flag, bool b)
    {
        flag = b;
        NameChanged();
        SyncEditComp();
    }

private:
    TSheet *FSheet = nullptr;
    bool FResizeHandler = false;
    bool FRefreshListed = false; // on the refresh list

    double FValue = 0;
    std::string FText;
    mutable std::atomic<int> FValueLock{0};

    void LockValue() const;
    void UnlockValue() const;
    friend class TSheet;
};

// ---------------------------------------------------------------------------
// A hidden part that hands every received number and text on to its owner.
class TAttachedDWElement : public TDWElement
{
    Q_OBJECT
public:
    using TDWElement::TDWElement;

    std::function<void(TAttachedDWElement *sender, double v)> OnOwnerValue;
    std::function<void(TAttachedDWElement *sender, const std::string &s)> OnOwnerText;

    void ReceiveValue(double v) override;
    void ReceiveString(const std::string &s) override;
};

// ---------------------------------------------------------------------------
// Base of the instruments that send: adds the send-animation option.
class TDWAnimElement : public TDWElement
{
    Q_OBJECT
public:
    explicit TDWAnimElement(QWidget *owner);

    bool ShowAnim = true;
    bool GetShowAnim() const { return ShowAnim; }
    void SetShowAnim(bool b) { ShowAnim = b; }
};

// ---------------------------------------------------------------------------
// The registry of instrument classes. The 24 classes have a fixed order that
// decides the order of property pages and file sections; each class adds
// itself when its unit is linked in, into its own slot.
struct TDWElementClass {
    std::string Name; // class name, e.g. "TDWNumericDisp"
    // Virtual constructor: a new instance with the given owner.
    std::function<TDWElement *(QWidget *owner)> Construct;
    // Declares the class's file section and returns it.
    std::function<TFLSet *()> InitFileSet;
    // Builds (or rebuilds after a language change) the class's page.
    std::function<void()> InitEditorListing;
    // Whether an object is an instance of the class (or of one derived
    // from it): what the class's page may be bound to.
    bool (*IsInstance)(const TFileObject *obj) = nullptr;

    // Class-level state.
    TFLSet *FileSet = nullptr;
    TEEListing *EditorListing = nullptr;
    QPointer<TDWElement> LastDuplicate;
};

inline constexpr std::array<const char *, 24> ElementClassOrder = {
    "TDWAnalogDisp", "TDWNumericDisp", "TDWTimeChart", "TDWXYChart",  "TDWRemoteLabel",
    "TDWStringSend", "TDWButton",      "TDWled",       "TDWBlinkLED", "TDWFileRec",
    "TDWPicture",    "TDWSwitch",      "TDWInOut",     "TDWBargraph", "TDWNumericOut",
    "TDWClock",      "TDWBeep",        "TDWMultiLED",  "TDWLUT",      "TDWBmpButton",
    "TDWBmpSwitch",  "TDWBmpSlider",   "TDWTrayIcon",  "TDWConsole"};

// Puts a class into its slot. False for a name outside the fixed list, a
// slot already taken or a class without constructor.
bool RegisterElementClass(TDWElementClass cls);
// The registered class of that name, or none.
TDWElementClass *FindElementClass(const std::string &name);
// The registered class whose file section is `set`, or none.
TDWElementClass *FindElementClassBySet(const TFLSet *set);
// A new instance of the class on the current sheet, shown with all its parts
// (none when there is no current sheet).
TDWElement *ElemCreate(TDWElementClass &cls);
