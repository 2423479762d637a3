#pragma once
// The rows of a property page: 28 kinds of entry, each a 380-pixel panel
// with a caption and its controls, bound to a getter and a setter of the
// class whose page it belongs to.
//
// Every kind has a class-level Add that the page builders call, one call per
// row from top to bottom. In build mode Add creates the entry in the build
// target at the running top; in rebuild mode (after a language change) it
// takes the next existing entry of the current page and only re-applies its
// texts. Getters and setters act on the page's bound object.
//
// Loading: LoadValue shows the object's current values. Storing: when the
// user finishes an edit (Return or focus loss in a text field, every change
// of a checkbox or choice box, a button click) the entry reads its control,
// checks the value and calls the setter; a number text that does not parse
// is never stored. Integers are strict decimal texts; real numbers accept
// "," or "." as separator and are shown with the program's separator.
//
// Indexes: an entry with HasIndex of an indexed kind publishes its Index in
// EEIndex before each getter or setter call; any other entry on a sub-page
// publishes the sub-page's index instead.

#include "core/uTypes.h"
#include "elements/uDialogSeam.h"
#include "files/uFileObject.h"

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QTableWidget;
class TEEListing;
class TEESubListing;
class TRibbonButton;

inline constexpr int EntryWidth = 380;
inline constexpr int EntryHeight = 40;
inline constexpr TColor InputRowColor = 0xFEEDDC;
inline constexpr TColor OutputRowColor = 0xDCFEDF;
inline constexpr TColor SwatchInitialFill = 0x4080FF;
inline constexpr TColor SwatchPen = 0xB4B4B4;
inline constexpr TColor GreyedTitleColor = 0x808080;
inline constexpr TColor LineColor = 0xC0C0C0;

// A number as a real field shows it: general format, up to 15 significant
// digits, the program's decimal separator.
std::string EntryFloatText(double x);

// Marks a field the program opened for the user to type into (a property
// entry's text field, a sheet tab's rename field): while such a field has
// the keyboard focus the user edits it, and a request kept for after a step
// (a sheet chosen by the function "sheet") waits for it as it waits for a
// dialog. GUI thread only.
void MarkAsEditedField(QWidget *field);
// Marks the entry field of a control whose value the user sends (a text
// sender's, a numeric entry's): the user edits it from the moment they give
// it the focus (a click, Tab) or type into it until its value goes off
// (SentFromField) or the focus leaves it; meanwhile a kept request waits for
// it as above. GUI thread only.
void MarkAsSendField(QLineEdit *field);
// The value of such a field went off (Return, its send button): it holds no
// kept request until the user types into it or gives it the focus again.
void SentFromField(QLineEdit *field);
// The widget is such a field, and the user edits it (see above).
[[nodiscard]] bool IsEditedField(const QWidget *widget);

// ---------------------------------------------------------------------------
// Controls of the entries.

// A one-line text field that reports the end of an edit: Return (or Enter)
// and every loss of the focus, except to a popup or another window.
class TEEEdit : public QLineEdit
{
public:
    explicit TEEEdit(QWidget *parent);
    std::function<void()> OnEditDone;
    // Reports the end of an edit now.
    void FinishEdit();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
};

// The caption of an entry: it measures every text it is given, so a caption
// is never cut to the size of an earlier one, whoever sets it (a builder that
// numbers its rows sets the captions directly).
class TEELabel : public QLabel
{
    Q_OBJECT
public:
    explicit TEELabel(QWidget *parent);
    // Shows `text` and sizes the label to it. Hides QLabel::setText so that a
    // caller holding the entry's label comes here.
    void setText(const QString &text);

protected:
    // A text given past setText (through a QLabel pointer) is measured when
    // the label is shown.
    void showEvent(QShowEvent *e) override;
};

// A colour rectangle that reacts to a click.
class TEESwatch : public QWidget
{
public:
    explicit TEESwatch(QWidget *parent);
    TColor Fill() const { return FFill; }
    void SetFill(TColor c);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    TColor FFill = SwatchInitialFill;
};

// ---------------------------------------------------------------------------
// Base of every entry.
class TEEEintrag : public QWidget
{
public:
    ~TEEEintrag() override;

    TEEListing *OwnerPage = nullptr;
    bool HasIndex = false;
    int Index = 0;

    // Shows the object's current values (nothing for none).
    virtual void LoadValue(TFileObject *obj);
    // Publishes the entry's index (see the header comment).
    void SelectIndex() const;
    // The index a sub-page opened from this row shows.
    int RowIndex() const;
    // The caption as kept for the index title (at most 32 characters).
    const QString &KeptCaption() const { return FKeptCaption; }
    // The entry fills its page instead of being stacked (value viewer).
    bool FillsPage() const { return FFillsPage; }
    // Panel colour; the default colour means the page's colour.
    void SetPanelColor(TColor c);

protected:
    // Creates the panel in the build target at the running top (build mode)
    // or outside any page (a rebuild that found a different kind).
    explicit TEEEintrag(int height = EntryHeight);
    // Kinds that publish their own index when HasIndex is set.
    virtual bool IndexedKind() const { return false; }
    // The object stores go to: the bound object while this entry's page is
    // the one shown (none otherwise, or once it was deleted).
    TFileObject *Bound() const;

    void KeepCaption(const QString &caption, int maxChars = 32);
    // Keeps the caption and shows it in `label`.
    void ShowCaption(TEELabel *label, const QString &caption);
    // With an object and a getter: publishes the index, reads the value and
    // hands it to `show`.
    template <class T, class Show>
    void LoadInto(TFileObject *obj, const TGetter<T> &get, Show &&show) const
    {
        if (!obj || !get)
            return;
        SelectIndex();
        show(get(obj));
    }
    // With a bound object and a setter: publishes the index and stores
    // `value`. Returns the object stored to, none when nothing was stored.
    template <class T> TFileObject *StoreBound(const TSetter<T> &set, const T &value) const
    {
        TFileObject *obj = Bound();
        if (!obj || !set)
            return nullptr;
        SelectIndex();
        set(obj, value);
        return obj;
    }
    TEELabel *MakeLabel(int left, int top, int width, int height, const QString &text,
                        bool bold = false);
    TEEEdit *MakeField(int left, int top, int width, int height, const QString &initial);
    TRibbonButton *MakeArrowButton();

    QString FKeptCaption;
    bool FFillsPage = false;
};

// ---------------------------------------------------------------------------
// Titles, lines and text.

class TEEETitel : public TEEEintrag
{
public:
    static TEEETitel *Add(const QString &caption);
    TEELabel *Label = nullptr;

protected:
    explicit TEEETitel(bool bold = true);
    void ApplyCaption(const QString &caption);
};

class TEEESubTitel : public TEEETitel
{
public:
    static TEEESubTitel *Add(const QString &caption);

protected:
    TEEESubTitel() : TEEETitel(false) {}
};

// A bold title that reads its caption followed by EEIndex.
class TEEEIndexTitel : public TEEETitel
{
public:
    static TEEEIndexTitel *Add(const QString &caption);
    void LoadValue(TFileObject *obj) override;
};

// A bold title with a switch; the ticked switch means the object is active.
// The getter and setter read and write the disabled flag.
class TEEETitelActive : public TEEEintrag
{
public:
    static TEEETitelActive *Add(const QString &caption, TGetter<bool> getActive,
                                TSetter<bool> setActive);
    void LoadValue(TFileObject *obj) override;

    TEELabel *Label = nullptr;
    QCheckBox *Check = nullptr;
    TGetter<bool> GetActive;
    TSetter<bool> SetActive;

protected:
    TEEETitelActive();
    void CheckChanged(bool ticked);
    void ShowTicked(bool ticked);
};

class TEEELinie : public TEEEintrag
{
public:
    static TEEELinie *Add();

protected:
    TEEELinie();
    void paintEvent(QPaintEvent *) override;
};

class TEEEZeichenfeld : public TEEEintrag
{
public:
    static TEEEZeichenfeld *Add(const QString &caption, TGetter<std::string> getText,
                                TSetter<std::string> setText);
    void LoadValue(TFileObject *obj) override;

    TEELabel *Label = nullptr;
    TEEEdit *Field = nullptr;
    TGetter<std::string> GetText;
    TSetter<std::string> SetText;

protected:
    TEEEZeichenfeld();
    bool IndexedKind() const override { return true; }
    void Store();
};

class TEEEZeichenUAuswahl : public TEEEintrag
{
public:
    static TEEEZeichenUAuswahl *Add(const QString &caption, const QString &checkCaption,
                                    TGetter<std::string> getText, TSetter<std::string> setText,
                                    TGetter<bool> getActive, TSetter<bool> setActive);
    void LoadValue(TFileObject *obj) override;

    TEELabel *Label = nullptr;
    TEEEdit *Field = nullptr;
    QCheckBox *Check = nullptr;
    TGetter<std::string> GetText;
    TSetter<std::string> SetText;
    TGetter<bool> GetActive;
    TSetter<bool> SetActive;

protected:
    TEEEZeichenUAuswahl();
    bool IndexedKind() const override { return true; }
    void ApplyTexts(const QString &caption, const QString &checkCaption);
    void Bind(TGetter<std::string> getText, TSetter<std::string> setText, TGetter<bool> getActive,
              TSetter<bool> setActive);
};

// An expression with a "show" checkbox: the input (light blue row, "=") or
// the output (light green row, "=>").
template <bool Output> class TEEEExprUAuswahl : public TEEEZeichenUAuswahl
{
public:
    static TEEEExprUAuswahl *Add(TGetter<std::string> getExpr, TSetter<std::string> setExpr,
                                 TGetter<bool> getActive, TSetter<bool> setActive);
    TEELabel *EqLabel = nullptr;

protected:
    TEEEExprUAuswahl();
};
extern template class TEEEExprUAuswahl<false>;
extern template class TEEEExprUAuswahl<true>;
using TEEEEingangUAuswahl = TEEEExprUAuswahl<false>;
using TEEEAusgangUAuswahl = TEEEExprUAuswahl<true>;

// Input expression (light blue row).
class TEEEEingang : public TEEEintrag
{
public:
    static TEEEEingang *Add(TGetter<std::string> getInput, TSetter<std::string> setInput);
    void LoadValue(TFileObject *obj) override;
    // A caption of the row's own instead of "Eingang" or "Ausgang"; a builder
    // gives it after every Add, since Add puts the usual one back.
    void SetCaption(const QString &caption) { ShowCaption(Label, caption); }

    TEELabel *Label = nullptr;
    TEELabel *EqLabel = nullptr;
    TEEEdit *Field = nullptr;
    TGetter<std::string> GetInput;
    TSetter<std::string> SetInput;

protected:
    TEEEEingang();
    bool IndexedKind() const override { return true; }
    // Caption and row colour of the input or the output.
    void ShowLook(bool output);
};

// Output expression (light green row).
class TEEEAusgang : public TEEEEingang
{
public:
    static TEEEAusgang *Add(TGetter<std::string> getOutput, TSetter<std::string> setOutput);
};

// ---------------------------------------------------------------------------
// Number fields.

// Caption and two small captioned fields.
class TEEEPaarFeld : public TEEEintrag
{
public:
    TEELabel *Label = nullptr;
    TEELabel *Label1 = nullptr;
    TEEEdit *Field1 = nullptr;
    TEELabel *Label2 = nullptr;
    TEEEdit *Field2 = nullptr;

    // Reads the field that finished its edit and stores it when valid.
    virtual void StoreValue(QObject *sender);

protected:
    TEEEPaarFeld();
    void ApplyTexts(const QString &caption, const QString &caption1, const QString &caption2);
    QString FKept1, FKept2;
};

// Two numbers of type T (int or double) in Field1 and Field2 of a two-field
// layout (TEEEPaarFeld or TEEEDoppelFeld): the accessors, bound when the
// entry is created, and loading both values.
template <class Fields, class T> class TEEENumZwei : public Fields
{
public:
    void LoadValue(TFileObject *obj) override;

    TGetter<T> Get1, Get2;
    TSetter<T> Set1, Set2;

protected:
    // The next entry of a page being rebuilt, else a new one bound to the
    // accessors.
    template <class E>
    static E *TakeOrCreate(TGetter<T> get1, TSetter<T> set1, TGetter<T> get2, TSetter<T> set2);
};

// A pair of numbers of type T (int or double). Finishing a field stores
// that field only; a real pair then shows the stored values again (also in
// place of a text that does not parse), an integer pair leaves the typed text.
template <class T> class TEEENumPaar : public TEEENumZwei<TEEEPaarFeld, T>
{
public:
    static TEEENumPaar *Add(const QString &caption, const QString &caption1,
                            const QString &caption2, TGetter<T> get1, TSetter<T> set1,
                            TGetter<T> get2, TSetter<T> set2);
    void StoreValue(QObject *sender) override;
};
extern template class TEEENumZwei<TEEEPaarFeld, int>;
extern template class TEEENumZwei<TEEEPaarFeld, double>;
extern template class TEEENumPaar<int>;
extern template class TEEENumPaar<double>;
using TEEEIntPaar = TEEENumPaar<int>;
using TEEERealPaar = TEEENumPaar<double>;

// Caption and one field.
class TEEEEinfachFeld : public TEEEintrag
{
public:
    TEELabel *Label = nullptr;
    TEEEdit *Field = nullptr;

    virtual void StoreValue(QObject *sender);

protected:
    TEEEEinfachFeld();
    void ApplyCaption(const QString &caption);
};

// One number of type T (int or double); a stored value is shown again as
// the setter left it, a text that does not parse stays.
template <class T> class TEEENumFeld : public TEEEEinfachFeld
{
public:
    static TEEENumFeld *Add(const QString &caption, TGetter<T> get, TSetter<T> set);
    void LoadValue(TFileObject *obj) override;
    void StoreValue(QObject *sender) override;

    TGetter<T> Get;
    TSetter<T> Set;
};
extern template class TEEENumFeld<int>;
extern template class TEEENumFeld<double>;
using TEEEIntFeld = TEEENumFeld<int>;
using TEEERealFeld = TEEENumFeld<double>;

// Two captioned fields.
class TEEEDoppelFeld : public TEEEintrag
{
public:
    TEELabel *Label1 = nullptr;
    TEEEdit *Field1 = nullptr;
    TEELabel *Label2 = nullptr;
    TEEEdit *Field2 = nullptr;

    // Reads both fields and stores each valid one.
    virtual void StoreValue(QObject *sender);

protected:
    TEEEDoppelFeld();
    void ApplyTexts(const QString &caption1, const QString &caption2);
};

// Two numbers of type T (int or double); finishing either field stores
// each field whose text parses, without showing the values again.
template <class T> class TEEENumDoppel : public TEEENumZwei<TEEEDoppelFeld, T>
{
public:
    static TEEENumDoppel *Add(const QString &caption1, const QString &caption2, TGetter<T> get1,
                              TSetter<T> set1, TGetter<T> get2, TSetter<T> set2);
    void StoreValue(QObject *sender) override;
};
extern template class TEEENumZwei<TEEEDoppelFeld, int>;
extern template class TEEENumZwei<TEEEDoppelFeld, double>;
extern template class TEEENumDoppel<int>;
extern template class TEEENumDoppel<double>;
using TEEEIntDoppel = TEEENumDoppel<int>;
using TEEERealDoppel = TEEENumDoppel<double>;

// ---------------------------------------------------------------------------
// Checkbox and description.

class TEEEAuswahlFeld : public TEEEintrag
{
public:
    static TEEEAuswahlFeld *Add(const QString &caption, const QString &checkCaption,
                                TGetter<bool> get, TSetter<bool> set);
    void LoadValue(TFileObject *obj) override;
    virtual void StoreValue(QObject *sender);

    TEELabel *Label = nullptr;
    QCheckBox *Check = nullptr;
    TGetter<bool> Get;
    TSetter<bool> Set;

protected:
    TEEEAuswahlFeld();
};

// A read-only text of `height` pixels; the row takes that height.
class TEEEBeschreibung : public TEEEintrag
{
public:
    static TEEEBeschreibung *Add(int height, const QString &text);
    QLabel *Memo = nullptr;

protected:
    explicit TEEEBeschreibung(int height);
};

// ---------------------------------------------------------------------------
// Pickers (dialogs and lists) and navigation.

// Colour as "$" and eight hex digits, a swatch and a colour dialog.
class TEEEFarbe : public TEEEintrag
{
public:
    static TEEEFarbe *Add(const QString &caption, TGetter<TColor> get, TSetter<TColor> set);
    void LoadValue(TFileObject *obj) override;

    TEELabel *Label = nullptr;
    TEEEdit *Field = nullptr;
    TEESwatch *Swatch = nullptr;
    TRibbonButton *Arrow = nullptr;
    TColorDialogData ColorDialog;
    TGetter<TColor> Get;
    TSetter<TColor> Set;

protected:
    TEEEFarbe();
    bool IndexedKind() const override { return true; }
    void FieldDone();
    void PickColor();
};

// Font name, size, colour swatch, font dialog and colour dialog.
class TEEEFont : public TEEEintrag
{
public:
    static TEEEFont *Add(const QString &caption, TGetter<TDWFont> get, TSetter<TDWFont> set);
    void LoadValue(TFileObject *obj) override;

    TEELabel *Label = nullptr;
    TEEEdit *NameField = nullptr;
    TEEEdit *SizeField = nullptr;
    TEESwatch *Swatch = nullptr;
    TRibbonButton *Arrow = nullptr;
    TFontDialogData FontDialog;   // the font loaded or applied last
    TColorDialogData ColorDialog; // the colour chosen in it last
    TGetter<TDWFont> Get;
    TSetter<TDWFont> Set;

protected:
    TEEEFont();
    void FieldDone();
    void PickFont();
    void PickColor();
};

// Common part of the three file name kinds.
class TEEEFileNameEntry : public TEEEintrag
{
public:
    void LoadValue(TFileObject *obj) override;

    TEELabel *Label = nullptr;
    TEEEdit *Field = nullptr;
    TRibbonButton *Arrow = nullptr;
    std::string CurrentFile;
    TGetter<std::string> Get;
    TSetter<std::string> Set;

    // The dialog the arrow button runs.
    virtual TFileDialogData &FileDialog() = 0;

protected:
    TEEEFileNameEntry();
    bool IndexedKind() const override { return true; }
    void FieldDone();
    void PickFile();
    void Bind(const QString &caption, TGetter<std::string> get, TSetter<std::string> set,
              bool created);
};

// File name with a save dialog of its own.
class TEEEDateiauswahl : public TEEEFileNameEntry
{
public:
    static TEEEDateiauswahl *Add(const QString &caption, TGetter<std::string> get,
                                 TSetter<std::string> set);
    TFileDialogData SaveDialog;
    TFileDialogData &FileDialog() override { return SaveDialog; }

protected:
    TEEEDateiauswahl();
};

// File name with the open dialog that all entries of the kind share.
class TEEEDateiOeffnen : public TEEEFileNameEntry
{
public:
    static TEEEDateiOeffnen *Add(const QString &caption, TGetter<std::string> get,
                                 TSetter<std::string> set);
    static TFileDialogData &SharedDialog();
    TFileDialogData &FileDialog() override { return SharedDialog(); }
};

// Picture file name with the picture dialog that all entries of the kind share.
class TEEEBildDatei : public TEEEFileNameEntry
{
public:
    static TEEEBildDatei *Add(const QString &caption, TGetter<std::string> get,
                              TSetter<std::string> set);
    static TFileDialogData &SharedDialog();
    TFileDialogData &FileDialog() override { return SharedDialog(); }
};

// A choice box; the value is the 0-based item index.
class TEEEAuswahlbox : public TEEEintrag
{
public:
    static TEEEAuswahlbox *Add(const QString &caption, const QStringList &items, TGetter<int> get,
                               TSetter<int> set);
    void LoadValue(TFileObject *obj) override;

    TEELabel *Label = nullptr;
    QComboBox *Box = nullptr;
    TGetter<int> Get;
    TSetter<int> Set;

protected:
    TEEEAuswahlbox();
    bool IndexedKind() const override { return true; }
    void SelectionChanged(int index);
};

// A row whose arrow button opens a sub-page.
class TEEESubLister : public TEEEintrag
{
public:
    static TEEESubLister *Add(const QString &caption);

    TEELabel *Label = nullptr;
    TRibbonButton *Arrow = nullptr;
    TEESubListing *SubPage = nullptr;

    // The arrow button's click.
    void OpenSub();

protected:
    TEEESubLister();
    bool IndexedKind() const override { return true; }
};

// Input expression of one item, its colour, and an arrow to its sub-page.
class TEEEEingColSub : public TEEEintrag
{
public:
    static TEEEEingColSub *Add(const QString &caption, TGetter<std::string> getInput,
                               TSetter<std::string> setInput, TGetter<TColor> getColor,
                               TSetter<TColor> setColor);
    void LoadValue(TFileObject *obj) override;

    TEELabel *Label = nullptr;
    TEELabel *EqLabel = nullptr;
    TEEEdit *Field = nullptr;
    TEESwatch *Swatch = nullptr;
    TRibbonButton *Arrow = nullptr;
    TEESubListing *SubPage = nullptr;
    TColorDialogData ColorDialog;
    TGetter<std::string> GetInput;
    TSetter<std::string> SetInput;
    TGetter<TColor> GetColor;
    TSetter<TColor> SetColor;

    void OpenSub();

protected:
    TEEEEingColSub();
    bool IndexedKind() const override { return true; }
    void PickColor();
};

// A read-only table of value pairs that fills its page.
class TEEEArrayViewer : public TEEEintrag
{
public:
    static TEEEArrayViewer *Add(TGetter<std::string> getCaption,
                                TGetter<std::vector<double>> getXValues,
                                TGetter<std::vector<double>> getYValues);
    void LoadValue(TFileObject *obj) override;

    TEELabel *Label = nullptr;
    QTableWidget *Grid = nullptr;
    // The two columns, header text first.
    QStringList Column1;
    QStringList Column2;
    TGetter<std::string> GetCaption;
    TGetter<std::vector<double>> GetXValues;
    TGetter<std::vector<double>> GetYValues;

protected:
    TEEEArrayViewer();
    bool IndexedKind() const override { return true; }
    void resizeEvent(QResizeEvent *e) override;
    void FillGrid();
};
