#include "elements/uPropertyEntries.h"

#include "core/uNumText.h"
#include "elements/uDrawHelpers.h"
#include "elements/uPropertyEditor.h"
#include "elements/uRibbonButton.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace
{

std::string Utf8(const QString &s)
{
    return s.toStdString();
}

QString FromUtf8(const std::string &s)
{
    return QString::fromStdString(s);
}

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
    c->resize(std::max(minWidth, c->sizeHint().width()), c->height());
}

void SetCheckedQuietly(QCheckBox *c, bool ticked)
{
    const QSignalBlocker block(c);
    c->setChecked(ticked);
}

} // namespace

std::string EntryFloatText(double x)
{
    return ReplaceDecimalSeparator(FloatToStrComma(x), SystemDecimalSeparator());
}

// ---------------------------------------------------------------------------
// TEEEdit

TEEEdit::TEEEdit(QWidget *parent) : QLineEdit(parent) {}

void TEEEdit::FinishEdit()
{
    if (OnEditDone)
        OnEditDone();
}

void TEEEdit::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        FinishEdit();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TEEEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    // A context menu or a switch to another window does not end the edit.
    if (e->reason() != Qt::PopupFocusReason && e->reason() != Qt::ActiveWindowFocusReason)
        FinishEdit();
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
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TEESwatch::mousePressEvent(QMouseEvent *e)
{
    e->accept();
    if (e->button() == Qt::LeftButton && OnClick)
        OnClick();
}

// ---------------------------------------------------------------------------
// TEEEintrag

TEEEintrag::TEEEintrag(int height) : QWidget(nullptr)
{
    TPropertyEditor::PlaceNewEntry(this, height);
}

TEEEintrag::~TEEEintrag() = default;

void TEEEintrag::LoadValue(TFileObject *) {}

void TEEEintrag::SelectIndex() const
{
    if (HasIndex && IndexedKind()) {
        EEIndex = Index;
        return;
    }
    if (OwnerPage && OwnerPage->IsSubPage())
        EEIndex = static_cast<const TEESubListing *>(OwnerPage)->PageIndex;
}

int TEEEintrag::RowIndex() const
{
    if (HasIndex)
        return Index;
    if (OwnerPage && OwnerPage->IsSubPage())
        return static_cast<const TEESubListing *>(OwnerPage)->PageIndex;
    return 0;
}

TFileObject *TEEEintrag::Bound()
{
    return TPropertyEditor::BoundObject();
}

void TEEEintrag::KeepCaption(const QString &caption, int maxChars)
{
    FKeptCaption = caption.left(maxChars);
}

void TEEEintrag::SetPanelColor(TColor c)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(c));
    setPalette(pal);
    setAutoFillBackground(true);
}

QLabel *TEEEintrag::MakeLabel(int left, int top, int width, int height, const QString &text,
                              bool bold)
{
    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, width, height);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    SetLabelText(label, text);
    return label;
}

void TEEEintrag::SetLabelText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->adjustSize();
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
    KeepCaption(caption);
    SetLabelText(Label, caption);
}

TEEETitel *TEEETitel::Add(const QString &caption)
{
    auto *e = TPropertyEditor::TakeNext<TEEETitel>();
    if (!e)
        e = new TEEETitel();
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
    SetLabelText(Label, FKeptCaption + QString::number(EEIndex));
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
    QObject::connect(Check, &QCheckBox::toggled, this, [this](bool t) { CheckChanged(t); });
}

TEEETitelActive *TEEETitelActive::Add(const QString &caption, TGetter<bool> getActive,
                                      TSetter<bool> setActive)
{
    auto *e = TPropertyEditor::TakeNext<TEEETitelActive>();
    if (!e)
        e = new TEEETitelActive();
    e->GetActive = std::move(getActive);
    e->SetActive = std::move(setActive);
    e->KeepCaption(caption);
    SetLabelText(e->Label, caption);
    return e;
}

void TEEETitelActive::ShowTicked(bool ticked)
{
    TEEListing::EnableEntries(OwnerPage, ticked);
    SetTextColor(Label, ticked ? clBlack : GreyedTitleColor);
}

void TEEETitelActive::LoadValue(TFileObject *obj)
{
    if (!obj || !GetActive)
        return;
    SelectIndex();
    const bool disabled = GetActive(obj);
    SetCheckedQuietly(Check, !disabled);
    ShowTicked(!disabled);
}

void TEEETitelActive::CheckChanged(bool ticked)
{
    ShowTicked(ticked);
    TFileObject *obj = Bound();
    if (!obj || !SetActive)
        return;
    SelectIndex();
    SetActive(obj, !ticked);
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
    p.fillRect(10, 0, 350, 1, ColorToQColor(LineColor));
}

// ---------------------------------------------------------------------------
// TEEEZeichenfeld

TEEEZeichenfeld::TEEEZeichenfeld()
{
    Label = MakeLabel(10, 10, 130, 20, QStringLiteral("Zeichenfeld"));
    Field = MakeField(140, 7, 220, 20, QStringLiteral("Input1"));
    Field->OnEditDone = [this] { Store(); };
}

TEEEZeichenfeld *TEEEZeichenfeld::Add(const QString &caption, TGetter<std::string> getText,
                                      TSetter<std::string> setText)
{
    auto *e = TPropertyEditor::TakeNext<TEEEZeichenfeld>();
    if (!e) {
        e = new TEEEZeichenfeld();
        e->GetText = std::move(getText);
        e->SetText = std::move(setText);
    }
    e->KeepCaption(caption);
    SetLabelText(e->Label, caption);
    return e;
}

void TEEEZeichenfeld::LoadValue(TFileObject *obj)
{
    if (!obj || !GetText)
        return;
    SelectIndex();
    Field->setText(FromUtf8(GetText(obj)));
}

void TEEEZeichenfeld::Store()
{
    TFileObject *obj = Bound();
    if (!obj || !SetText)
        return;
    SelectIndex();
    SetText(obj, Utf8(Field->text()));
}

// ---------------------------------------------------------------------------
// TEEEZeichenUAuswahl and the input and output rows with a checkbox

TEEEZeichenUAuswahl::TEEEZeichenUAuswahl()
{
    Label = MakeLabel(10, 10, 130, 20, QString());
    Field = MakeField(140, 7, 150, 20, QString());
    Check = MakeCheck(this, 300, 9, 60, 20, QStringLiteral("Aktiv"));
    Field->OnEditDone = [this] {
        TFileObject *obj = Bound();
        if (!obj || !SetText)
            return;
        SelectIndex();
        SetText(obj, Utf8(Field->text()));
    };
    QObject::connect(Check, &QCheckBox::toggled, this, [this](bool ticked) {
        TFileObject *obj = Bound();
        if (!obj || !SetActive)
            return;
        SelectIndex();
        SetActive(obj, ticked);
    });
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
    KeepCaption(caption);
    SetLabelText(Label, caption);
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
    SelectIndex();
    if (GetText)
        Field->setText(FromUtf8(GetText(obj)));
    SelectIndex();
    if (GetActive)
        SetCheckedQuietly(Check, GetActive(obj));
}

TEEEEingangUAuswahl::TEEEEingangUAuswahl()
{
    EqLabel = MakeLabel(128, 10, 8, 20, QStringLiteral("="));
}

TEEEEingangUAuswahl *TEEEEingangUAuswahl::Add(TGetter<std::string> getInput,
                                              TSetter<std::string> setInput,
                                              TGetter<bool> getActive, TSetter<bool> setActive)
{
    auto *e = TPropertyEditor::TakeNext<TEEEEingangUAuswahl>();
    if (!e) {
        e = new TEEEEingangUAuswahl();
        e->Bind(std::move(getInput), std::move(setInput), std::move(getActive),
                std::move(setActive));
    }
    e->ApplyTexts(EditorText("upropertyeditor.seeinput"), EditorText("upropertyeditor.seeshow"));
    e->SetPanelColor(InputRowColor);
    return e;
}

TEEEAusgangUAuswahl::TEEEAusgangUAuswahl()
{
    EqLabel = MakeLabel(118, 10, 12, 20, QStringLiteral("=>"));
}

TEEEAusgangUAuswahl *TEEEAusgangUAuswahl::Add(TGetter<std::string> getOutput,
                                              TSetter<std::string> setOutput,
                                              TGetter<bool> getActive, TSetter<bool> setActive)
{
    auto *e = TPropertyEditor::TakeNext<TEEEAusgangUAuswahl>();
    if (!e) {
        e = new TEEEAusgangUAuswahl();
        e->Bind(std::move(getOutput), std::move(setOutput), std::move(getActive),
                std::move(setActive));
    }
    e->ApplyTexts(EditorText("upropertyeditor.seeoutput"), EditorText("upropertyeditor.seeshow"));
    e->SetPanelColor(OutputRowColor);
    return e;
}

// ---------------------------------------------------------------------------
// TEEEEingang, TEEEAusgang

TEEEEingang::TEEEEingang()
{
    Label = MakeLabel(10, 10, 130, 20, QString());
    EqLabel = MakeLabel(128, 10, 8, 20, QStringLiteral("="));
    Field = MakeField(140, 7, 220, 20, QString());
    Field->OnEditDone = [this] {
        TFileObject *obj = Bound();
        if (!obj || !SetInput)
            return;
        SelectIndex();
        SetInput(obj, Utf8(Field->text()));
    };
}

TEEEEingang *TEEEEingang::Add(TGetter<std::string> getInput, TSetter<std::string> setInput)
{
    auto *e = TPropertyEditor::TakeNext<TEEEEingang>();
    if (!e) {
        e = new TEEEEingang();
        e->GetInput = std::move(getInput);
        e->SetInput = std::move(setInput);
    }
    e->KeepCaption(EditorText("upropertyeditor.seeinput"));
    SetLabelText(e->Label, EditorText("upropertyeditor.seeinput"));
    e->SetPanelColor(InputRowColor);
    return e;
}

void TEEEEingang::LoadValue(TFileObject *obj)
{
    if (!obj || !GetInput)
        return;
    SelectIndex();
    Field->setText(FromUtf8(GetInput(obj)));
}

TEEEAusgang *TEEEAusgang::Add(TGetter<std::string> getOutput, TSetter<std::string> setOutput)
{
    auto *e = TPropertyEditor::TakeNext<TEEEAusgang>();
    if (!e) {
        e = new TEEEAusgang();
        e->GetInput = std::move(getOutput);
        e->SetInput = std::move(setOutput);
        e->EqLabel->setGeometry(118, 10, 12, 20);
        SetLabelText(e->EqLabel, QStringLiteral("=>"));
    }
    e->KeepCaption(EditorText("upropertyeditor.seeoutput"));
    SetLabelText(e->Label, EditorText("upropertyeditor.seeoutput"));
    e->SetPanelColor(OutputRowColor);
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
    KeepCaption(caption);
    FKept1 = caption1.left(10);
    FKept2 = caption2.left(10);
    SetLabelText(Label, caption);
    SetLabelText(Label1, caption1);
    SetLabelText(Label2, caption2);
}

TEEEIntPaar *TEEEIntPaar::Add(const QString &caption, const QString &caption1,
                              const QString &caption2, TGetter<int> get1, TSetter<int> set1,
                              TGetter<int> get2, TSetter<int> set2)
{
    auto *e = TPropertyEditor::TakeNext<TEEEIntPaar>();
    if (!e) {
        e = new TEEEIntPaar();
        e->Get1 = std::move(get1);
        e->Set1 = std::move(set1);
        e->Get2 = std::move(get2);
        e->Set2 = std::move(set2);
    }
    e->ApplyTexts(caption, caption1, caption2);
    return e;
}

void TEEEIntPaar::LoadValue(TFileObject *obj)
{
    if (!obj)
        return;
    SelectIndex();
    if (Get1)
        Field1->setText(QString::number(Get1(obj)));
    SelectIndex();
    if (Get2)
        Field2->setText(QString::number(Get2(obj)));
}

void TEEEIntPaar::StoreValue(QObject *sender)
{
    TEEEdit *field = sender == Field2 ? Field2 : Field1;
    const TSetter<int> &set = field == Field1 ? Set1 : Set2;
    bool ok = false;
    const int v = StrToIntStrict(Utf8(field->text()), ok);
    TFileObject *obj = Bound();
    if (!ok || !obj || !set)
        return; // an invalid text stays shown
    SelectIndex();
    set(obj, v);
}

TEEERealPaar *TEEERealPaar::Add(const QString &caption, const QString &caption1,
                                const QString &caption2, TGetter<double> get1, TSetter<double> set1,
                                TGetter<double> get2, TSetter<double> set2)
{
    auto *e = TPropertyEditor::TakeNext<TEEERealPaar>();
    if (!e) {
        e = new TEEERealPaar();
        e->Get1 = std::move(get1);
        e->Set1 = std::move(set1);
        e->Get2 = std::move(get2);
        e->Set2 = std::move(set2);
    }
    e->ApplyTexts(caption, caption1, caption2);
    return e;
}

void TEEERealPaar::LoadValue(TFileObject *obj)
{
    if (!obj)
        return;
    SelectIndex();
    if (Get1)
        Field1->setText(FromUtf8(EntryFloatText(Get1(obj))));
    SelectIndex();
    if (Get2)
        Field2->setText(FromUtf8(EntryFloatText(Get2(obj))));
}

void TEEERealPaar::StoreValue(QObject *sender)
{
    TEEEdit *field = sender == Field2 ? Field2 : Field1;
    const TSetter<double> &set = field == Field1 ? Set1 : Set2;
    bool ok = false;
    const double v = StrToFloatChk(Utf8(field->text()), ok);
    TFileObject *obj = Bound();
    if (!obj)
        return;
    if (ok && set) {
        SelectIndex();
        set(obj, v);
    }
    // An invalid text gives way to the stored values.
    LoadValue(obj);
}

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
    KeepCaption(caption);
    SetLabelText(Label, caption);
}

TEEEIntFeld *TEEEIntFeld::Add(const QString &caption, TGetter<int> get, TSetter<int> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEEIntFeld>();
    if (!e) {
        e = new TEEEIntFeld();
        e->Get = std::move(get);
        e->Set = std::move(set);
    }
    e->ApplyCaption(caption);
    return e;
}

void TEEEIntFeld::LoadValue(TFileObject *obj)
{
    if (!obj || !Get)
        return;
    SelectIndex();
    Field->setText(QString::number(Get(obj)));
}

void TEEEIntFeld::StoreValue(QObject *)
{
    bool ok = false;
    const int v = StrToIntStrict(Utf8(Field->text()), ok);
    TFileObject *obj = Bound();
    if (!ok || !obj || !Set)
        return; // the typed text stays
    SelectIndex();
    Set(obj, v);
    // Shows the value as the setter left it.
    LoadValue(obj);
}

TEEERealFeld *TEEERealFeld::Add(const QString &caption, TGetter<double> get, TSetter<double> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEERealFeld>();
    if (!e) {
        e = new TEEERealFeld();
        e->Get = std::move(get);
        e->Set = std::move(set);
    }
    e->ApplyCaption(caption);
    return e;
}

void TEEERealFeld::LoadValue(TFileObject *obj)
{
    if (!obj || !Get)
        return;
    SelectIndex();
    Field->setText(FromUtf8(EntryFloatText(Get(obj))));
}

void TEEERealFeld::StoreValue(QObject *)
{
    bool ok = false;
    const double v = StrToFloatChk(Utf8(Field->text()), ok);
    TFileObject *obj = Bound();
    if (!ok || !obj || !Set)
        return;
    SelectIndex();
    Set(obj, v);
    LoadValue(obj);
}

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
    KeepCaption(caption1);
    SetLabelText(Label1, caption1);
    SetLabelText(Label2, caption2);
}

TEEEIntDoppel *TEEEIntDoppel::Add(const QString &caption1, const QString &caption2,
                                  TGetter<int> get1, TSetter<int> set1, TGetter<int> get2,
                                  TSetter<int> set2)
{
    auto *e = TPropertyEditor::TakeNext<TEEEIntDoppel>();
    if (!e) {
        e = new TEEEIntDoppel();
        e->Get1 = std::move(get1);
        e->Set1 = std::move(set1);
        e->Get2 = std::move(get2);
        e->Set2 = std::move(set2);
    }
    e->ApplyTexts(caption1, caption2);
    return e;
}

void TEEEIntDoppel::LoadValue(TFileObject *obj)
{
    if (!obj)
        return;
    SelectIndex();
    if (Get1)
        Field1->setText(QString::number(Get1(obj)));
    SelectIndex();
    if (Get2)
        Field2->setText(QString::number(Get2(obj)));
}

void TEEEIntDoppel::StoreValue(QObject *)
{
    TFileObject *obj = Bound();
    if (!obj)
        return;
    bool ok1 = false, ok2 = false;
    const int v1 = StrToIntStrict(Utf8(Field1->text()), ok1);
    const int v2 = StrToIntStrict(Utf8(Field2->text()), ok2);
    if (ok1 && Set1) {
        SelectIndex();
        Set1(obj, v1);
    }
    if (ok2 && Set2) {
        SelectIndex();
        Set2(obj, v2);
    }
}

TEEERealDoppel *TEEERealDoppel::Add(const QString &caption1, const QString &caption2,
                                    TGetter<double> get1, TSetter<double> set1,
                                    TGetter<double> get2, TSetter<double> set2)
{
    auto *e = TPropertyEditor::TakeNext<TEEERealDoppel>();
    if (!e) {
        e = new TEEERealDoppel();
        e->Get1 = std::move(get1);
        e->Set1 = std::move(set1);
        e->Get2 = std::move(get2);
        e->Set2 = std::move(set2);
    }
    e->ApplyTexts(caption1, caption2);
    return e;
}

void TEEERealDoppel::LoadValue(TFileObject *obj)
{
    if (!obj)
        return;
    SelectIndex();
    if (Get1)
        Field1->setText(FromUtf8(EntryFloatText(Get1(obj))));
    SelectIndex();
    if (Get2)
        Field2->setText(FromUtf8(EntryFloatText(Get2(obj))));
}

void TEEERealDoppel::StoreValue(QObject *)
{
    TFileObject *obj = Bound();
    if (!obj)
        return;
    bool ok1 = false, ok2 = false;
    const double v1 = StrToFloatChk(Utf8(Field1->text()), ok1);
    const double v2 = StrToFloatChk(Utf8(Field2->text()), ok2);
    if (ok1 && Set1) {
        SelectIndex();
        Set1(obj, v1);
    }
    if (ok2 && Set2) {
        SelectIndex();
        Set2(obj, v2);
    }
}

// ---------------------------------------------------------------------------
// TEEEAuswahlFeld

TEEEAuswahlFeld::TEEEAuswahlFeld()
{
    Label = MakeLabel(10, 10, 130, 20, QString());
    Check = MakeCheck(this, 145, 9, 60, 20, QString());
    QObject::connect(Check, &QCheckBox::toggled, this, [this](bool) { StoreValue(Check); });
}

TEEEAuswahlFeld *TEEEAuswahlFeld::Add(const QString &caption, const QString &checkCaption,
                                      TGetter<bool> get, TSetter<bool> set)
{
    auto *e = TPropertyEditor::TakeNext<TEEEAuswahlFeld>();
    if (!e)
        e = new TEEEAuswahlFeld();
    e->Get = std::move(get);
    e->Set = std::move(set);
    e->KeepCaption(caption);
    SetLabelText(e->Label, caption);
    SetCheckText(e->Check, checkCaption, 60);
    return e;
}

void TEEEAuswahlFeld::LoadValue(TFileObject *obj)
{
    if (!obj || !Get)
        return;
    SelectIndex();
    SetCheckedQuietly(Check, Get(obj));
}

void TEEEAuswahlFeld::StoreValue(QObject *)
{
    TFileObject *obj = Bound();
    if (!obj || !Set)
        return;
    SelectIndex();
    Set(obj, Check->isChecked());
}

// ---------------------------------------------------------------------------
// TEEEBeschreibung

TEEEBeschreibung::TEEEBeschreibung(int height) : TEEEintrag(height)
{
    Memo = new QLabel(this);
    Memo->setTextFormat(Qt::PlainText);
    Memo->setWordWrap(true);
    Memo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Memo->setGeometry(6, 10, 360, height);
    setEnabled(false);
}

TEEEBeschreibung *TEEEBeschreibung::Add(int height, const QString &text)
{
    auto *e = TPropertyEditor::TakeNext<TEEEBeschreibung>();
    if (!e)
        e = new TEEEBeschreibung(std::max(0, height));
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    e->Memo->setText(shown);
    return e;
}
