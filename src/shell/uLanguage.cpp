#include "shell/uLanguage.h"

#include "core/uTerminal.h"
#include "elements/uDWControls.h"
#include "elements/uLangText.h"
#include "elements/uPropertyEditor.h"
#include "elements/uSheet.h"
#include "elements/uTabBar.h"
#include "files/uGlobalSettings.h"
#include "files/uPoFile.h"
#include "interfaces/page/uInterfaceSheet.h"
#include "shell/uAbout.h"
#include "shell/uChannelTable.h"
#include "shell/uEmbeddedModal.h"
#include "shell/uFormLoadSave.h"
#include "shell/uMainForm.h"
#include "shell/uProjectCommands.h"
#include "shell/uRunSheet.h"
#include "shell/uSettingsDialog.h"
#include "shell/uSheetTabs.h"
#include "shell/uStartup.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace
{

// Qt's own texts (standard buttons, file, font and colour dialogs).
std::unique_ptr<QTranslator> QtTexts;

// The language whose catalogue was applied last; empty before the first.
// A switch to it finds every text already in it.
std::string Applied;

// The name of Qt's catalogue for a language; empty for English, Qt's own.
QString QtCatalogueName(const std::string &code)
{
    if (code == "zh")
        return QStringLiteral("qtbase_zh_CN");
    if (code == "en")
        return QString();
    return QStringLiteral("qtbase_de"); // German, also before any choice
}

void ApplyQtTranslation(const std::string &code)
{
    if (!QCoreApplication::instance())
        return;
    if (QtTexts) {
        QCoreApplication::removeTranslator(QtTexts.get());
        QtTexts.reset();
    }
    const QString name = QtCatalogueName(code);
    if (name.isEmpty())
        return;
    auto tr = std::make_unique<QTranslator>();
    if (tr->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(tr.get());
        QtTexts = std::move(tr);
    }
}

// The open forms take their texts anew (the form half of a catalogue).
void TranslateForms()
{
    if (MainForm)
        MainForm->ApplyTexts();
    if (RunSheet)
        RunSheet->ApplyTexts();
    if (FormAbout)
        FormAbout->ApplyFormTexts();
    if (FormLoadSave)
        FormLoadSave->setWindowTitle(LangText("tformloadsave.caption"));
    // Labels that carry the name of their text (the traffic monitor's),
    // looked for on its page only: the window holds every instrument.
    if (MainForm && MainForm->TerminalSheet)
        for (QLabel *l : MainForm->TerminalSheet->findChildren<QLabel *>())
            if (const QByteArray key = l->property("langKey").toByteArray(); !key.isEmpty())
                l->setText(LangText(key.toStdString()));
}

// The connection status in the new language; the state stays as it is.
void ShowHubStatusAgain()
{
    Terminal.SetStatus(ShownHubStatus());
}

void ChooseLanguage(const char *code)
{
    TLanguage::SetLanguage(code);
    (void)TSettingLoad::SaveSettings(); // a failure goes to the error output
}

QAction *MenuAction(const char *name)
{
    return MainForm ? MainForm->ExtrasItem(name) : nullptr;
}

// The Extras menu's language items, by code.
constexpr std::pair<const char *, const char *> LanguageItems[] = {
    {"MenuItem_de", "de"}, {"MenuItem_en", "en"}, {"MenuItem_zh", "zh"}};

// The Language menu marks the language in use; before any choice that is
// German, the built-in texts.
void MarkLanguageInUse()
{
    const std::string inUse = LanguageCode == "en" || LanguageCode == "zh" ? LanguageCode : "de";
    for (const auto &[name, code] : LanguageItems)
        if (QAction *a = MenuAction(name))
            a->setChecked(inUse == code);
}

} // namespace

QString TLanguage::CataloguePath(const QString &name)
{
    return QStringLiteral(":/PO/") + name;
}

// The catalogues live in a static library: their resource block is
// registered explicitly, once.
static bool RegisterCatalogues()
{
    Q_INIT_RESOURCE(uLanguage);
    return true;
}

QByteArray TLanguage::CatalogueText(const QString &name)
{
    static const bool registered = RegisterCatalogues();
    (void)registered;
    QFile f(CataloguePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool TLanguage::LoadCatalogue(const QString &name)
{
    const QByteArray text = CatalogueText(name);
    if (text.isEmpty())
        return false;
    const TPoParseResult po = ParsePo(std::string_view(text.constData(), size_t(text.size())));
    if (!po.Ok)
        return false;
    std::vector<std::pair<std::string, QString>> texts;
    texts.reserve(po.Entries.size());
    for (const TPoEntry &e : po.Entries)
        if (e.HasContext && !e.Str.empty() && !e.Fuzzy)
            texts.emplace_back(e.Context, QString::fromStdString(e.Str));
    ApplyLangCatalogue(std::move(texts));
    TranslateForms();
    return true;
}

bool TLanguage::SetLanguage(const std::string &code)
{
    const std::string lang = code.substr(0, 2);
    TPropertyEditor::EndEdit();
    if (!Applied.empty() && lang == Applied) {
        LanguageCode = lang;
        MarkLanguageInUse();
        return true;
    }
    const bool applied = LoadCatalogue(QStringLiteral("Dashwerk.") + QString::fromStdString(lang));
    if (applied) {
        LanguageCode = lang;
        Applied = lang;
        ApplyQtTranslation(lang);
    }
    RefreshTexts();
    MarkLanguageInUse();
    return applied;
}

void TLanguage::MenueLangUpdate()
{
    if (MainTabBar) {
        MainTabBar->Captions = {LangText("ulangstrings.stabrun"), LangText("ulangstrings.stabedit"),
                                LangText("ulangstrings.stabcons"),
                                LangText("ulangstrings.stabterm"),
                                LangText("ulangstrings.stabinterf")};
        MainTabBar->ArrangeTabs();
        MainTabBar->update();
    }
    if (SheetTabs)
        SheetTabs->LangUpdate();
    if (AboutDialogItem) {
        AboutDialogItem->OkCaption = LangText("ulangstrings.sschliessen");
        AboutDialogItem->Title = LangText("uabout.saboutdashwerk");
    }
    if (FormGlobalSettings && FormGlobalSettings->Item) {
        FormGlobalSettings->Item->OkCaption = LangText("ulangstrings.sok");
        FormGlobalSettings->Item->CloseCaption = LangText("ulangstrings.sabbrechen");
        FormGlobalSettings->Item->Title = LangText("ulangstrings.sglobaleeinst");
    }
}

void TLanguage::RefreshTexts()
{
    if (FileHandling)
        FileHandling->LangUpdate();
    MenueLangUpdate();
    TDWElement::InitEditorListings();
    if (InterfaceSheet)
        InterfaceSheet->LangUpdate();
    TPropertyEditor::LangUpdate();
    if (ChannelTable)
        ChannelTable->LangUpdate();
    if (TSheetBckgnd::InitEditorListing)
        TSheetBckgnd::InitEditorListing();
    if (FormAbout)
        FormAbout->FillTexts();
    ShowHubStatusAgain();
    if (MainForm)
        MainForm->update();
    TSheet::LangUpdateElements();
    if (FormGlobalSettings)
        FormGlobalSettings->LangUpdate();
    // The page shown and the sub-pages open over it load their rows in the
    // new language.
    TPropertyEditor::RefreshShownPages();
}

void TLanguage::Init()
{
    ApplyQtTranslation(LanguageCode);
    // The command line switches through the settings' hook as well.
    TGlobalSettings::Hooks.SwitchLanguage = [](const std::string &code) { SetLanguage(code); };
    if (!MainForm)
        return;
    auto *group = new QActionGroup(MainForm);
    group->setExclusive(true);
    for (const auto &[name, code] : LanguageItems)
        if (QAction *a = MenuAction(name)) {
            a->setCheckable(true);
            group->addAction(a);
            QObject::connect(a, &QAction::triggered, MainForm, [c = code] { ChooseLanguage(c); });
        }
    MarkLanguageInUse();
}

void TLanguage::Done()
{
    TGlobalSettings::Hooks.SwitchLanguage = nullptr;
    if (QtTexts && QCoreApplication::instance())
        QCoreApplication::removeTranslator(QtTexts.get());
    QtTexts.reset();
    ResetLangTexts();
    Applied.clear();
}

namespace
{

const bool StepsRegistered = [] {
    AddStartupStep(TStartupPhase::GlobalInit, {33, "language", &TLanguage::Init});
    AddStartupStep(TStartupPhase::Done, {3, "language", &TLanguage::Done});
    return true;
}();

} // namespace
