#include "files/uFileLoad.h"

#include "files/uFileSet.h"
#include "files/uFileWrite.h"
#include "files/uLineIO.h"
#include "files/uProjectGeneral.h"

bool ProjectLoading = false;
bool ProjectSaving = false;

TProjectProgress *TFileLoad::Progress = nullptr;
TFileLoadHooks TFileLoad::Hooks;
std::string TFileLoad::LastSaveError;

namespace
{

// The collectors in registration order, by key.
std::vector<std::pair<std::string, TProjectCollector>> &Collectors()
{
    static std::vector<std::pair<std::string, TProjectCollector>> list;
    return list;
}

// Sets a busy flag for one run and clears it on every way out.
class TBusyGuard
{
public:
    explicit TBusyGuard(bool &flag) : Flag(flag) { Flag = true; }
    ~TBusyGuard() { Flag = false; }
    TBusyGuard(const TBusyGuard &) = delete;
    TBusyGuard &operator=(const TBusyGuard &) = delete;

private:
    bool &Flag;
};

int CountedSteps(const std::vector<TProjectItem> &items)
{
    int n = 0;
    for (const TProjectItem &it : items)
        if (it.Counted)
            ++n;
    return n;
}

// Writes every item; the progress takes one step per counted item.
void WriteItems(TLineWriter &out, const std::vector<TProjectItem> &items,
                TProjectProgress *progress)
{
    for (const TProjectItem &it : items) {
        if (it.Counted && progress)
            progress->Step();
        if (!it.Written || !it.Object)
            continue;
        if (!it.Set) {
            if (TFileLoad::Hooks.ShowMessage)
                TFileLoad::Hooks.ShowMessage(TFileLoad::MissingSetMessage);
            continue;
        }
        CurrentFileObject = it.Object;
        it.Set->SaveSet(out);
    }
    CurrentFileObject = nullptr;
}

} // namespace

void TFileLoad::Init()
{
    ProjectLoading = false;
    ProjectSaving = false;
}

void TFileLoad::SetCollector(std::string_view key, TProjectCollector collector)
{
    auto &list = Collectors();
    for (auto &entry : list)
        if (entry.first == key) {
            entry.second = std::move(collector);
            return;
        }
    list.emplace_back(std::string(key), std::move(collector));
}

void TFileLoad::ClearCollectors()
{
    Collectors().clear();
}

std::vector<TProjectItem> TFileLoad::CollectItems()
{
    std::vector<TProjectItem> items;
    TProjectGeneralSettings *general = TProjectGeneralSettings::Instance();
    if (general)
        items.push_back({TProjectGeneralSettings::FileSet(), general, true, true});
    for (const auto &entry : Collectors())
        if (entry.second)
            entry.second(items);
    return items;
}

std::string TFileLoad::ProjectText()
{
    TLineWriter out;
    WriteItems(out, CollectItems(), nullptr);
    return out.TakeText();
}

bool TFileLoad::SaveProject()
{
    if (ProjectLoading || ProjectSaving || TerminationRequested.load())
        return false;
    TBusyGuard busy(ProjectSaving);
    LastSaveError.clear();

    // The whole text is made first (the progress window lets events run
    // meanwhile); only then does the new file appear beside the project file,
    // for the time of the write, and replace it once all of it reached the
    // disk (see TWholeFileWriter). A program killed while the text is made
    // leaves nothing behind. The name is the one the save was asked for.
    const std::string fileName = ProjectFileName;
    const std::vector<TProjectItem> items = CollectItems();
    if (Progress) {
        Progress->Begin(true);
        // The general section counts as one step as well.
        Progress->SetStepCount(CountedSteps(items));
    }
    TLineWriter out;
    WriteItems(out, items, Progress);

    if (!WriteWholeFile(fileName, out.Text(), &LastSaveError)) {
        // The old file stays; the new one is gone.
        if (Progress)
            Progress->Abort();
        return false;
    }
    if (Progress) {
        Progress->SetPercent(100);
        Progress->Finish();
    }
    return true;
}

bool TFileLoad::LoadProject()
{
    if (ProjectLoading || ProjectSaving)
        return false;
    // The program is ending: nothing is read (as a load cut short before
    // its first section).
    if (TerminationRequested.load())
        return true;
    TBusyGuard busy(ProjectLoading);

    if (Progress) {
        Progress->Begin(false);
        Progress->SetPercent(5);
    }
    if (Hooks.EndPropertyEdit)
        Hooks.EndPropertyEdit();

    TLineReader in;
    if (!in.OpenFile(ProjectFileName)) {
        if (Progress)
            Progress->Abort();
        return false;
    }

    if (Hooks.BeginLoad)
        Hooks.BeginLoad();
    TSectionProgress percent;
    if (Progress)
        percent = [](int consumed, int count) {
            if (count > 0)
                Progress->SetPercent(
                    5 + static_cast<int>(static_cast<long long>(consumed) * 95 / count));
        };
    // A request to end the program stops the reading before the next
    // section: the program ends within moments whatever the file's size.
    LoadSections(in, FileSetList(), percent, &TerminationRequested);
    CurrentFileObject = nullptr;
    in.Close();
    if (TerminationRequested.load()) {
        // The program ends: neither the pictures of the edit handles nor the
        // full bar's pause are worth waiting for.
        if (Progress)
            Progress->Abort();
        return true;
    }
    if (Hooks.EndLoad)
        Hooks.EndLoad();

    if (Progress) {
        Progress->SetPercent(100);
        Progress->Finish();
    }
    return true;
}
