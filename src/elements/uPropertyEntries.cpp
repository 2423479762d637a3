/*
 * Implements the row kinds that fill the property editor's pages: titles, lines, text, number,
 * pair and check rows, and descriptions. Each kind's static Add first asks TakeNext for the next
 * existing entry of exactly that kind, which happens only during a rebuild. If there is none, it
 * creates a new entry, and the TEEEintrag constructor places it into the build target. Either way,
 * Add then applies the row's texts. LoadValue publishes the row's index and reads the bound object
 * through the stored getters. An edit goes back through the setters when a field's edit ends by
 * Enter or focus loss, or when a checkbox toggles. The edited-field marks let the editor tell
 * whether a field holds an edit in progress.
 */
#include "elements/uPropertyEntries.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPlainText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uRibbonButton.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

#include <type_traits>

namespace
{

// Qt's toStdString produces UTF-8 and fromStdString reads UTF-8, so texts pass unchanged between
// the fields and the std::string getters and setters.
std::string Utf8(const QString &s)
{
    return s.toStdString();
}

QString FromUtf8(const std::string &s)
{
    return QString::fromStdString(s);
}

// WindowText is the palette role a QLabel draws its text with; the active title uses this to grey
// its caption.
void SetTextColor(QWidget *w, TColor c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, ColorToQColor(c));
    w->setPalette(pal);
}

// A checkbox at (left, top), at least `width` x `height`, as wide as its text needs.
QCheckBox *MakeCheck(QWidget *parent, int left, int top, int width, int height, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setGeometry(left, top, width, height);
    return c;
}

void SetCheckText(QCheckBox *c, const QString &text, int minWidth)
{
    c->setText(text);
    // The height stays and the width grows to the text's size hint but never below minWidth: with
    // 60 and a hint of 85 the box becomes 85 wide, with a hint of 40 it stays 60.
    c->resize(std::max(minWidth, c->sizeHint().width()), c->height());
}

void SetCheckedQuietly(QCheckBox *c, bool ticked)
{
    // Loading a value must not fire toggled, whose handlers write back to the bound object; the
    // blocker lifts when it goes out of scope.
    const QSignalBlocker block(c);
    c->setChecked(ticked);
}

// How a number field shows and reads its value: integers as strict decimal
// texts, real numbers with "," or "." and the program's separator.
QString NumberText(int v)
{
    return QString::number(v);
}

QString NumberText(double v)
{
    return FromUtf8(EntryFloatText(v));
}

bool ParseNumber(const QString &text, int &v)
{
    // `v` is assigned even when the text does not parse; callers use it only when the result is
    // true.
    bool ok = false;
    v = StrToIntStrict(Utf8(text), ok);
    return ok;
}

bool ParseNumber(const QString &text, double &v)
{
    bool ok = false;
    v = StrToFloatChk(Utf8(text), ok);
    return ok;
}

// How an expression row looks: the input's or the output's.
struct TExprRowLook {
    const char *CaptionKey;
    int EqLeft, EqWidth;
    const char *Eq;
    TColor Color;
};

// Indexed by the Output flag of an expression row: [0] is the input look, [1] the output look.
// EqLeft and EqWidth place the label that shows the sign.
constexpr TExprRowLook ExprRowLook[2] = {
    {"upropertyeditor.seeinput", 128, 8, "=", InputRowColor},
    {"upropertyeditor.seeoutput", 118, 12, "=>", OutputRowColor},
};
constexpr const TExprRowLook &InputLook = ExprRowLook[0];
constexpr const TExprRowLook &OutputLook = ExprRowLook[1];

} // namespace

std::string EntryFloatText(double x)
{
    // Formats x with FloatToStrComma, then ReplaceDecimalSeparator puts in the system's decimal
    // separator.
    return ReplaceDecimalSeparator(FloatToStrComma(x), SystemDecimalSeparator());
}

namespace
{

// The dynamic property that marks a field the user edits: EditedWhileFocused
// while it has the focus, EditedUntilSent while it has the focus and holds
// a change not sent (its modified flag).
constexpr char EditedFieldMark[] = "editedField";
// An unmarked widget has no such property, which reads as 0 and so as neither value.
constexpr int EditedWhileFocused = 1;
constexpr int EditedUntilSent = 2;

// Sets a send field's modified flag when the user gives it the focus: from
// then on they edit it, before they type. A child of the field.
class TSendFieldFocus : public QObject
{
public:
    // Parented to the field, so the filter is deleted together with the field.
    explicit TSendFieldFocus(QLineEdit *field) : QObject(field), FField(field) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == FField && e->type() == QEvent::FocusIn) {
            const Qt::FocusReason why = static_cast<QFocusEvent *>(e)->reason();
            // Only focus the user gives by mouse, Tab, Backtab or a shortcut sets the flag. Focus
            // returning after a popup, a window activation or a programmatic focus change leaves
            // the field unedited.
            if (why == Qt::MouseFocusReason || why == Qt::TabFocusReason ||
                why == Qt::BacktabFocusReason || why == Qt::ShortcutFocusReason)
                FField->setModified(true);
        }
        // Returning false lets the field handle the focus-in as usual.
        return false;
    }

private:
    QLineEdit *FField;
};

} // namespace

void MarkAsEditedField(QWidget *field)
{
    if (field)
        field->setProperty(EditedFieldMark, EditedWhileFocused);
}

void MarkAsSendField(QLineEdit *field)
{
    if (!field)
        return;
    field->setProperty(EditedFieldMark, EditedUntilSent);
    // The filter is owned by the field, so it needs no separate release.
    field->installEventFilter(new TSendFieldFocus(field));
}

void SentFromField(QLineEdit *field)
{
    // After the text was sent, IsEditedField reports the send field as not edited until the user
    // focuses it again or types.
    if (field)
        field->setModified(false);
}

bool IsEditedField(const QWidget *widget)
{
    if (!widget)
        return false;
    // A field marked EditedWhileFocused counts as edited whatever its text. A send field counts
    // only while its modified flag is set, and any other widget never counts.
    switch (widget->property(EditedFieldMark).toInt()) {
    case EditedWhileFocused:
        return true;
    case EditedUntilSent: {
        // A send mark on a widget that is not a QLineEdit reads as not edited.
        const auto *field = qobject_cast<const QLineEdit *>(widget);
        return field && field->isModified();
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// TEEEdit

TEEEdit::TEEEdit(QWidget *parent) : QLineEdit(parent)
{
    // Every entry field is marked from construction, so focusing it is enough for the editor to
    // treat it as being edited.
    MarkAsEditedField(this);
}

void TEEEdit::FinishEdit()
{
    // Without a handler, both Enter and focus loss only end the line edit's own handling.
    if (OnEditDone)
        OnEditDone();
}

void TEEEdit::keyPressEvent(QKeyEvent *e)
{
    // Return and keypad Enter end the edit and are consumed here. The base handler never sees
    // them, so neither its returnPressed nor any parent's key handling runs.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        FinishEdit();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TEEEdit::focusOutEvent(QFocusEvent *e)
{
    // The line edit's own focus-out handling runs first. Any other reason, such as Tab or a click
    // elsewhere, then stores the field.
    QLineEdit::focusOutEvent(e);
    // A context menu or a switch to another window does not end the edit.
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        FinishEdit();
}

// ---------------------------------------------------------------------------
// TEELabel

TEELabel::TEELabel(QWidget *parent) : QLabel(parent)
{
    MakePlain(this);
}

void TEELabel::setText(const QString &text)
{
    QLabel::setText(text);
    // The label takes the size of its text rather than the geometry MakeLabel gave it, so a long
    // caption can reach past that width.
    adjustSize();
}

void TEELabel::showEvent(QShowEvent *e)
{
    QLabel::showEvent(e);
    // Sized to the text once more when shown.
    adjustSize();
}

// ---------------------------------------------------------------------------
// TEESwatch

TEESwatch::TEESwatch(QWidget *parent) : QWidget(parent) {}

void TEESwatch::SetFill(TColor c)
{
    FFill = c;
    update();
}

void TEESwatch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), ColorToQColor(FFill));
    p.setPen(ColorToQColor(SwatchPen));
    // With a one-pixel pen, drawRect covers one pixel more to the right and bottom. Shrinking the
    // rectangle keeps the border inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TEESwatch::mousePressEvent(QMouseEvent *e)
{
    // Every press is accepted so it does not reach the entry underneath; only the left button
    // calls OnClick.
    e->accept();
    if (e->button() == Qt::LeftButton && OnClick)
        OnClick();
}

// ---------------------------------------------------------------------------
// TEEEintrag

TEEEintrag::TEEEintrag(int height) : QWidget(nullptr)
{
    // The entry starts without a parent until PlaceNewEntry puts it into the build target. Derived
    // constructors run after this, so their child widgets are made on an entry already placed.
    TPropertyEditor::PlaceNewEntry(this, height);
}

TEEEintrag::~TEEEintrag() = default;

void TEEEintrag::LoadValue(TFileObject *) {}

void TEEEintrag::SelectIndex() const
{
    // A row with its own index publishes it only when IndexedKind() holds. Otherwise a row on a
    // sub-page publishes the sub-page's PageIndex, and a row on a top-level page leaves EEIndex as
    // it is.
    if (HasIndex && IndexedKind()) {
        EEIndex = Index;
        return;
    }
    if (OwnerPage && OwnerPage->IsSubPage())
        EEIndex = static_cast<const TEESubListing *>(OwnerPage)->PageIndex;
}

int TEEEintrag::RowIndex() const
{
    // The same choice as SelectIndex but without the IndexedKind test and without publishing; 0
    // when neither applies.
    if (HasIndex)
        return Index;
    if (OwnerPage && OwnerPage->IsSubPage())
        return static_cast<const TEESubListing *>(OwnerPage)->PageIndex;
    return 0;
}

TFileObject *TEEEintrag::Bound() const
{
    // None unless the entry's page is the page shown or one of its sub-pages.
    return TPropertyEditor::BoundObjectFor(OwnerPage);
}

void TEEEintrag::KeepCaption(const QString &caption, int maxChars)
{
    // Only the first maxChars characters are kept: with 10, "Temperatur 1" is kept as
    // "Temperatur".
    FKeptCaption = caption.left(maxChars);
}

void TEEEintrag::ShowCaption(TEELabel *label, const QString &caption)
{
    KeepCaption(caption);
    // The label shows the whole caption; only the kept copy may be cut.
    label->setText(caption);
}

void TEEEintrag::SetPanelColor(TColor c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(c));
    setPalette(pal);
    // Without autoFillBackground the Window color would not be painted behind the row.
    setAutoFillBackground(true);
}

TEELabel *TEEEintrag::MakeLabel(int left, int top, int width, int height, const QString &text,
                                bool bold)
{
    auto *label = new TEELabel(this);
    label->setGeometry(left, top, width, height);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    label->setText(text);
    return label;
}

TEEEdit *TEEEintrag::MakeField(int left, int top, int width, int height, const QString &initial)
{
    auto *field = new TEEEdit(this);
    field->setGeometry(left, top, width, height);
    field->setText(initial);
    return field;
}

TRibbonButton *TEEEintrag::MakeArrowButton()
{
    auto *b = new TRibbonButton(this);
    // Spans x 332 to 360, the same right edge at which the rows' fields and checkboxes end (140 +
    // 220, 310 + 50).
    b->setGeometry(332, 7, 28, 28);
    b->SetAlpha(clWhite);
    b->SetPicture(PropertyEditorPicture("ArrowRight"));
    b->PicLeft = 3;
    b->PicTop = 2;
    return b;
}

// ---------------------------------------------------------------------------
// Titles

TEEETitel::TEEETitel(bool bold)
{
    Label = MakeLabel(10, 10, 200, 20, QString(), bold);
}

void TEEETitel::ApplyCaption(const QString &caption)
{
    ShowCaption(Label, caption);
}

TEEETitel *TEEETitel::Add(const QString &caption)
{
    auto *e = TPropertyEditor::TakeNext<TEEETitel>();
    if (!e)
        e = new TEEETitel();
    // New and taken titles alike get the caption, so a rebuild changes only the text.
    e->ApplyCaption(caption);
    return e;
}

TEEESubTitel *TEEESubTitel::Add(const QString &caption)
{
    auto *e = TPropertyEditor::TakeNext<TEEESubTitel>();
    if (!e)
        e = new TEEESubTitel();
    e->ApplyCaption(caption);
    return e;
}

TEEEIndexTitel *TEEEIndexTitel::Add(const QString &caption)
{
    auto *e = TPropertyEditor::TakeNext<TEEEIndexTitel>();
    if (!e)
        e = new TEEEIndexTitel();
    e->ApplyCaption(caption);
    return e;
}

void TEEEIndexTitel::LoadValue(TFileObject *)
{
    SelectIndex();
    // Built from the kept copy: a kept caption "Kurve " with EEIndex 2 shows "Kurve 2". A caption
    // cut by KeepCaption stays cut here, and the number is whatever SelectIndex published.
    Label->setText(FKeptCaption + QString::number(EEIndex));
}

// ---------------------------------------------------------------------------
// TEEETitelActive

TEEETitelActive::TEEETitelActive()
{
    Label = MakeLabel(10, 10, 200, 20, QString(), true);
    Check = new QCheckBox(this);
    Check->move(340, 10);
    Check->adjustSize();
    Check->setChecked(true);
    // The connection has the entry as context, so it ends with the entry.
    QObject::connect(Check, &QCheckBox::toggled, this, [this](bool t) { CheckChanged(t); });
}

TEEETitelActive *TEEETitelActive::Add(const QString &caption, TGetter<bool> getActive,
                                      TSetter<bool> setActive)
{
    auto *e = TPropertyEditor::TakeNext<TEEETitelActive>();
    if (!e)
        e = new TEEETitelActive();
    // Unlike the text and number rows, this Add rebinds the getter and setter in a rebuild too.
    e->GetActive = std::move(getActive);
    e->SetActive = std::move(setActive);
    e->ShowCaption(e->Label, caption);
    return e;
}

void TEEETitelActive::ShowTicked(bool ticked)
{
    // EnableEntries leaves the first two entries alone and enables or disables the rest of the
    // page with the tick.
    TEEListing::EnableEntries(OwnerPage, ticked);
    SetTextColor(Label, ticked ? clBlack : GreyedTitleColor);
}

void TEEETitelActive::LoadValue(TFileObject *obj)
{
    // The property is the opposite of the tick: a getter returning true leaves the box unticked
    // and the later rows disabled, and CheckChanged writes !ticked back.
    LoadInto(obj, GetActive, [this](bool disabled) {
        SetCheckedQuietly(Check, !disabled);
        ShowTicked(!disabled);
    });
}

void TEEETitelActive::CheckChanged(bool ticked)
{
    ShowTicked(ticked);
    // The page is re-enabled or greyed before the setter runs.
    StoreBound(SetActive, !ticked);
}

// ---------------------------------------------------------------------------
// TEEELinie

TEEELinie::TEEELinie() : TEEEintrag(1) {}

TEEELinie *TEEELinie::Add()
{
    auto *e = TPropertyEditor::TakeNext<TEEELinie>();
    if (!e)
        e = new TEEELinie();
    return e;
}

void TEEELinie::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A one-pixel line from x 10 to 360 across the one-pixel-high entry.
    p.fillRect(10, 0, 350, 1, ColorToQColor(LineColor));
}

// ---------------------------------------------------------------------------
// TEEEZeichenfeld

TEEEZeichenfeld::TEEEZeichenfeld()
{
    Label = MakeLabel(10, 10, 130, 20, QStringLiteral("Zeichenfeld"));
    Field = MakeField(140, 7, 220, 20, QStringLiteral("Input1"));
    // Enter or a focus loss stores the field's text through the setter.
    Field->OnEditDone = [this] { Store(); };
}

TEEEZeichenfeld *TEEEZeichenfeld::Add(const QString &caption, TGetter<std::string> getText,
                                      TSetter<std::string> setText)
{
    auto *e = TPropertyEditor::TakeNext<TEEEZeichenfeld>();
    // A taken entry keeps the getter and setter it got when created; a rebuild only re-applies the
    // caption.
    if (!e) {
        e = new TEEEZeichenfeld();
        e->GetText = std::move(getText);
        e->SetText = std::move(setText);
    }
    e->ShowCaption(e->Label, caption);
    return e;
}

void TEEEZeichenfeld::LoadValue(TFileObject *obj)
{
    LoadInto(obj, GetText, [this](const std::string &t) { Field->setText(FromUtf8(t)); });
}

void TEEEZeichenfeld::Store()
{
    StoreBound(SetText, Utf8(Field->text()));
}

// ---------------------------------------------------------------------------
// TEEEZeichenUAuswahl and the input and output rows with a checkbox

TEEEZeichenUAuswahl::TEEEZeichenUAuswahl()
{
    Label = MakeLabel(10, 10, 130, 20, QString());
    Field = MakeField(140, 7, 150, 20, QString());
    Check = MakeCheck(this, 300, 9, 60, 20, QStringLiteral("Aktiv"));
    // This check stores its tick as it is, not inverted as in the active title.
    Field->OnEditDone = [this] { StoreBound(SetText, Utf8(Field->text())); };
    QObject::connect(Check, &QCheckBox::toggled, this,
                     [this](bool ticked) { StoreBound(SetActive, ticked); });
}

void TEEEZeichenUAuswahl::Bind(TGetter<std::string> getText, TSetter<std::string> setText,
                               TGetter<bool> getActive, TSetter<bool> setActive)
{
    GetText = std::move(getText);
    SetText = std::move(setText);
    GetActive = std::move(getActive);
    SetActive = std::move(setActive);
}

void TEEEZeichenUAuswahl::ApplyTexts(const QString &caption, const QString &checkCaption)
{
    ShowCaption(Label, caption);
    SetCheckText(Check, checkCaption, 60);
}

TEEEZeichenUAuswahl *TEEEZeichenUAuswahl::Add(const QString &caption, const QString &checkCaption,
                                              TGetter<std::string> getText,
                                              TSetter<std::string> setText, TGetter<bool> getActive,
                                              TSetter<bool> setActive)
{
    auto *e = TPropertyEditor::TakeNext<TEEEZeichenUAuswahl>();
    if (!e) {
        e = new TEEEZeichenUAuswahl();
        e->Bind(std::move(getText), std::move(setText), std::move(getActive), std::move(setActive));
    }
    e->ApplyTexts(caption, checkCaption);
    return e;
}

void TEEEZeichenUAuswahl::LoadValue(TFileObject *obj)
{
    if (!obj)
        return;
    // SelectIndex runs before each getter, so the second getter gets the row's index even if the
    // first changed EEIndex.
    SelectIndex();
    if (GetText)
        Field->setText(FromUtf8(GetText(obj)));
    SelectIndex();
    if (GetActive)
        SetCheckedQuietly(Check, GetActive(obj));
}

template <bool Output> TEEEExprUAuswahl<Output>::TEEEExprUAuswahl()
{
    // The Output flag indexes the look table: false for the input sign, true for the output sign.
    const TExprRowLook &look = ExprRowLook[Output];
    EqLabel = MakeLabel(look.EqLeft, 10, look.EqWidth, 20, QString::fromLatin1(look.Eq));
}

template <bool Output>
TEEEExprUAuswahl<Output> *
TEEEExprUAuswahl<Output>::Add(TGetter<std::string> getExpr, TSetter<std::string> setExpr,
                              TGetter<bool> getActive, TSetter<bool> setActive)
{
    // The injected class name is this very instantiation, so TakeNext never hands an input
    // expression row to an output row's Add, or the reverse.
    auto *e = TPropertyEditor::TakeNext<TEEEExprUAuswahl>();
    if (!e) {
        e = new TEEEExprUAuswahl();
        e->Bind(std::move(getExpr), std::move(setExpr), std::move(getActive), std::move(setActive));
    }
    const TExprRowLook &look = ExprRowLook[Output];
    // Captions and color are re-applied on every Add, so a language change reaches taken rows too.
    e->ApplyTexts(EditorText(look.CaptionKey), EditorText("upropertyeditor.seeshow"));
    e->SetPanelColor(look.Color);
    return e;
}

// The member definitions live in this file, so only these two instantiations exist for other files
// to use.
template class TEEEExprUAuswahl<false>;
template class TEEEExprUAuswahl<true>;

// ---------------------------------------------------------------------------
// TEEEEingang, TEEEAusgang

TEEEEingang::TEEEEingang()
{
    Label = MakeLabel(10, 10, 130, 20, QString());
    EqLabel =
        MakeLabel(InputLook.EqLeft, 10, InputLook.EqWidth, 20, QString::fromLatin1(InputLook.Eq));
    Field = MakeField(140, 7, 220, 20, QString());
    Field->OnEditDone = [this] { StoreBound(SetInput, Utf8(Field->text())); };
}

TEEEEingang *TEEEEingang::Add(TGetter<std::string> getInput, TSetter<std::string> setInput)
{
    auto *e = TPropertyEditor::TakeNext<TEEEEingang>();
    if (!e) {
        e = new TEEEEingang();
        e->GetInput = std::move(getInput);
        e->SetInput = std::move(setInput);
    }
    // New and taken rows alike get the input caption and color.
    e->ShowLook(false);
    return e;
}

void TEEEEingang::ShowLook(bool output)
{
    const TExprRowLook &look = ExprRowLook[output];
    ShowCaption(Label, EditorText(look.CaptionKey));
    SetPanelColor(look.Color);
}

void TEEEEingang::LoadValue(TFileObject *obj)
{
    LoadInto(obj, GetInput, [this](const std::string &t) { Field->setText(FromUtf8(t)); });
}

TEEEAusgang *TEEEAusgang::Add(TGetter<std::string> getOutput, TSetter<std::string> setOutput)
{
    auto *e = TPropertyEditor::TakeNext<TEEEAusgang>();
    if (!e) {
        e = new TEEEAusgang();
        e->GetInput = std::move(getOutput);
        e->SetInput = std::move(setOutput);
        // A new output row moves its sign label to the output place and text; a taken row already
        // has them.
        e->EqLabel->setGeometry(OutputLook.EqLeft, 10, OutputLook.EqWidth, 20);
        e->EqLabel->setText(QString::fromLatin1(OutputLook.Eq));
    }
    e->ShowLook(true);
    return e;
}

// ---------------------------------------------------------------------------
// Pair fields

TEEEPaarFeld::TEEEPaarFeld()
{
    Label = MakeLabel(10, 10, 130, 20, QString());
    Label1 = MakeLabel(145, 10, 50, 20, QString());
    Field1 = MakeField(195, 7, 50, 20, QString());
    Label2 = MakeLabel(260, 10, 50, 20, QString());
    Field2 = MakeField(310, 7, 50, 20, QString());
    Field1->OnEditDone = [this] { StoreValue(Field1); };
    Field2->OnEditDone = [this] { StoreValue(Field2); };
}

void TEEEPaarFeld::StoreValue(QObject *) {}

void TEEEPaarFeld::ApplyTexts(const QString &caption, const QString &caption1,
                              const QString &caption2)
{
    ShowCaption(Label, caption);
    // The kept copies are cut to 10 characters, while the labels show the full captions.
    FKept1 = caption1.left(10);
    FKept2 = caption2.left(10);
    Label1->setText(caption1);
    Label2->setText(caption2);
}

template <class Fields, class T> void TEEENumZwei<Fields, T>::LoadValue(TFileObject *obj)
{
    if (!obj)
        return;
    // Published again before the second getter, for the same reason as in the text and check row.
    this->SelectIndex();
    if (Get1)
        this->Field1->setText(NumberText(Get1(obj)));
    this->SelectIndex();
    if (Get2)
        this->Field2->setText(NumberText(Get2(obj)));
}

template <class Fields, class T>
template <class E>
E *TEEENumZwei<Fields, T>::TakeOrCreate(TGetter<T> get1, TSetter<T> set1, TGetter<T> get2,
                                        TSetter<T> set2)
{
    // Shared by the pair and double rows: only a newly created entry gets the getters and setters.
    auto *e = TPropertyEditor::TakeNext<E>();
    if (!e) {
        e = new E();
        e->Get1 = std::move(get1);
        e->Set1 = std::move(set1);
        e->Get2 = std::move(get2);
        e->Set2 = std::move(set2);
    }
    return e;
}

// The only combinations of field layout and number type that are built.
template class TEEENumZwei<TEEEPaarFeld, int>;
template class TEEENumZwei<TEEEPaarFeld, double>;
template class TEEENumZwei<TEEEDoppelFeld, int>;
template class TEEENumZwei<TEEEDoppelFeld, double>;

template <class T>
TEEENumPaar<T> *TEEENumPaar<T>::Add(const QString &caption, const QString &caption1,
                                    const QString &caption2, TGetter<T> get1, TSetter<T> set1,
                                    TGetter<T> get2, TSetter<T> set2)
{
    auto *e = TEEENumPaar::template TakeOrCreate<TEEENumPaar>(std::move(get1), std::move(set1),
                                                              std::move(get2), std::move(set2));
    e->ApplyTexts(caption, caption1, caption2);
    return e;
}

template <class T> void TEEENumPaar<T>::StoreValue(QObject *sender)
{
    // Any sender other than Field2 counts as Field1.
    TEEEdit *field = sender == this->Field2 ? this->Field2 : this->Field1;
    T v{};
    // Text that does not parse stores nothing.
    if (ParseNumber(field->text(), v))
        this->StoreBound(field == this->Field1 ? this->Set1 : this->Set2, v);
    // A real pair's invalid text gives way to the stored values; an integer
    // pair's stays shown.
    if constexpr (std::is_floating_point_v<T>) {
        // For a real pair, the field is reloaded after any store attempt. Typed "1,5x" then gives
        // way to the stored value, and a valid entry shows as the setter left it.
        if (TFileObject *obj = this->Bound())
            this->LoadValue(obj);
    }
}

template class TEEENumPaar<int>;
template class TEEENumPaar<double>;

// ---------------------------------------------------------------------------
// Single fields

TEEEEinfachFeld::TEEEEinfachFeld()
{
    Label = MakeLabel(10, 10, 130, 20, QString());
    Field = MakeField(140, 7, 90, 20, QString());
    Field->OnEditDone = [this] { StoreValue(Field); };
}

void TEEEEinfachFeld::StoreValue(QObject *) {}

void TEEEEinfachFeld::ApplyCaption(const QString &caption)
{
    ShowCaption(Label, caption);
}

template <class T>
TEEENumFeld<T> *TEEENumFeld<T>::Add(const QString &caption, TGetter<T> get, TSetter<T> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEENumFeld>();
    if (!e) {
        e = new TEEENumFeld();
        e->Get = std::move(get);
        e->Set = std::move(set);
    }
    e->ApplyCaption(caption);
    return e;
}

template <class T> void TEEENumFeld<T>::LoadValue(TFileObject *obj)
{
    LoadInto(obj, Get, [this](T v) { Field->setText(NumberText(v)); });
}

template <class T> void TEEENumFeld<T>::StoreValue(QObject *)
{
    T v{};
    // With invalid text nothing is stored and the field keeps what the user typed.
    if (!ParseNumber(Field->text(), v))
        return; // the typed text stays
    // Shows the value as the setter left it.
    if (TFileObject *obj = StoreBound(Set, v))
        LoadValue(obj);
}

template class TEEENumFeld<int>;
template class TEEENumFeld<double>;

// ---------------------------------------------------------------------------
// Double fields

TEEEDoppelFeld::TEEEDoppelFeld()
{
    Label1 = MakeLabel(10, 10, 130, 20, QString());
    Field1 = MakeField(140, 7, 50, 20, QString());
    Label2 = MakeLabel(200, 10, 100, 20, QString());
    Field2 = MakeField(310, 7, 50, 20, QString());
    Field1->OnEditDone = [this] { StoreValue(Field1); };
    Field2->OnEditDone = [this] { StoreValue(Field2); };
}

void TEEEDoppelFeld::StoreValue(QObject *) {}

void TEEEDoppelFeld::ApplyTexts(const QString &caption1, const QString &caption2)
{
    ShowCaption(Label1, caption1);
    Label2->setText(caption2);
}

template <class T>
TEEENumDoppel<T> *TEEENumDoppel<T>::Add(const QString &caption1, const QString &caption2,
                                        TGetter<T> get1, TSetter<T> set1, TGetter<T> get2,
                                        TSetter<T> set2)
{
    auto *e = TEEENumDoppel::template TakeOrCreate<TEEENumDoppel>(std::move(get1), std::move(set1),
                                                                  std::move(get2), std::move(set2));
    e->ApplyTexts(caption1, caption2);
    return e;
}

template <class T> void TEEENumDoppel<T>::StoreValue(QObject *)
{
    T v1{}, v2{};
    // Both fields are parsed and each valid value is stored, whichever field ended its edit. With
    // Field1 "3" and Field2 "abc", only Set1 runs, with 3.
    const bool ok1 = ParseNumber(this->Field1->text(), v1);
    const bool ok2 = ParseNumber(this->Field2->text(), v2);
    if (ok1)
        this->StoreBound(this->Set1, v1);
    if (ok2)
        this->StoreBound(this->Set2, v2);
}

template class TEEENumDoppel<int>;
template class TEEENumDoppel<double>;

// ---------------------------------------------------------------------------
// TEEEAuswahlFeld

TEEEAuswahlFeld::TEEEAuswahlFeld()
{
    Label = MakeLabel(10, 10, 130, 20, QString());
    Check = MakeCheck(this, 145, 9, 60, 20, QString());
    // Any toggle that is not blocked stores the box's state, so loads must go through
    // SetCheckedQuietly.
    QObject::connect(Check, &QCheckBox::toggled, this, [this](bool) { StoreValue(Check); });
}

TEEEAuswahlFeld *TEEEAuswahlFeld::Add(const QString &caption, const QString &checkCaption,
                                      TGetter<bool> get, TSetter<bool> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEEAuswahlFeld>();
    if (!e)
        e = new TEEEAuswahlFeld();
    // Rebound on every Add, rebuilds included.
    e->Get = std::move(get);
    e->Set = std::move(set);
    e->ShowCaption(e->Label, caption);
    SetCheckText(e->Check, checkCaption, 60);
    return e;
}

void TEEEAuswahlFeld::LoadValue(TFileObject *obj)
{
    LoadInto(obj, Get, [this](bool ticked) { SetCheckedQuietly(Check, ticked); });
}

void TEEEAuswahlFeld::StoreValue(QObject *)
{
    StoreBound(Set, Check->isChecked());
}

// ---------------------------------------------------------------------------
// TEEEBeschreibung

TEEEBeschreibung::TEEEBeschreibung(int height) : TEEEintrag(height)
{
    Memo = NewPlainLabel(this);
    Memo->setWordWrap(true);
    Memo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Memo->setGeometry(6, 10, 360, height);
    // The whole row is disabled, so the text takes no focus or input.
    setEnabled(false);
}

TEEEBeschreibung *TEEEBeschreibung::Add(int height, const QString &text)
{
    auto *e = TPropertyEditor::TakeNext<TEEEBeschreibung>();
    // The height is clamped to at least 0 only at creation; a taken entry keeps the height it was
    // built with.
    if (!e)
        e = new TEEEBeschreibung(std::max(0, height));
    QString shown = text;
    // "\r\n" is replaced before a lone "\r", so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    e->Memo->setText(shown);
    return e;
}
